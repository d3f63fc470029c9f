// The item table and its four files, served from an in-memory pack.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/LZObject.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/model/GraphicThing.h"
#include "platform/os/ByteReader.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/PackedFiles.h"
#include "world/actor/ItemManager.h"
#include "world/actor/tests/ItemProtoBuilder.h"

namespace {

using itemtest::EForm;
using itemtest::MakeItemProto;
using itemtest::MakeRecord;

// Registers factories for gr2 and tga, so loading a model or an icon through the resource manager
// makes a CGraphicThing or a CGraphicImage.
class ItemManagerTest : public ::testing::Test {
protected:
    ItemManagerTest() {
        m_resources.RegisterResourceFactory("gr2", [](const char* name) { return new CGraphicThing(name); });
        m_resources.RegisterResourceFactory("tga", [](const char* name) { return new CGraphicImage(name); });
    }
    // Items are destroyed first, then the item pool, then the resource map that the items' images
    // and models came from.
    ~ItemManagerTest() override {
        m_items.Destroy();
        CItemData::DestroyPool();
        m_resources.__DestroyResourceMap();
    }

    // Serves the files; the manager reads them through the pack manager.
    void Serve(const testsupport::PackedFiles::TEntries& entries) {
        m_packs.reset();  // one pack manager at a time
        m_packs = std::make_unique<testsupport::PackedFiles>(entries);
        ASSERT_TRUE(m_packs->IsReady());
    }

    // Returns null when no record, and no range of a record, covers the vnum.
    CItemData* Item(uint32_t vnum) {
        CItemData* item = nullptr;
        return m_items.GetItemDataPointer(vnum, &item) ? item : nullptr;
    }

    // Constructed first and destroyed last of the members, so its text spans everything that the
    // other members log.
    testsupport::ErrorStreamCapture m_errors;
    CLZO m_lzo;
    CResourceManager m_resources;
    std::unique_ptr<testsupport::PackedFiles> m_packs;
    CItemManager m_items;
};

// Each damaged form of a valid table is refused, with the log line that names the fault. The
// current form and the older form both load.
TEST_F(ItemManagerTest, TableFilesAreReadOrRefusedWithTheirLine) {
    const std::vector<SItemTable> records = {MakeRecord(10, "sword"), MakeRecord(20, "shield")};
    const std::string good = MakeItemProto(records);
    // A sixteen-byte key other than the one the table is read with, so the data encoded with it
    // cannot be decoded.
    const uint8_t otherKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The data size grown past the file, as a file cut short of its data.
    std::string longer = itemtest::WithHeaderWord(good, 16, static_cast<uint32_t>(good.size() - 20 + 1));
    struct Case {
        const char* what;
        std::string file;
        bool loads;
        const char* line;
    };
    // The header words checked are at byte 0 (the fourcc), 4 (the version) and 8 (the stride). A
    // file cut at 14 bytes ends inside the header. The empty file is only checked for failure, not
    // for a log line.
    const Case cases[] = {
        {"current form", good, true, ""},
        {"older form", MakeItemProto(records, EForm::TIPT), true, ""},
        {"bad fourcc", itemtest::WithHeaderWord(good, 0, 0x58504954 + 1), false, "invalid item proto type"},
        {"bad version", itemtest::WithHeaderWord(good, 4, 2), false, "VERSION[2]"},
        {"bad stride", itemtest::WithHeaderWord(good, 8, 155), false, "STRIDE[155] != sizeof(SItemTable)"},
        {"wrong key", MakeItemProto(records, EForm::TIPX, otherKey), false, "cannot be decoded"},
        {"cut data", good.substr(0, good.size() - 9), false, "data bytes"},
        {"data size past the file", longer, false, "data bytes"},
        {"cut header", good.substr(0, 14), false, "ends inside its header"},
        {"empty file", "", false, ""},
    };
    for (const Case& c : cases) {
        // Each case serves its own file and empties the manager first, so the count reflects only
        // this load.
        Serve({{"t/item_proto", c.file}});
        m_items.Destroy();
        // Only lines logged after this offset are searched, so an earlier case's line cannot
        // satisfy a later one.
        const size_t logged = m_errors.Text().size();
        EXPECT_EQ(m_items.LoadItemTable("t/item_proto"), c.loads) << c.what;
        EXPECT_EQ(m_items.GetItemCount(), c.loads ? 2u : 0u) << c.what;
        const std::string lines = m_errors.Text().substr(logged);
        // An empty expected line skips the log check.
        if (c.line[0]) {
            EXPECT_NE(lines.find(c.line), std::string::npos) << c.what << ": " << lines;
        }
        if (c.loads) {
            EXPECT_STREQ(Item(20)->GetName(), "shield") << c.what;
        }
    }
    EXPECT_FALSE(m_items.LoadItemTable("t/missing"));
}

// The record count in the file limits how many records are read but cannot go past the records
// actually present. A count of 0 loads nothing and still succeeds.
TEST_F(ItemManagerTest, RecordsAreTakenOnlyWhileWholeAndCounted) {
    const std::vector<SItemTable> records = {MakeRecord(1, "a"), MakeRecord(2, "b"), MakeRecord(3, "c")};
    // A count beyond the records reads the three there are; a smaller one stops early.
    for (const auto& [count, items] : {std::pair{1000000, 3u}, std::pair{2, 2u}, std::pair{0, 0u}}) {
        Serve({{"t/item_proto", MakeItemProto(records, EForm::TIPX, nullptr, count)}});
        m_items.Destroy();
        EXPECT_TRUE(m_items.LoadItemTable("t/item_proto"));
        EXPECT_EQ(m_items.GetItemCount(), items) << count;
    }
}

// Both names fill all 25 characters with no terminator. If either read spilled into the next
// field, the two would differ, because the locale names do.
TEST_F(ItemManagerTest, UnterminatedNamesStayInsideTheirField) {
    const std::string full(25, 'N');
    SItemTable first = MakeRecord(500, full), second = MakeRecord(731, full);
    // Only the locale names differ: a name read past its field would hash them apart.
    std::memcpy(first.szLocaleName, "first", 6);
    std::memcpy(second.szLocaleName, "second", 7);
    Serve({{"t/item_proto", MakeItemProto({first, second})}, {"icon/item/00500.tga", "icon"}});
    ASSERT_TRUE(m_items.LoadItemTable("t/item_proto"));
    // Item 731 has no icon of its own and takes the icon of the first item with the same name,
    // 500. That works only if the two names compared equal.
    EXPECT_STREQ(Item(731)->GetIconFileName(), "icon/item/00500.tga");

    SItemTable unterminated = MakeRecord(600, "x");
    // The locale name also fills its field. The item's name reads as exactly those 25 characters
    // and nothing after them.
    std::memset(unterminated.szLocaleName, 'L', 25);
    Serve({{"t/item_proto", MakeItemProto({unterminated})}});
    ASSERT_TRUE(m_items.LoadItemTable("t/item_proto"));
    EXPECT_EQ(std::string(Item(600)->GetName()), std::string(25, 'L'));
}

// A record with range n answers its own vnum and the next n - 1. The top record would wrap to
// 0xFFFFFFF0 + 0x40 = 0x30 (48), so Item(5) being null shows the range stops at 0xFFFFFFFF.
TEST_F(ItemManagerTest, RangeRecordsAnswerTheVnumsAboveTheirOwn) {
    Serve({{"t/item_proto", MakeItemProto({MakeRecord(50300, "ranged", 100), MakeRecord(0xFFFFFFF0u, "top", 0x40)})}});
    ASSERT_TRUE(m_items.LoadItemTable("t/item_proto"));
    CItemData* ranged = Item(50300);
    ASSERT_NE(ranged, nullptr);
    EXPECT_EQ(Item(50301), ranged);
    EXPECT_EQ(Item(50399), ranged);
    EXPECT_EQ(Item(50400), nullptr);
    EXPECT_EQ(Item(0), nullptr);
    // A range past the last vnum covers up to it without wrapping round to low vnums.
    EXPECT_NE(Item(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(Item(5), nullptr);

    // Selection uses the same range lookup. A failed select keeps the previous selection, and
    // Destroy clears both the selection and the ranges.
    EXPECT_TRUE(m_items.SelectItemData(50350));
    EXPECT_EQ(m_items.GetSelectedItemDataPointer(), ranged);
    EXPECT_FALSE(m_items.SelectItemData(50400));
    EXPECT_EQ(m_items.GetSelectedItemDataPointer(), ranged);
    m_items.Destroy();
    EXPECT_EQ(m_items.GetSelectedItemDataPointer(), nullptr);
    EXPECT_EQ(Item(50301), nullptr);
}

TEST_F(ItemManagerTest, IconsFallBackByNameThenByTensThenToOneIcon) {
    // Only three icon files exist. Every other item has to fall back by its name, then by its vnum
    // rounded down to tens, then to the one shared icon.
    Serve({{"t/item_proto", MakeItemProto({MakeRecord(100, "sword"), MakeRecord(105, "sword"), MakeRecord(113, "axe"),
                                           MakeRecord(137, "bow"), MakeRecord(129, "axe")})},
           {"icon/item/00100.tga", "icon"},
           {"icon/item/00110.tga", "icon"},
           {"icon/item/00120.tga", "icon"}});
    ASSERT_TRUE(m_items.LoadItemTable("t/item_proto"));
    EXPECT_STREQ(Item(100)->GetIconFileName(), "icon/item/00100.tga");  // its own
    EXPECT_STREQ(Item(105)->GetIconFileName(), "icon/item/00100.tga");  // the first "sword"
    EXPECT_STREQ(Item(113)->GetIconFileName(), "icon/item/00110.tga");  // rounded down to tens
    EXPECT_STREQ(Item(137)->GetIconFileName(), "icon/item/27995.tga");  // nothing else exists
    // A known name wins over the tens: the first "axe" (113) has no icon of its own, and 00120
    // is not looked at.
    EXPECT_STREQ(Item(129)->GetIconFileName(), "icon/item/27995.tga");
    // Table-only items lie on the ground as the item bag.
    EXPECT_STREQ(Item(100)->GetModelFileName(), "");
    EXPECT_STREQ(Item(100)->GetDropModelFileName(), CItemData::kItemBagModelFileName);
    // The item-bag drop model is loaded through the gr2 factory, while an empty model name gives
    // no model thing.
    EXPECT_NE(Item(100)->GetDropModel(), nullptr);
    EXPECT_EQ(Item(100)->GetModelThing(), nullptr);
}

// An icon image is loaded on request and kept once found, and the stored file name uses
// backslashes. A missing icon gives null and is logged. It is asked for again on the next call, so
// adding the file later makes that call succeed.
TEST_F(ItemManagerTest, IconImagesAreLookedUpUntilTheFileExists) {
    Serve({{"t/item_proto", MakeItemProto({MakeRecord(100, "sword"), MakeRecord(200, "gone")})},
           {"icon/item/00100.tga", "icon"}});
    ASSERT_TRUE(m_items.LoadItemTable("t/item_proto"));
    CGraphicImage* icon = Item(100)->GetIconImage();
    ASSERT_NE(icon, nullptr);
    EXPECT_STREQ(icon->GetFileName(), "icon\\item\\00100.tga");
    // The second call returns the image already loaded, not a new one.
    EXPECT_EQ(Item(100)->GetIconImage(), icon);

    EXPECT_EQ(Item(200)->GetIconImage(), nullptr);
    // "icon/item/27995.tga 파일이 없습니다.CItemData::__SetIconImage" in code page 949.
    EXPECT_NE(
        m_errors.Text().find(
            "icon/item/27995.tga \xC6\xC4\xC0\xCF\xC0\xCC \xBE\xF8\xBD\xC0\xB4\xCF\xB4\xD9.CItemData::__SetIconImage"),
        std::string::npos);
    m_packs->SetLooseFile("icon/item/27995.tga", "icon");
    EXPECT_NE(Item(200)->GetIconImage(), nullptr);
}

TEST_F(ItemManagerTest, ListLinesOfThreeOrFourFieldsMakeItems) {
    Serve({{"t/item_list.txt",
            "11\tWEAPON\ticon/a.tga\n"
            "12\tWEAPON\ticon/b.tga\td:/dorn work/item/b.gr2\n"
            "13\tWEAPON\ticon/c.tga\tc.gr2\textra\n"
            "14\tWEAPON\n"
            "\t\t\n"}});
    // Strange lines do not fail the load.
    EXPECT_TRUE(m_items.LoadItemList("t/item_list.txt"));
    EXPECT_EQ(m_items.GetItemCount(), 2u);
    EXPECT_STREQ(Item(11)->GetIconFileName(), "icon/a.tga");
    EXPECT_STREQ(Item(11)->GetModelFileName(), "");
    EXPECT_STREQ(Item(11)->GetDropModelFileName(), CItemData::kItemBagModelFileName);
    // With a fourth field the model is taken as written, spaces included, and serves as the drop
    // model too. Item 11 has three fields and gets the bag.
    EXPECT_STREQ(Item(12)->GetModelFileName(), "d:/dorn work/item/b.gr2");
    EXPECT_STREQ(Item(12)->GetDropModelFileName(), "d:/dorn work/item/b.gr2");
    EXPECT_NE(Item(12)->GetModelThing(), nullptr);
    EXPECT_NE(m_errors.Text().find(" CItemManager::LoadItemList(t/item_list.txt) - StrangeLine in 2"),
              std::string::npos);
    EXPECT_NE(m_errors.Text().find("StrangeLine in 3"), std::string::npos);
    EXPECT_FALSE(m_items.LoadItemList("t/missing.txt"));
}

// Loaded in the order list, then table, then description. An item's icon and model from the list
// survive the table load, while item 13, which is only in the table, gets the shared icon.
TEST_F(ItemManagerTest, ListedItemsKeepTheirIconAndModelThroughTheTable) {
    Serve({{"t/item_list.txt", "11\tWEAPON\ticon/a.tga\tsword.gr2\n12\tETC\ticon/b.tga\n"},
           {"t/item_proto", MakeItemProto({MakeRecord(11, "sword"), MakeRecord(12, "stone"), MakeRecord(13, "new")})},
           {"t/itemdesc.txt", "11\tsword\t\"A long sword\"\t\"Sharp\n12\tstone\t\"\t\n99\tnone\tlost\tlost\n"}});
    ASSERT_TRUE(m_items.LoadItemList("t/item_list.txt"));
    ASSERT_TRUE(m_items.LoadItemTable("t/item_proto"));
    ASSERT_TRUE(m_items.LoadItemDesc("t/itemdesc.txt"));
    EXPECT_STREQ(Item(11)->GetIconFileName(), "icon/a.tga");
    EXPECT_STREQ(Item(11)->GetModelFileName(), "sword.gr2");
    EXPECT_STREQ(Item(11)->GetName(), "sword");
    EXPECT_STREQ(Item(12)->GetIconFileName(), "icon/b.tga");
    EXPECT_STREQ(Item(13)->GetIconFileName(), "icon/item/27995.tga");
    // Quotes round a text go; one double quote alone stays.
    EXPECT_STREQ(Item(11)->GetDescription(), "A long sword");
    // The summary lost its opening quote even though it had no closing one.
    EXPECT_STREQ(Item(11)->GetSummary(), "Sharp");
    EXPECT_STREQ(Item(12)->GetDescription(), "\"");
    EXPECT_STREQ(Item(12)->GetSummary(), "");
    // A description line for a vnum that is not in the table creates no item.
    EXPECT_EQ(Item(99), nullptr);
    EXPECT_FALSE(m_items.LoadItemDesc("t/missing.txt"));
}

// Each valid line sets one job and sex entry on five vnums, starting at its own. Percentages
// become factors (110 becomes 1.1) and the offsets are multiplied by 100 (1.5 becomes 150, -3
// becomes -300).
TEST_F(ItemManagerTest, ScaleLinesSetTheJobAndSexEntryOfFiveItems) {
    Serve({{"t/item_scale.txt",
            "100\tJOB_SURA\tF\t110\t120\t130\t1.5\t2\t-3\n"
            "200\tJOB_NOBODY\tM\t100\t100\t100\t0\t0\t0\n"
            "300\tJOB_NOBODY\tF\t100\t100\t100\t0\t0\t0\n"
            "4294967294\tJOB_WARRIOR\tM\t100\t100\t100\t0\t0\t0\n"
            "400\tJOB_SURA\tF\t1\n\n"}});
    EXPECT_TRUE(m_items.LoadItemScale("t/item_scale.txt"));
    CItemData::SScale scale{};
    for (uint32_t vnum = 100; vnum <= 104; ++vnum) {
        ASSERT_NE(Item(vnum), nullptr) << vnum;
        // JOB_SURA with F sets entry 8. JOB_NOBODY sets entry 5 with M and entry 10 with F.
        ASSERT_TRUE(Item(vnum)->GetItemScale(8, scale)) << vnum;
        EXPECT_FLOAT_EQ(scale.fScaleX, 1.1f);
        EXPECT_FLOAT_EQ(scale.fScaleZ, 1.3f);
        EXPECT_FLOAT_EQ(scale.fPositionX, 150.0f);
        EXPECT_FLOAT_EQ(scale.fPositionZ, -300.0f);
    }
    EXPECT_EQ(Item(105), nullptr);
    ASSERT_TRUE(Item(200)->GetItemScale(5, scale));
    EXPECT_FLOAT_EQ(scale.fScaleY, 1.0f);
    ASSERT_TRUE(Item(300)->GetItemScale(10, scale));
    EXPECT_FLOAT_EQ(scale.fScaleY, 1.0f);
    // Item 300 answers only the entry its line set.
    EXPECT_FALSE(Item(300)->GetItemScale(0, scale));
    EXPECT_FALSE(Item(300)->GetItemScale(11, scale));
    // The five vnums stop at the last one instead of wrapping round.
    EXPECT_NE(Item(0xFFFFFFFFu), nullptr);
    // Three lines of five vnums, plus the top line, which has room for only two vnums. The short
    // line for 400 made no items.
    EXPECT_EQ(m_items.GetItemCount(), 5u + 5u + 5u + 2u);
    EXPECT_NE(m_errors.Text().find("LoadItemScale: invalid line 4 (t/item_scale.txt)."), std::string::npos);
    EXPECT_EQ(m_errors.Text().find("invalid line 5"), std::string::npos);  // the empty last line
    EXPECT_FALSE(m_items.LoadItemScale("t/missing.txt"));
}

// Round-trips a record through the file's byte form, then reads each accessor, including index
// arguments past the stored values.
TEST(ItemDataTest, AccessorsAnswerTheRecordAndTheirBounds) {
    SItemTable table = MakeRecord(1234, "blade");
    table.bType = CItemData::ITEM_TYPE_WEAPON;
    table.bSubType = 3;
    table.aLimits[1] = {1, -7};
    table.aApplies[2] = {9, 40};
    for (int i = 0; i < 6; ++i) table.alValues[i] = 10 + i;
    for (int i = 0; i < 3; ++i) table.alSockets[i] = 20 + i;
    table.bSpecular = 50;
    table.dwRefinedVnum = 1235;
    // Written and read back the way the table file holds it.
    const std::vector<uint8_t> bytes = itemtest::EncodeRecord(table);
    ASSERT_EQ(bytes.size(), SItemTable::kRecordSize);
    CByteReader reader(bytes.data(), bytes.size());
    SItemTable read{};
    ASSERT_TRUE(SItemTable::Read(reader, read));
    // A second Read fails because one record consumed all of its bytes.
    EXPECT_FALSE(SItemTable::Read(reader, read));

    CItemData* item = CItemData::New();
    item->SetItemTableData(read);
    EXPECT_EQ(item->GetIndex(), 1234u);
    EXPECT_TRUE(item->IsEquipment());
    EXPECT_EQ(item->GetWeaponType(), 3u);
    EXPECT_EQ(item->GetRefineLevel(), 4u);
    EXPECT_TRUE(item->HasRefinedVnum());
    // A bSpecular of 50 gives a power of 0.5.
    EXPECT_FLOAT_EQ(item->GetSpecularPower(), 0.5f);
    EXPECT_EQ(item->GetValue(5), 15);
    EXPECT_EQ(item->GetValue(6), 0);
    EXPECT_EQ(item->GetSocket(2), 22);
    // Past the stored values, GetValue answers 0 and GetSocket answers -1.
    EXPECT_EQ(item->GetSocket(3), -1);
    SItemTable::SItemLimit limit{};
    EXPECT_TRUE(item->GetLimit(1, &limit));
    EXPECT_EQ(limit.lValue, -7);
    EXPECT_FALSE(item->GetLimit(2, &limit));
    SItemTable::SItemApply apply{};
    EXPECT_TRUE(item->GetApply(2, &apply));
    EXPECT_EQ(apply.lValue, 40);
    EXPECT_FALSE(item->GetApply(3, &apply));
    EXPECT_EQ(item->GetLODModelThingCount(), 0u);
    EXPECT_FALSE(item->GetAttachingDataPointer(0, nullptr));

    struct Case {
        uint8_t type, subType;
        const char* name;
    };
    // Type 1 is not a use item, whatever its subtype. For type 3, subtypes 2, 22 and 32 have
    // names, while 23 and 0 give the unknown name.
    const Case cases[] = {{1, 2, "NOT_USE_TYPE"},           {3, 2, "USE_TUNING"},        {3, 22, "USE_ADD_ATTRIBUTE2"},
                          {3, 32, "USE_COSTUME_TRANSFORM"}, {3, 23, "USE_UNKNOWN_TYPE"}, {3, 0, "USE_UNKNOWN_TYPE"}};
    for (const Case& c : cases) {
        // The original table is reused for each case with only type and subtype changed.
        table.bType = c.type;
        table.bSubType = c.subType;
        item->SetItemTableData(table);
        EXPECT_STREQ(item->GetUseTypeString(), c.name) << int(c.type) << "/" << int(c.subType);
    }
    // Default data zero the sockets and empty the texts.
    item->SetDescription("text");
    // Setting default data replaces the record, zeroing the sockets and clearing the description
    // set just before.
    item->SetDefaultItemData("icon.tga");
    EXPECT_EQ(item->GetSocket(0), 0);
    EXPECT_STREQ(item->GetDescription(), "");
    CItemData::Delete(item);
    // No fixture runs here, so the item pool is destroyed by hand after the item is deleted.
    CItemData::DestroyPool();
}

}  // namespace
