/*
 * Builds one pack archive in memory from the given entries, stores it as the in-memory
 * installation file "pack/data.velmarix" and registers that pack with the manager; loose files
 * join the same in-memory file set.
 */
#include "tests/support/PackedFiles.h"

#include <cstdint>

#include "tools/pack/PackBuilder.h"

namespace testsupport {

namespace {

std::span<const uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

PackedFiles::PackedFiles(const TEntries& entries) {
    packtool::CPackBuilder builder;
    for (const auto& [name, content] : entries) {
        // One refused entry ends the constructor here, so no pack is stored or registered and
        // IsReady stays false.
        if (!builder.Add(name, Bytes(content), PACK_STORAGE_RAW)) return;
    }
    m_files.Add("pack/data.velmarix", builder.Build());
    m_ready = m_manager.RegisterPack("pack/data", "*", nullptr);
}

void PackedFiles::SetLooseFile(const std::string& name, std::string_view content) { m_files.Add(name, Bytes(content)); }

}  // namespace testsupport
