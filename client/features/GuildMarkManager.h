#pragma once
// The store of guild-mark images and the guild-to-mark map. A guild is bound to a mark id
// (0-6,399) that chooses one of five images ("mark/<prefix>_<index>.tga", 1,280 marks each) and
// the cell inside it. The mark server's clients fill the store; the guild windows and the name
// labels read it.
//
// Images are read and written beneath the held program folder (the verified installation's, or
// one a test gives), never through a link; without one nothing touches the disk. On disk the
// file names are in the installation's normal form (A-Z lowered).
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "client/character/AbstractGuildMarks.h"
#include "client/features/GuildMarkImage.h"
#include "engine/base/Singleton.h"

namespace os {
class HeldFolder;
}

class CGuildMarkManager : public CSingleton<CGuildMarkManager>, public IAbstractGuildMarks {
public:
    using CSingleton<CGuildMarkManager>::Instance;
    using CSingleton<CGuildMarkManager>::InstancePtr;

    static constexpr uint32_t MAX_IMAGE_COUNT = 5;
    static constexpr uint32_t MAX_MARK_COUNT = MAX_IMAGE_COUNT * CGuildMarkImage::MARK_TOTAL_COUNT;
    static constexpr size_t MAX_FILE_NAME_LENGTH = 63;

    // Makes the folder "mark" beneath the program folder when there is one.
    CGuildMarkManager();
    ~CGuildMarkManager() override;

    // The folder the images live beneath, in place of the verified installation's (tests);
    // null goes back to the installation's. The folder must outlive the manager's use of it.
    void SetProgramFolder(const os::HeldFolder* folder);

    void SetMarkPathPrefix(const char* prefix);
    const std::string& GetMarkPathPrefix() const { return m_pathPrefix; }
    // "mark/<prefix>_<index>.tga"; false for an index above 4, a prefix holding "/" or "\", or
    // a name over 63 characters.
    bool GetMarkImageFilename(uint32_t imageIndex, std::string& fileName) const override;
    // False for a mark id of 6,400 or more; a guild keeps the first mark id it was given.
    bool AddMarkIDByGuildID(uint32_t guildID, uint32_t markID);
    uint32_t GetMarkID(uint32_t guildID) const override;

    // Loads (or makes) every image that holds a mapped mark.
    void LoadMarkImages();
    uint32_t GetMarkImageCount() const { return static_cast<uint32_t>(m_images.size()); }
    // The 80 block CRCs of an image in the store; false, logged, for any other index.
    bool GetBlockCRCList(uint32_t imageIndex, uint32_t* crcList) const;
    void SaveBlockFromCompressedData(uint32_t imageIndex, uint32_t blockIndex, const void* data, uint32_t size);
    void SaveMarkImage(uint32_t imageIndex);

    // The image of the index: from the store, else loaded (or made) and stored whatever the
    // load gave; null for an index without a file name.
    CGuildMarkImage* __GetImage(uint32_t imageIndex);

private:
    const os::HeldFolder* GetFolder() const;
    void MakeMarkFolder() const;
    // The file name as it is on disk.
    bool GetDiskFileName(uint32_t imageIndex, std::string& fileName) const;

    std::map<uint32_t, std::unique_ptr<CGuildMarkImage>> m_images;
    std::map<uint32_t, uint32_t> m_markIDByGuildID;
    std::string m_pathPrefix;
    const os::HeldFolder* m_folder = nullptr;
};
