// Time-event tables and element paths: reading pairs, blending values and placing an element
// along its position keys.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/base/TextFileLoader.h"
#include "engine/effect/EffectElementBase.h"
#include "tests/support/PackedFiles.h"

namespace {

// Keeps the pairs in the order given, with no sorting, so the cases below can hand BlendTimeKeys
// falling or repeated times exactly as written.
TTimeKeyList Keys(std::initializer_list<std::pair<float, float>> pairs) {
    TTimeKeyList table;
    for (const auto& [time, value] : pairs) table.push_back({time, value});
    return table;
}

TEST(BlendTimeKeysTest, AnswersTheTableValueAtATime) {
    // The "no time" case expects the first key's value, 3, for a NaN time, not a blend and not
    // zero.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        TTimeKeyList table;
        float time;
        float expected;
    } cases[] = {
        {"empty", {}, 0.5f, 0.0f},
        {"one key, before it", Keys({{1.0f, 7.0f}}), 0.0f, 7.0f},
        {"one key, after it", Keys({{1.0f, 7.0f}}), 5.0f, 7.0f},
        {"before the first", Keys({{0.5f, 2.0f}, {1.0f, 4.0f}}), 0.0f, 2.0f},
        {"after the last", Keys({{0.0f, 2.0f}, {1.0f, 4.0f}}), 3.0f, 4.0f},
        {"between two", Keys({{0.0f, 2.0f}, {1.0f, 4.0f}}), 0.25f, 2.5f},
        {"between later keys", Keys({{0.0f, 0.0f}, {1.0f, 10.0f}, {3.0f, 30.0f}}), 2.5f, 25.0f},
        {"equal to a middle key", Keys({{0.0f, 0.0f}, {1.0f, 10.0f}, {2.0f, 0.0f}}), 1.0f, 10.0f},
        {"equal to the last key", Keys({{0.0f, 0.0f}, {1.0f, 10.0f}}), 1.0f, 10.0f},
        // Two keys at one time: the first of them, not a blend and not the second.
        {"repeated time", Keys({{0.0f, 0.0f}, {1.0f, 10.0f}, {1.0f, 20.0f}, {2.0f, 0.0f}}), 1.0f, 10.0f},
        {"falling times stay in the table", Keys({{1.0f, 5.0f}, {0.0f, 9.0f}}), 0.5f, 5.0f},
        {"no time", Keys({{0.0f, 3.0f}, {1.0f, 4.0f}}), nan, 3.0f},
    };
    // Each row is checked on its own and named on failure. For example, (0, 2) to (1, 4) at 0.25
    // gives 2 + 0.25 × 2 = 2.5. The time 2.5 lies three quarters of the way from (1, 10) to (3,
    // 30), so 10 + 0.75 × 20 = 25. With falling times, 0.5 lies before the first key's time 1, so
    // the answer is 5.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(BlendTimeKeys(c.time, c.table), c.expected) << c.what;
}

// Loads a one-line effect script into a path element and samples its position; one test may load
// several paths into the same element.
class PositionTest : public ::testing::Test {
protected:
    // An element that is nothing but the shared keys.
    class CPathElement : public CEffectElementBase {
    protected:
        // Every hook is empty or accepts, which leaves the position keys to CEffectElementBase.
        void OnClear() override {}
        bool OnIsData() const override { return true; }
        bool OnLoadScript(CTextFileLoader&) override { return true; }
    };

    // The path of a "timeeventposition" line, loaded as an element's script.
    bool Load(const std::string& positions) {
        // The packed file lives only for this call, so the loader must read it before Load
        // returns; the entries follow the keyword on one line.
        testsupport::PackedFiles packs({{"effect/path.mse", "timeeventposition " + positions + "\n"}});
        CTextFileLoader loader;
        EXPECT_TRUE(loader.Load("effect/path.mse"));
        // Cleared first so that the keys of an earlier Load in the same test do not add to the
        // count of kept keys.
        element.Clear();
        return element.LoadScript(loader);
    }
    D3DXVECTOR3 At(float time) const {
        // Starts away from the origin at (-1, -1, -1), so the no-keys check at zero can only pass
        // if GetPosition writes the output.
        D3DXVECTOR3 position(-1.0f, -1.0f, -1.0f);
        element.GetPosition(time, position);
        return position;
    }
    // Releases the loader's shared state after each test; the ReadTimeKeyList test has no fixture
    // and does this itself.
    void TearDown() override { CTextFileLoader::DestroySystem(); }

    CPathElement element;
};

void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

TEST_F(PositionTest, FollowsTheKeysStraightOrOnTheCurveOfTheFirstKey) {
    EXPECT_EQ(element.GetPositionKeys().size(), 0u);
    ExpectNear(At(0.5f), {0.0f, 0.0f, 0.0f}, "no keys");

    // Each direct entry is a time, the type word and x y z. The quarter case is (10, 20, 0) × 0.25
    // = (2.5, 5, 0).
    ASSERT_TRUE(Load("0 MOVING_TYPE_DIRECT 0 0 0 1 MOVING_TYPE_DIRECT 10 20 0"));
    struct Case {
        const char* what;
        float time;
        D3DXVECTOR3 expected;
    } direct[] = {
        {"before the first", -1.0f, {0.0f, 0.0f, 0.0f}}, {"at the first", 0.0f, {0.0f, 0.0f, 0.0f}},
        {"midpoint", 0.5f, {5.0f, 10.0f, 0.0f}},         {"a quarter", 0.25f, {2.5f, 5.0f, 0.0f}},
        {"at the last", 1.0f, {10.0f, 20.0f, 0.0f}},     {"after the last", 2.0f, {10.0f, 20.0f, 0.0f}},
    };
    for (const Case& c : direct) ExpectNear(At(c.time), c.expected, c.what);

    // A Bezier first key with control (0, 0, 10): the midpoint rises by 5 and is drawn toward
    // the control point, which stands above the first key.
    ASSERT_TRUE(Load("0 MOVING_TYPE_BEZIER_CURVE 0 0 0 0 0 10 1 MOVING_TYPE_DIRECT 10 0 0"));
    ExpectNear(At(0.5f), {2.5f, 0.0f, 5.0f}, "bezier midpoint");
    // The numbers fit a quadratic curve in t with the control point in the middle: at t = 0.25, x
    // = t² × 10 = 0.625 and z = 2t(1 − t) × 10 = 3.75.
    ExpectNear(At(0.25f), {0.625f, 0.0f, 3.75f}, "bezier quarter");
    ExpectNear(At(1.0f), {10.0f, 0.0f, 0.0f}, "bezier end");
    // A Bezier entry carries three more numbers, its control point, while a direct entry leaves
    // its control point at zero.
    EXPECT_EQ(element.GetPositionKeys()[0].movingType, MOVING_TYPE_BEZIER_CURVE);
    EXPECT_EQ(element.GetPositionKeys()[1].controlPoint, D3DXVECTOR3(0.0f, 0.0f, 0.0f));

    // The curve belongs to the segment's first key: a Bezier last key changes nothing before it.
    ASSERT_TRUE(Load("0 MOVING_TYPE_DIRECT 0 0 0 1 MOVING_TYPE_BEZIER_CURVE 10 0 0 0 0 10"));
    ExpectNear(At(0.5f), {5.0f, 0.0f, 0.0f}, "direct segment before a curve key");

    ASSERT_TRUE(Load("2 MOVING_TYPE_DIRECT 1 2 3"));
    ExpectNear(At(0.0f), {1.0f, 2.0f, 3.0f}, "one key, before it");
    ExpectNear(At(9.0f), {1.0f, 2.0f, 3.0f}, "one key, after it");
}

TEST_F(PositionTest, ABadEntryFailsTheElementAndKeepsTheEntriesBeforeIt) {
    struct Case {
        const char* positions;
        size_t keysKept;
    } cases[] = {
        {"0 MOVING_TYPE_DIRECT 0 0 0 1 MOVING_TYPE_LINE 1 1 1", 1},
        // The words are compared whole and with their case.
        {"0 MOVING_TYPE_DIRECT 0 0 0 1 moving_type_direct 1 1 1", 1},
        {"0 MOVING_TYPE_DIRECT_ 0 0 0", 0},
        // Cut short: inside a direct entry, inside a curve entry, a time alone.
        {"0 MOVING_TYPE_DIRECT 0 0 0 1 MOVING_TYPE_DIRECT 1 1", 1},
        {"0 MOVING_TYPE_BEZIER_CURVE 0 0 0 1 1", 0},
        {"0 MOVING_TYPE_DIRECT 0 0 0 1 MOVING_TYPE_DIRECT 1 1 1 2", 2},
    };
    // Each case reloads the same element. The kept count is the entries read whole before the
    // first bad one, so the last case keeps two and fails on the time left alone.
    for (const Case& c : cases) {
        EXPECT_FALSE(Load(c.positions)) << c.positions;
        EXPECT_EQ(element.GetPositionKeys().size(), c.keysKept) << c.positions;
    }
}

TEST(ReadTimeKeyListTest, ReadsCompletePairsAndLeavesAMissingKeyAlone) {
    // Three lines: six numbers make three pairs, three numbers make one pair and a leftover, and
    // one number makes no pair.
    testsupport::PackedFiles packs(
        testsupport::PackedFiles::TEntries{{"effect/keys.mse", "pairs 0 1.5 0.5 2 1 -3\nodd 0 1 0.5\nsingle 4\n"}});
    CTextFileLoader loader;
    ASSERT_TRUE(loader.Load("effect/keys.mse"));

    // Seeded with (9, 9) to show that a key found in the file replaces the table instead of adding
    // to it.
    TTimeKeyList table = Keys({{9.0f, 9.0f}});
    ASSERT_TRUE(ReadTimeKeyList(loader, "pairs", table));
    ASSERT_EQ(table.size(), 3u);
    EXPECT_FLOAT_EQ(table[1].time, 0.5f);
    EXPECT_FLOAT_EQ(table[1].value, 2.0f);
    EXPECT_FLOAT_EQ(table[2].value, -3.0f);

    // The odd trailing 0.5 is dropped and the read still succeeds.
    ASSERT_TRUE(ReadTimeKeyList(loader, "odd", table));
    ASSERT_EQ(table.size(), 1u);
    EXPECT_FLOAT_EQ(table[0].value, 1.0f);

    ASSERT_TRUE(ReadTimeKeyList(loader, "single", table));
    EXPECT_TRUE(table.empty());

    table = Keys({{9.0f, 9.0f}});
    // A key that is not in the file fails and leaves the table exactly as it was.
    EXPECT_FALSE(ReadTimeKeyList(loader, "missing", table));
    ASSERT_EQ(table.size(), 1u);
    EXPECT_FLOAT_EQ(table[0].value, 9.0f);
    CTextFileLoader::DestroySystem();
}

}  // namespace
