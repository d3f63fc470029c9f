/*
 * Tests CResourceManager and CResource using fake resource types. The fixture supplies the clock
 * through os::SetMillisecondSource so tests move application time by hand. It serves file contents
 * from PackedFiles and registers factories by extension. Resources are found by a normalised name
 * (lower case, backslashes) or its CRC, loaded by their first reference, and scheduled on their
 * last release. Update clears them once due. The teardown steps __DestroyDeletingResourceMap and
 * __DestroyResourceMap end that cycle.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/Hash.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/Timer.h"
#include "platform/os/Clock.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/PackedFiles.h"

namespace {

// Keeps the file's text; "bad" is refused. A missing file loads when acceptMissing is set.
class CFakeResource : public CResource {
public:
    // acceptMissing decides OnLoad's answer when there is no file data.
    CFakeResource(const char* fileName, bool acceptMissing) : CResource(fileName), m_acceptMissing(acceptMissing) {}

    // Computed on the first call and kept in a function-local static.
    static TType Type() {
        static const TType type = StringToType("CFakeResource");
        return type;
    }

    std::string text;
    int loads = 0;
    int clears = 0;

protected:
    // A null data pointer means the file is missing. Otherwise the text is kept and exactly "bad"
    // is refused. m_loaded feeds OnIsEmpty, so a refused file still counts as empty.
    bool OnLoad(uint32_t size, const void* data) override {
        ++loads;
        if (!data) {
            m_loaded = m_acceptMissing;
            return m_acceptMissing;
        }
        text.assign(static_cast<const char*>(data), size);
        m_loaded = text != "bad";
        return m_loaded;
    }
    // Counting clears lets tests tell an unload or reload from a plain load.
    void OnClear() override {
        ++clears;
        text.clear();
        m_loaded = false;
    }
    bool OnIsEmpty() const override { return !m_loaded; }
    // Answers for its own type and defers to the base for CResource's.
    bool OnIsType(TType type) const override { return type == Type() || CResource::OnIsType(type); }

private:
    bool m_acceptMissing;
    bool m_loaded = false;
};

// Holds a reference on the resource its file names while loaded, as a sub-image holds its sheet.
class CHolderResource : public CResource {
public:
    using CResource::CResource;
    // Its reference keeps the named resource loaded for as long as this one stays loaded.
    CReferencePointer<CResource> held;

protected:
    // The file's text is another resource's name, looked up through Instance().
    // ClearingAResourceReleasesTheOnesItHolds expects this to reach the fixture's m_manager.
    bool OnLoad(uint32_t size, const void* data) override {
        if (!data) return false;
        const std::string name(static_cast<const char*>(data), size);
        held.SetPointer(CResourceManager::Instance().GetResourcePointer(name.c_str()));
        return !held.IsNull();
    }
    // Releasing lowers the held resource's count, which starts that resource's own delayed unload.
    void OnClear() override { held.Release(); }
    bool OnIsEmpty() const override { return held.IsNull(); }
    bool OnIsType(TType type) const override { return CResource::OnIsType(type); }
};

// An unchecked downcast, valid only for names whose extension maps to a CFakeResource factory.
CFakeResource* Fake(CResource* resource) { return static_cast<CFakeResource*>(resource); }

// The manager keys resources by the CRC of the normalised name, so callers hash the backslash
// form.
uint32_t CRC(const std::string& text) { return GetCRC32(text.data(), text.size()); }

class ResourceManagerTest : public ::testing::Test {
protected:
    // The clock source is installed before InitAppClock, so application time 0 is raw clock 5000.
    // tga files must exist and be accepted, fnt files load even when missing, and sub files hold
    // another resource.
    ResourceManagerTest() {
        os::SetMillisecondSource([this] { return m_clock; });
        InitAppClock();  // application time 0 now
        m_manager.RegisterResourceFactory("tga", [](const char* name) { return new CFakeResource(name, false); });
        m_manager.RegisterResourceFactory("fnt", [](const char* name) { return new CFakeResource(name, true); });
        m_manager.RegisterResourceFactory("sub", [](const char* name) { return new CHolderResource(name); });
    }
    // Restores the default clock source so later tests read the real clock.
    ~ResourceManagerTest() override { os::SetMillisecondSource({}); }

    // Adds back the 5000 offset taken at InitAppClock; SetAppTime(32000) sets the raw clock to
    // 37000.
    void SetAppTime(uint32_t milliseconds) { m_clock = 5000 + milliseconds; }

    uint32_t m_clock = 5000;
    // The .sub file's text is a mixed-case spelling of the icon's path.
    testsupport::PackedFiles m_files{{
        {"data/item/icon.tga", "pixels"},
        {"data/bad.tga", "bad"},
        {"data/bar.sub", "Data/Item/Icon.TGA"},
    }};
    CResourceManager m_manager;
};

// Mixed case and either slash resolve to one entry, whose stored file name is lower case with
// backslashes. Nothing loads until a reference is taken, and two pointers still load only once.
TEST_F(ResourceManagerTest, OneResourcePerNormalisedNameLoadedByTheFirstReference) {
    ASSERT_TRUE(m_files.IsReady());
    CResource* resource = m_manager.GetResourcePointer("Data/Item/Icon.TGA");
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(m_manager.GetResourcePointer("data\\item\\icon.tga"), resource);
    EXPECT_EQ(m_manager.GetTypeResourcePointer("DATA/ITEM/ICON.tga"), resource);
    EXPECT_STREQ(resource->GetFileName(), "data\\item\\icon.tga");
    EXPECT_EQ(m_manager.FindResourcePointer(CRC("data\\item\\icon.tga")), resource);
    EXPECT_EQ(m_manager.GetResourceCount(), 1u);

    // Nothing is read before the first reference.
    EXPECT_FALSE(resource->IsData());
    EXPECT_FALSE(m_manager.IsResourceLoaded(CRC("data\\item\\icon.tga")));
    EXPECT_EQ(Fake(resource)->loads, 0);
    {
        CReferencePointer<CResource> first(resource);
        CReferencePointer<CResource> second(resource);
        EXPECT_EQ(resource->GetState(), CResource::STATE_EXIST);
        EXPECT_FALSE(resource->IsEmpty());
        EXPECT_EQ(Fake(resource)->text, "pixels");
        EXPECT_EQ(Fake(resource)->loads, 1);
        EXPECT_TRUE(m_manager.IsResourceLoaded(CRC("data\\item\\icon.tga")));
    }
    EXPECT_TRUE(resource->IsType(CFakeResource::Type()));
    EXPECT_TRUE(resource->IsType(CResource::Type()));
    // CResource's type value equals the CRC32 of its class name.
    EXPECT_EQ(CResource::Type(), GetStringCRC32("CResource"));
    EXPECT_FALSE(resource->IsType(GetStringCRC32("CGraphicImage")));

    // IsFileExist asks the file source and needs no registered resource.
    EXPECT_TRUE(m_manager.IsFileExist("data/item/icon.tga"));
    EXPECT_FALSE(m_manager.IsFileExist("data/item/none.tga"));
}

// Names with no factory give null and log their normalised form. Empty and null names log a
// different message. Only the long extension, cut to "abcdefgh", reaches a factory.
TEST_F(ResourceManagerTest, NamesWithoutAFactoryGiveNullAndALogLine) {
    // A null factory behaves as no factory at all.
    m_manager.RegisterResourceFactory("bmp", nullptr);
    m_manager.RegisterResourceFactory("abcdefgh", [](const char* name) { return new CFakeResource(name, true); });
    const struct {
        const char* name;
        const char* logged;  // null: a resource is made
    } cases[] = {
        {"Data/NoExtension", "ResourceManager::GetResourcePointer: NOT SUPPORT FILE data\\noextension"},
        {"data/sound.WAV", "ResourceManager::GetResourcePointer: NOT SUPPORT FILE data\\sound.wav"},
        {"data.v1/file", "NOT SUPPORT FILE data.v1\\file"},
        {"data/null.bmp", "NOT SUPPORT FILE data\\null.bmp"},
        {"", "CResourceManager::GetResourcePointer: filename error!"},
        {nullptr, "CResourceManager::GetResourcePointer: filename error!"},
        {"data/long.ABCDEFGHIJ", nullptr},  // the extension is cut to 8 characters
    };
    for (const auto& c : cases) {
        testsupport::ErrorStreamCapture errors;
        CResource* resource = m_manager.GetResourcePointer(c.name);
        // Streaming a null char pointer is undefined, so a placeholder is printed instead.
        const char* shown = c.name ? c.name : "(null)";
        if (!c.logged) {
            EXPECT_NE(resource, nullptr) << shown;
            EXPECT_EQ(errors.Text(), "") << shown;
            continue;
        }
        EXPECT_EQ(resource, nullptr) << shown;
        EXPECT_NE(errors.Text().find(c.logged), std::string::npos) << shown << ": " << errors.Text();
    }
    // Of all the cases, only the long-extension name created an entry.
    EXPECT_EQ(m_manager.GetResourceCount(), 1u);

    testsupport::ErrorStreamCapture errors;
    // Here an empty name gives null without logging, unlike GetResourcePointer.
    EXPECT_EQ(m_manager.GetTypeResourcePointer(""), nullptr);
    EXPECT_EQ(errors.Text(), "");
    // With a type argument, even a name whose extension has a factory gives null and the
    // unsupported-file line.
    EXPECT_EQ(m_manager.GetTypeResourcePointer("data/item/icon.tga", CFakeResource::Type()), nullptr);
    EXPECT_NE(errors.Text().find("NOT SUPPORT FILE data\\item\\icon.tga"), std::string::npos);

    // Names longer than 259 characters are refused whole, never cut.
    const std::string longName = std::string(256, 'a') + ".tga";
    // 256 'a's plus ".tga" is 260 characters. Dropping the first leaves 259, which is accepted.
    EXPECT_NE(m_manager.GetResourcePointer(longName.substr(1).c_str()), nullptr);  // 259 characters
    EXPECT_EQ(m_manager.GetResourcePointer(longName.c_str()), nullptr);
}

// Each first AddReference loads its resource. The refused file and the missing tga end in
// STATE_ERROR, while the missing fnt is accepted because its factory sets acceptMissing. The
// refused resource reports IsData although IsEmpty is true.
TEST_F(ResourceManagerTest, LoadStatesOfMissingAndRefusedFiles) {
    CResource* refused = m_manager.GetResourcePointer("data/bad.tga");
    CResource* missing = m_manager.GetResourcePointer("data/missing.tga");
    CResource* defaulted = m_manager.GetResourcePointer("data/missing.fnt");
    for (CResource* resource : {refused, missing, defaulted}) resource->AddReference();
    EXPECT_EQ(refused->GetState(), CResource::STATE_ERROR);
    EXPECT_EQ(missing->GetState(), CResource::STATE_ERROR);
    EXPECT_EQ(defaulted->GetState(), CResource::STATE_EXIST);  // OnLoad(0, null) accepted
    EXPECT_TRUE(refused->IsData());
    EXPECT_TRUE(refused->IsEmpty());

    // A failed load is not retried by later references, only after a clear or by a reload.
    missing->Release();
    missing->AddReference();
    EXPECT_EQ(Fake(missing)->loads, 1);
    m_files.SetLooseFile("data/missing.tga", "arrived");
    missing->Reload();
    EXPECT_EQ(Fake(missing)->clears, 1);
    EXPECT_EQ(missing->GetState(), CResource::STATE_EXIST);
    EXPECT_EQ(Fake(missing)->text, "arrived");
}

// Releasing at 2000 schedules the clear for 2000 + 30000 = 32000. Taking and dropping again at
// 10000 keeps that due time, so Update at 31999 keeps the data and at 32000 clears it.
TEST_F(ResourceManagerTest, UnloadsThirtySecondsAfterTheLastRelease) {
    CFakeResource* icon = Fake(m_manager.GetResourcePointer("data/item/icon.tga"));
    SetAppTime(1000);
    icon->AddReference();
    SetAppTime(2000);
    icon->Release();
    EXPECT_EQ(m_manager.GetDeletingCount(), 1u);

    SetAppTime(10000);  // taken and dropped again: the due time stays 32000
    icon->AddReference();
    icon->Release();
    SetAppTime(31999);
    m_manager.Update();
    EXPECT_TRUE(icon->IsData());
    SetAppTime(32000);
    m_manager.Update();
    EXPECT_FALSE(icon->IsData());
    EXPECT_EQ(icon->clears, 1);
    EXPECT_EQ(m_manager.GetDeletingCount(), 0u);

    // Referenced again before it is due: kept, and the entry is dropped at the due time.
    icon->AddReference();
    EXPECT_EQ(icon->loads, 2);
    icon->Release();
    SetAppTime(40000);
    icon->AddReference();
    SetAppTime(62000);
    m_manager.Update();
    EXPECT_TRUE(icon->IsData());
    EXPECT_EQ(m_manager.GetDeletingCount(), 0u);
    icon->Release();
    EXPECT_EQ(m_manager.GetDeletingCount(), 1u);
}

// Forty resources all become due at 30000. The first Update clears 30 and leaves 10; the next
// clears the rest.
TEST_F(ResourceManagerTest, UnloadsAtMostThirtyPerUpdate) {
    std::vector<CResource*> resources;
    for (int i = 0; i < 40; ++i) {
        char name[32];
        // %02d gives font00 through font39, forty distinct names and so forty entries.
        std::snprintf(name, sizeof(name), "data/font%02d.fnt", i);
        resources.push_back(m_manager.GetResourcePointer(name));
        resources.back()->AddReference();
        resources.back()->Release();
    }
    const auto loaded = [&] {
        int count = 0;
        for (CResource* resource : resources) count += resource->IsData() ? 1 : 0;
        return count;
    };
    EXPECT_EQ(loaded(), 40);
    SetAppTime(30000);
    m_manager.Update();
    EXPECT_EQ(loaded(), 10);
    m_manager.Update();
    EXPECT_EQ(loaded(), 0);
}

// bar loads icon through its held reference. Clearing bar at 30000 is what drops icon's count to
// zero, so icon falls due at 60000, not 30000.
TEST_F(ResourceManagerTest, ClearingAResourceReleasesTheOnesItHolds) {
    CResource* bar = m_manager.GetResourcePointer("data/bar.sub");
    bar->AddReference();
    CFakeResource* icon = Fake(m_manager.GetResourcePointer("data/item/icon.tga"));
    ASSERT_TRUE(icon->IsData());  // loaded with its holder
    bar->Release();
    SetAppTime(30000);
    m_manager.Update();
    EXPECT_FALSE(bar->IsData());
    EXPECT_TRUE(icon->IsData());  // released now, due 30 seconds later
    SetAppTime(60000);
    m_manager.Update();
    EXPECT_FALSE(icon->IsData());

    // Deleting the registry without the first teardown step clears every resource before
    // deleting any, and forgets what was scheduled.
    bar->AddReference();
    // Called while bar is referenced, this alone empties the registry and the schedule. The
    // following Update then runs with both empty.
    m_manager.__DestroyResourceMap();
    EXPECT_EQ(m_manager.GetResourceCount(), 0u);
    EXPECT_EQ(m_manager.GetDeletingCount(), 0u);
    m_manager.Update();
}

// LoadStaticCache holds one reference per distinct spelling: the same spelling twice adds one, an
// unsupported extension adds none, and another spelling adds a second.
TEST_F(ResourceManagerTest, TeardownReleasesTheStaticCacheAndClearsAtOnce) {
    m_manager.LoadStaticCache("Data/Item/Icon.TGA");
    m_manager.LoadStaticCache("Data/Item/Icon.TGA");
    m_manager.LoadStaticCache("data/unknown.xyz");
    CFakeResource* icon = Fake(m_manager.GetResourcePointer("data/item/icon.tga"));
    EXPECT_TRUE(icon->IsData());
    EXPECT_EQ(icon->GetReferenceCount(), 1);
    m_manager.LoadStaticCache("data/item/icon.tga");  // another spelling: another entry
    EXPECT_EQ(icon->GetReferenceCount(), 2);

    CResource* font = m_manager.GetResourcePointer("data/a.fnt");
    font->AddReference();
    font->Release();
    CResource* held = m_manager.GetResourcePointer("data/b.fnt");
    held->AddReference();
    EXPECT_EQ(m_manager.GetDeletingCount(), 1u);

    // The first teardown step releases the cache's references, clears everything scheduled, and
    // switches to immediate clearing.
    m_manager.__DestroyDeletingResourceMap();
    EXPECT_TRUE(m_manager.IsDeletingImmediately());
    EXPECT_FALSE(icon->IsData());
    EXPECT_TRUE(icon->IsUnreferenced());
    EXPECT_FALSE(font->IsData());
    EXPECT_EQ(m_manager.GetDeletingCount(), 0u);

    // held kept its reference through the teardown. Its last release now clears at once instead of
    // scheduling.
    held->Release();  // cleared at once
    EXPECT_FALSE(held->IsData());
    EXPECT_EQ(m_manager.GetDeletingCount(), 0u);

    m_manager.__DestroyResourceMap();
    EXPECT_EQ(m_manager.GetResourceCount(), 0u);
}

// Inserting under an existing key returns the first resource, logs the newcomer's file name, and
// leaves one entry.
TEST_F(ResourceManagerTest, ADuplicateRegistrationKeepsTheFirstResource) {
    CResource* first = m_manager.GetResourcePointer("data/item/icon.tga");
    testsupport::ErrorStreamCapture errors;
    CResource* kept =
        m_manager.InsertResourcePointer(CRC("data\\item\\icon.tga"), new CFakeResource("copy.tga", false));
    EXPECT_EQ(kept, first);
    EXPECT_NE(errors.Text().find("CResource::InsertResourcePointer: copy.tga is already registered"),
              std::string::npos);
    EXPECT_EQ(m_manager.GetResourceCount(), 1u);
}

// Outside the fixture, the last release clears at once instead of waiting thirty seconds.
TEST(ResourceWithoutManagerTest, ALastReleaseClearsAtOnce) {
    CFakeResource resource("data/x.fnt", true);
    resource.AddReference();
    EXPECT_TRUE(resource.IsData());
    resource.Release();
    EXPECT_FALSE(resource.IsData());
    EXPECT_EQ(resource.clears, 1);
}

}  // namespace
