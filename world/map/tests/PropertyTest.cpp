/*
 * Checks how CProperty parses a property file held in memory and how the converters turn a parsed
 * property into building, effect, ambience and dungeon-block records. The fixture routes the error
 * log into a temporary file for each test, and the header test reads that log back. The parse is
 * followed through the header check and the CRC line to the key and value lines. Other tests cover
 * case-insensitive key lookup where the first line of a key wins, exact type-name matching, and
 * the keys each converter requires or defaults.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "world/map/Property.h"

namespace {

// Everything written to the stream so far.
std::string ReadAll(FILE* stream) {
    std::string text;
    // Rewinding reads from the start; reading up to EOF then leaves the position at the end, so a
    // later ftell gives the length logged so far.
    std::rewind(stream);
    for (int c; (c = std::fgetc(stream)) != EOF;) text.push_back(static_cast<char>(c));
    return text;
}

// A property file: the header, the CRC line, then the lines.
std::string PropertyFile(const std::string& crcLine, const std::string& lines = "") {
    // For example PropertyFile("77", "A b\r\n") gives "KPRT\r\n77\r\nA b\r\n": a CRLF-terminated
    // FourCC line, a CRLF-terminated CRC line, then the key lines as given.
    return "KPRT\r\n" + crcLine + "\r\n" + lines;
}

class PropertyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets a fresh temporary file, so Errors() never holds another test's log.
        m_errors = std::tmpfile();
        SetErrorStream(m_errors);
    }
    void TearDown() override {
        // The stream is detached before it is closed, so the logger is never left holding a closed
        // FILE.
        SetErrorStream(nullptr);
        std::fclose(m_errors);
    }
    std::string Errors() { return ReadAll(m_errors); }

    // A property read from the text; the parse must succeed.
    void Read(CProperty& property, const std::string& text) {
        // ASSERT_TRUE only leaves this helper on failure, so callers wrap Read in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(property.ReadFromMemory(text.data(), static_cast<uint32_t>(text.size()), "test.prb"));
    }

    FILE* m_errors = nullptr;
};

TEST_F(PropertyTest, HeaderDecidesWhetherTheFileIsReadAndWhatIsLogged) {
    struct SCase {
        std::string bytes;
        bool read;
        bool logged;
    };
    // Only input that starts with the exact header "KPRT\r\n" parses. A right FourCC followed by a
    // bare LF or a bare CR logs the format error, while a wrong FourCC, a short or an empty buffer
    // fails without a word.
    const SCase cases[] = {
        {"KPRT\n12\nPropertyType Tree\n", false, true},  // LF alone after the FourCC
        {"KPRT\r12\r\n", false, true},
        {"PRTK\r\n12\r\n", false, false},  // another FourCC
        {"KPRT\r", false, false},          // shorter than the header
        {"", false, false},
        {"KPRT\r\n", true, false},  // nothing after the header
    };
    for (const SCase& test : cases) {
        CProperty property("test.prb");
        // The log offset is taken before each case, so each case compares only its own output.
        const long before = std::ftell(m_errors);
        EXPECT_EQ(property.ReadFromMemory(test.bytes.data(), static_cast<uint32_t>(test.bytes.size()), "d/test.prb"),
                  test.read)
            << test.bytes;
        const std::string logged = Errors().substr(static_cast<size_t>(before));
        if (test.logged)
            EXPECT_NE(logged.find("CProperty::ReadFromMemory: File format error after FourCC: d/test.prb"),
                      std::string::npos);
        else
            EXPECT_EQ(logged, "") << test.bytes;
    }
}

TEST_F(PropertyTest, CrcLineIsItsLeadingDecimalNumberCutTo32Bits) {
    // Cut to 32 bits, "4294967296" (2^32) wraps to 0 and "-1" wraps to 4294967295. Parsing stops
    // at the first non-digit, so "123abc" gives 123 and "abc" or an empty line gives 0.
    const std::pair<std::string, uint32_t> cases[] = {
        {"4294967295", 4294967295u}, {"123abc", 123u}, {"abc", 0u}, {"4294967296", 0u}, {"-1", 4294967295u}, {"", 0u},
    };
    for (const auto& [line, crc] : cases) {
        CProperty property("test.prb");
        ASSERT_NO_FATAL_FAILURE(Read(property, PropertyFile(line, "PropertyType Tree\r\n")));
        EXPECT_EQ(property.GetCRC(), crc) << line;
        // The CRC text keeps the line exactly as written, whatever number it yields.
        EXPECT_EQ(property.GetCRCText(), line);
        std::string type;
        // Whatever the CRC line holds, the lines after it are still parsed.
        EXPECT_TRUE(property.GetString("propertytype", type)) << line;
    }
}

TEST_F(PropertyTest, KeysMatchInAnyCaseValuesKeepTheirsAndTheFirstLineOfAKeyWins) {
    CProperty property("Property\\Trees\\Pine.PRT");
    ASSERT_NO_FATAL_FAILURE(Read(property, PropertyFile("77",
                                                        "PropertyName Pine\r\n"
                                                        "TreeFile \"D:/Dorn Work/Tree/Big Pine.spt\"\r\n"
                                                        "\tpropertyname  Fir \r\n"
                                                        "Broken \"open quote\r\n"
                                                        "EmptyKey\r\n"
                                                        "List a B c\r\n")));
    // The file name is stored in lower case with backslashes turned into forward slashes.
    EXPECT_EQ(property.GetFileName(), "property/trees/pine.prt");
    std::string value;
    // The lookup ignores the key's case. The later "\tpropertyname  Fir " line does not replace
    // the first value, Pine.
    EXPECT_TRUE(property.GetString("PROPERTYNAME", value));
    EXPECT_EQ(value, "Pine");
    EXPECT_TRUE(property.GetString("treefile", value));
    // The quotes are stripped, and the spaces inside them stay part of the one value.
    EXPECT_EQ(value, "D:/Dorn Work/Tree/Big Pine.spt");
    // A line whose quote never closes stores no key.
    EXPECT_FALSE(property.GetString("broken", value));

    // A key without values is stored, yet has no first value.
    value = "unchanged";
    EXPECT_FALSE(property.GetString("emptykey", value));
    EXPECT_EQ(value, "unchanged");
    std::vector<std::string> values = {"kept"};
    // GetVector reports success for a key with no values, yet leaves the caller's vector as it
    // was; it does not clear it, which is why the caller clears it first.
    EXPECT_TRUE(property.GetVector("EmptyKey", values));
    EXPECT_EQ(values, std::vector<std::string>{"kept"});

    values.clear();
    EXPECT_TRUE(property.GetVector("list", values));
    EXPECT_EQ(values, (std::vector<std::string>{"a", "B", "c"}));
    EXPECT_FALSE(property.GetVector("missing", values));

    // PutVector does not replace a key that already exists in any case, so "list" keeps a B c,
    // while a key not yet present is added.
    property.PutVector("LIST", {"replaced"});
    property.PutVector("Added", {"x"});
    values.clear();
    EXPECT_TRUE(property.GetVector("list", values));
    EXPECT_EQ(values, (std::vector<std::string>{"a", "B", "c"}));
    EXPECT_TRUE(property.GetString("added", value));
    EXPECT_EQ(value, "x");
}

TEST_F(PropertyTest, TypeNamesMatchExactly) {
    const std::pair<const char*, EPropertyType> cases[] = {
        {"None", PROPERTY_TYPE_NONE},
        {"Tree", PROPERTY_TYPE_TREE},
        {"Building", PROPERTY_TYPE_BUILDING},
        {"Effect", PROPERTY_TYPE_EFFECT},
        {"Ambience", PROPERTY_TYPE_AMBIENCE},
        {"DungeonBlock", PROPERTY_TYPE_DUNGEON_BLOCK},
        {"building", PROPERTY_TYPE_NONE},
        {"Building ", PROPERTY_TYPE_NONE},
        {"", PROPERTY_TYPE_NONE},
    };
    // The match is exact and case-sensitive with no trimming: "building", "Building " and "" all
    // fall back to PROPERTY_TYPE_NONE.
    for (const auto& [name, type] : cases) EXPECT_EQ(GetPropertyType(name), type) << name;
}

TEST_F(PropertyTest, BuildingTakesItsFilesAndShadowFlag) {
    CProperty property("a.prb");
    ASSERT_NO_FATAL_FAILURE(Read(property, PropertyFile("1",
                                                        "PROPERTYTYPE Building\r\n"
                                                        "propertyname House\r\n"
                                                        "BuildingFile \"d:/dorn work/obj/house.v2.gr2\"\r\n"
                                                        "ShadowFlag 1\r\n")));
    SPropertyBuilding building;
    ASSERT_TRUE(PropertyToBuilding(property, building));
    EXPECT_EQ(building.name, "House");
    EXPECT_EQ(building.fileName, "d:/dorn work/obj/house.v2.gr2");
    // The attribute file swaps only the last extension: "house.v2.gr2" becomes "house.v2.mdatr".
    EXPECT_EQ(building.attributeDataFileName, "d:/dorn work/obj/house.v2.mdatr");
    EXPECT_EQ(building.shadowFlag, 1);

    CProperty noShadow("b.prb");
    ASSERT_NO_FATAL_FAILURE(
        Read(noShadow, PropertyFile("2", "PropertyType Building\r\nPropertyName Hut\r\nBuildingFile hut.gr2\r\n")));
    SPropertyBuilding hut;
    // The stale 7 shows that a missing ShadowFlag is written as 0, not left untouched.
    hut.shadowFlag = 7;
    ASSERT_TRUE(PropertyToBuilding(noShadow, hut));
    EXPECT_EQ(hut.shadowFlag, 0);
    EXPECT_EQ(hut.attributeDataFileName, "hut.mdatr");
}

TEST_F(PropertyTest, ConvertersRefuseAWrongTypeAMissingNameOrAMissingRequiredKey) {
    struct SCase {
        const char* lines;
        bool building, effect, ambience, dungeonBlock;
    };
    // A lower-case type, a missing PropertyName, a missing PropertyType or a missing file key each
    // makes every converter refuse. A BuildingFile line in an Effect property does not make
    // PropertyToBuilding succeed, because the type decides.
    const SCase cases[] = {
        {"PropertyType building\r\nPropertyName a\r\nBuildingFile a.gr2\r\n", false, false, false, false},
        {"PropertyType Building\r\nBuildingFile a.gr2\r\n", false, false, false, false},
        {"PropertyName a\r\nBuildingFile a.gr2\r\n", false, false, false, false},
        {"PropertyType Building\r\nPropertyName a\r\n", false, false, false, false},
        {"PropertyType Effect\r\nPropertyName a\r\nEffectFile a.mse\r\nBuildingFile a.gr2\r\n", false, true, false,
         false},
        {"PropertyType Effect\r\nPropertyName a\r\n", false, false, false, false},
        {"PropertyType Ambience\r\nPropertyName a\r\nPlayType LOOP\r\nPlayInterval 5\r\n"
         "PlayIntervalVariation 2\r\nAmbienceSoundVector a.wav\r\n",
         false, false, true, false},
        {"PropertyType Ambience\r\nPropertyName a\r\nPlayType LOOP\r\nPlayInterval 5\r\n"
         "PlayIntervalVariation 2\r\n",
         false, false, false, false},
        {"PropertyType DungeonBlock\r\nPropertyName a\r\nDungeonBlockFile a.gr2\r\n", false, false, false, true},
        {"PropertyType DungeonBlock\r\nPropertyName a\r\n", false, false, false, false},
    };
    for (const SCase& test : cases) {
        CProperty property("p");
        ASSERT_NO_FATAL_FAILURE(Read(property, PropertyFile("9", test.lines)));
        SPropertyBuilding building;
        SPropertyEffect effect;
        SPropertyAmbience ambience;
        SPropertyDungeonBlock block;
        EXPECT_EQ(PropertyToBuilding(property, building), test.building) << test.lines;
        EXPECT_EQ(PropertyToEffect(property, effect), test.effect) << test.lines;
        EXPECT_EQ(PropertyToAmbience(property, ambience), test.ambience) << test.lines;
        EXPECT_EQ(PropertyToDungeonBlock(property, block), test.dungeonBlock) << test.lines;
    }
}

TEST_F(PropertyTest, AmbienceReadsItsTimesAndEverySoundInOrder) {
    CProperty property("a.pra");
    ASSERT_NO_FATAL_FAILURE(Read(property, PropertyFile("3",
                                                        "PropertyType Ambience\r\nPropertyName Birds\r\n"
                                                        "PlayType STEP\r\nPlayInterval 5.5\r\n"
                                                        "PlayIntervalVariation 2\r\n"
                                                        "AmbienceSoundVector b.wav \"a b.wav\" C.WAV\r\n")));
    SPropertyAmbience ambience;
    // The stale volume and sound list show that conversion overwrites: an absent
    // MaxVolumeAreaPercentage becomes 0, and the sound list is replaced, not appended to.
    ambience.maxVolumeAreaPercentage = 9.0f;
    ambience.soundFiles = {"stale.wav"};
    ASSERT_TRUE(PropertyToAmbience(property, ambience));
    EXPECT_EQ(ambience.name, "Birds");
    EXPECT_EQ(ambience.playType, "STEP");
    EXPECT_FLOAT_EQ(ambience.playInterval, 5.5f);
    EXPECT_FLOAT_EQ(ambience.playIntervalVariation, 2.0f);
    EXPECT_EQ(ambience.maxVolumeAreaPercentage, 0.0f);
    // The sounds keep file order and case, and the quoted name stays one entry with its space.
    EXPECT_EQ(ambience.soundFiles, (std::vector<std::string>{"b.wav", "a b.wav", "C.WAV"}));

    CProperty withVolume("b.pra");
    ASSERT_NO_FATAL_FAILURE(Read(withVolume, PropertyFile("4",
                                                          "PropertyType Ambience\r\nPropertyName W\r\n"
                                                          "PlayType ONCE\r\nPlayInterval 1\r\n"
                                                          "PlayIntervalVariation 0\r\nAmbienceSoundVector w.wav\r\n"
                                                          "MaxVolumeAreaPercentage 0.25\r\n")));
    ASSERT_TRUE(PropertyToAmbience(withVolume, ambience));
    EXPECT_FLOAT_EQ(ambience.maxVolumeAreaPercentage, 0.25f);
}

TEST_F(PropertyTest, DungeonBlockTakesItsModelAndAttributeFiles) {
    CProperty property("d.prd");
    ASSERT_NO_FATAL_FAILURE(
        Read(property,
             PropertyFile("5", "PropertyType DungeonBlock\r\nPropertyName Hall\r\nDungeonBlockFile d/Hall.GR2\r\n")));
    SPropertyDungeonBlock block;
    ASSERT_TRUE(PropertyToDungeonBlock(property, block));
    EXPECT_EQ(block.name, "Hall");
    EXPECT_EQ(block.fileName, "d/Hall.GR2");
    // "d/Hall.GR2" keeps its path and base name, and its extension becomes mdatr.
    EXPECT_EQ(block.attributeDataFileName, "d/Hall.mdatr");
}

}  // namespace
