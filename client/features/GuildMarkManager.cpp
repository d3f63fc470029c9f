/*
 * Maps guild ids to mark ids and keeps the mark images by image index, loading each the first time
 * it is asked for. A mark id divided by 1,280 chooses its image. File names come from
 * GetMarkImageFilename and are lowered for the disk by GetDiskFileName. Every disk call goes
 * through GetFolder, which gives null when no open folder is held, and MakeMarkFolder runs before
 * each load and save.
 */
#include "client/features/GuildMarkManager.h"

#include <cstdio>
#include <set>

#include "engine/base/InstallationFiles.h"
#include "engine/base/Log.h"
#include "platform/os/HeldFolder.h"

namespace {

constexpr const char* kMarkFolder = "mark";

}  // namespace

CGuildMarkManager::CGuildMarkManager() { MakeMarkFolder(); }

CGuildMarkManager::~CGuildMarkManager() {
    m_images.clear();
    m_markIDByGuildID.clear();
}

void CGuildMarkManager::SetProgramFolder(const os::HeldFolder* folder) {
    m_folder = folder;
    MakeMarkFolder();
}

const os::HeldFolder* CGuildMarkManager::GetFolder() const {
    // The folder from SetProgramFolder comes first, and null falls back to the held program
    // folder. A folder that is not open counts as none, so the image methods get null and touch no
    // disk.
    const os::HeldFolder* folder = m_folder ? m_folder : GetHeldProgramFolder();
    return folder && folder->IsOpen() ? folder : nullptr;
}

void CGuildMarkManager::MakeMarkFolder() const {
    // A failure (a file or a link of that name) shows when an image is written.
    if (const os::HeldFolder* folder = GetFolder()) folder->MakeFolder(kMarkFolder);
}

void CGuildMarkManager::SetMarkPathPrefix(const char* prefix) { m_pathPrefix = prefix ? prefix : ""; }

bool CGuildMarkManager::GetMarkImageFilename(uint32_t imageIndex, std::string& fileName) const {
    if (imageIndex >= MAX_IMAGE_COUNT) return false;
    // The prefix is one part of a name inside "mark": it may lead nowhere else.
    if (m_pathPrefix.find_first_of("/\\") != std::string::npos) return false;
    // Room for 63 characters, the terminator and one more. A longer name is cut short by snprintf,
    // but its full length is still returned and refused below. For example, prefix "guild" and
    // index 2 give "mark/guild_2.tga", 16 characters.
    char name[MAX_FILE_NAME_LENGTH + 2];
    const int length = std::snprintf(name, sizeof name, "%s/%s_%u.tga", kMarkFolder, m_pathPrefix.c_str(), imageIndex);
    if (length < 0 || static_cast<size_t>(length) > MAX_FILE_NAME_LENGTH) return false;
    fileName = name;
    return true;
}

bool CGuildMarkManager::GetDiskFileName(uint32_t imageIndex, std::string& fileName) const {
    if (!GetMarkImageFilename(imageIndex, fileName)) return false;
    // Only ASCII A-Z are lowered, so "mark/Guild_0.tga" becomes "mark/guild_0.tga" and other bytes
    // pass unchanged.
    for (char& c : fileName)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return true;
}

bool CGuildMarkManager::AddMarkIDByGuildID(uint32_t guildID, uint32_t markID) {
    if (markID >= MAX_MARK_COUNT) return false;
    // emplace leaves an existing entry untouched. A second id for the same guild is dropped, yet
    // the call still answers true.
    m_markIDByGuildID.emplace(guildID, markID);
    return true;
}

uint32_t CGuildMarkManager::GetMarkID(uint32_t guildID) const {
    const auto found = m_markIDByGuildID.find(guildID);
    return found == m_markIDByGuildID.end() ? INVALID_MARK_ID : found->second;
}

void CGuildMarkManager::LoadMarkImages() {
    // A set, so an image shared by many guilds is loaded once, in ascending order. Mark ids 5 and
    // 1,300 give images 0 and 1.
    std::set<uint32_t> imageIndices;
    for (const auto& [guildID, markID] : m_markIDByGuildID)
        if (markID < MAX_MARK_COUNT) imageIndices.insert(markID / CGuildMarkImage::MARK_TOTAL_COUNT);
    for (uint32_t imageIndex : imageIndices) __GetImage(imageIndex);
}

bool CGuildMarkManager::GetBlockCRCList(uint32_t imageIndex, uint32_t* crcList) const {
    // Only images already in the store answer. Unlike SaveBlockFromCompressedData, this never
    // loads one.
    const auto found = m_images.find(imageIndex);
    if (found == m_images.end()) {
        TraceError("invalid idx %u", imageIndex);
        return false;
    }
    found->second->GetBlockCRCList(crcList);
    return true;
}

void CGuildMarkManager::SaveBlockFromCompressedData(uint32_t imageIndex, uint32_t blockIndex, const void* data,
                                                    uint32_t size) {
    // An image not yet in the store is loaded (or made) first. The copy's answer is not checked
    // here.
    if (CGuildMarkImage* image = __GetImage(imageIndex)) image->CopyBlockFromCompressedData(blockIndex, data, size);
}

void CGuildMarkManager::SaveMarkImage(uint32_t imageIndex) {
    std::string fileName;
    if (!GetDiskFileName(imageIndex, fileName)) return;
    CGuildMarkImage* image = __GetImage(imageIndex);
    MakeMarkFolder();
    if (image && !image->Save(GetFolder(), fileName)) TraceError("%s Save failed\n", fileName.c_str());
}

CGuildMarkImage* CGuildMarkManager::__GetImage(uint32_t imageIndex) {
    const auto found = m_images.find(imageIndex);
    if (found != m_images.end()) return found->second.get();
    std::string fileName;
    if (!GetDiskFileName(imageIndex, fileName)) return nullptr;
    // Stored before Load, so a failed load still leaves a blank image under the index. Later calls
    // return it without reading the file again.
    CGuildMarkImage* image = m_images.emplace(imageIndex, std::make_unique<CGuildMarkImage>()).first->second.get();
    MakeMarkFolder();
    image->Load(GetFolder(), fileName);
    return image;
}
