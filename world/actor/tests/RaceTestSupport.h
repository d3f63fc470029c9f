#pragma once
// What the race tests share: data files served from an in-memory pack, a resource manager that
// makes model things, motion files from the model writer, and the pools emptied afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/base/TextFileLoader.h"
#include "engine/model/GraphicThing.h"
#include "platform/os/File.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/PackedFiles.h"
#include "tests/support/TempFolder.h"
#include "tools/model/ModelFixtures.h"
#include "tools/model/ModelWriter.h"
#include "world/actor/RaceData.h"
#include "world/actor/RaceMotionData.h"
#include "world/actor/RaceRecords.h"

namespace racetest {

// A model file holding one animation, as motion scripts name them.
inline std::string MotionModelFile() {
    const std::vector<uint8_t> bytes = modeltool::WriteModelFile(modeltool::fixtures::MotionFile());
    return std::string(bytes.begin(), bytes.end());
}

// The smallest motion script that reads: an animation and its length.
inline std::string MotionScript(const std::string& motionFile, const std::string& body = "") {
    return "MotionFileName \"" + motionFile + "\"\nMotionDuration 1.0\n" + body;
}

// What a writer wrote: the text of a new file it was given.
template <typename TWrite>
std::string Written(TWrite write) {
    testsupport::TempFolder folder;
    os::File file;
    if (!file.Open(folder / "written.txt", os::FileAccess::ReadWrite, os::FileCreation::CreateAlways)) return "";
    write(file);
    file.Close();
    std::string text;
    os::ReadFileBytes(folder / "written.txt", text);
    return text;
}

class RaceFilesTest : public ::testing::Test {
protected:
    RaceFilesTest() {
        m_resources.RegisterResourceFactory("gr2", [](const char* name) { return new CGraphicThing(name); });
    }
    ~RaceFilesTest() override {
        m_loader.reset();
        m_packs.reset();
        m_resources.__DestroyResourceMap();
        CTextFileLoader::DestroySystem();
        CRaceData::DestroyPool();
        CRaceMotionData::DestroyPool();
        NRaceData::DestroyPools();
    }

    // Serves the files; readers find them through the pack manager.
    void Serve(const testsupport::PackedFiles::TEntries& entries) {
        m_packs.reset();  // one pack manager at a time
        m_packs = std::make_unique<testsupport::PackedFiles>(entries);
        ASSERT_TRUE(m_packs->IsReady());
    }

    // A loader over one group file, its cursor at the top.
    CTextFileLoader& Load(const std::string& text) {
        Serve({{"test/file.txt", text}});
        m_loader = std::make_unique<CTextFileLoader>();
        EXPECT_TRUE(m_loader->Load("test/file.txt")) << text;
        return *m_loader;
    }

    testsupport::ErrorStreamCapture m_errors;
    CResourceManager m_resources;
    std::unique_ptr<testsupport::PackedFiles> m_packs;
    std::unique_ptr<CTextFileLoader> m_loader;
};

}  // namespace racetest
