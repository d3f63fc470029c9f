// The free angle functions: differences, directions, turn sides and shorter-arc blends.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "world/actor/ActorAngles.h"

namespace {

struct Pair {
    float a;
    float b;
    float expected;
};

// Each pair is tested both ways round; 10 and 350 differ by 20, not 340, and 0 and 180 give the
// full half circle of 180.
TEST(ActorAnglesTest, DegreeDifferenceIsTheShorterWayRound) {
    const Pair cases[] = {{10, 350, 20},   {350, 10, 20},   {100, 50, 50}, {50, 100, 50},
                          {200, 300, 100}, {300, 200, 100}, {0, 180, 180}, {90, 90, 0}};
    for (const Pair& c : cases) EXPECT_FLOAT_EQ(GetDegreeDifference(c.a, c.b), c.expected) << c.a << " " << c.b;
}

TEST(ActorAnglesTest, DegreeFromDirectionFloorsAndNeverGivesNaN) {
    const Pair cases[] = {
        {0, -1, 0},      {1, 0, 90},    {-1, 0, 270},     {0, 1, 180},
        {1, -1, 45},     {-1, -1, 315}, {0.5f, 0.5f, 90},  // floors to the zero vector, which stays zero
        {-0.5f, 0, 270},                                   // floors to (-1, 0)
        {0, 0, 90},
    };
    // The NaN check comes first so that a NaN result is reported as such; the zero vector (0, 0)
    // must still give 90.
    for (const Pair& c : cases) {
        const float degree = GetDegreeFromDirection(c.a, c.b);
        EXPECT_FALSE(std::isnan(degree)) << c.a << " " << c.b;
        EXPECT_NEAR(degree, c.expected, 1e-3f) << c.a << " " << c.b;
    }
    // From (100, 100) to (100, 0) runs along (0, -100), like the (0, -1) case, giving 0; to (0,
    // 100) it runs along (-100, 0), giving 270.
    EXPECT_NEAR(GetDegreeBetweenPoints(100, 100, 100, 0), 0.0f, 1e-3f);
    EXPECT_NEAR(GetDegreeBetweenPoints(100, 100, 0, 100), 270.0f, 1e-3f);
}

TEST(ActorAnglesTest, CameraRotationFacesAway) {
    // Only the first field is used. 90 and 270 map to themselves while 0 and 180 swap, so the
    // mapping is not a plain half turn.
    const Pair cases[] = {{180, 0, 0}, {0, 0, 180}, {90, 0, 90}, {270, 0, 270}};
    for (const Pair& c : cases) EXPECT_FLOAT_EQ(CameraRotationToActorRotation(c.a), c.expected) << c.a;
}

TEST(ActorAnglesTest, RotatingDirectionTurnsTheShorterWay) {
    struct Case {
        float from;
        float to;
        int side;
    };
    // Right is the side that lowers the angle along the shorter arc: 10 to 350 turns right through
    // 0, while 200 to 10 turns left through 360, since that way is 170 degrees against 190.
    const Case cases[] = {
        {100, 50, DEGREE_DIRECTION_RIGHT}, {50, 100, DEGREE_DIRECTION_LEFT},  {10, 350, DEGREE_DIRECTION_RIGHT},
        {350, 10, DEGREE_DIRECTION_LEFT},  {200, 250, DEGREE_DIRECTION_LEFT}, {350, 300, DEGREE_DIRECTION_RIGHT},
        {200, 10, DEGREE_DIRECTION_LEFT},  {10, 300, DEGREE_DIRECTION_RIGHT},
    };
    for (const Case& c : cases) EXPECT_EQ(GetRotatingDirection(c.from, c.to), c.side) << c.from << " " << c.to;
}

// Samples a blend as the frames of one second at 10 steps would.
std::vector<float> Samples(float from, float to) {
    std::vector<float> values;
    // Eleven samples at t = 0, 0.1, …, 1.0, so both ends are included.
    for (int step = 0; step <= 10; ++step) values.push_back(GetInterpolatedDegree(from, to, step / 10.0f));
    return values;
}

TEST(ActorAnglesTest, BlendsAcrossZeroRunOutsideTheCircle) {
    struct Case {
        float from;
        float to;
        float first;
        float last;
    };
    // Across zero the blend leaves the 0 to 360 range rather than wrapping, so it stays
    // continuous: 350 to 10 ends at 370, and 10 to 350 starts from 370.
    const Case cases[] = {
        {350, 10, 350, 370},  // up through 360
        {10, 350, 370, 350},  // down through 0, from 370
        {10, 100, 10, 100},   // straight
        {100, 10, 100, 10},
    };
    for (const Case& c : cases) {
        const std::vector<float> values = Samples(c.from, c.to);
        EXPECT_NEAR(values.front(), c.first, 1e-3f) << c.from << " " << c.to;
        EXPECT_NEAR(values.back(), c.last, 1e-3f) << c.from << " " << c.to;
        const float lo = std::fmin(c.first, c.last);
        const float hi = std::fmax(c.first, c.last);
        // Starting at 1 lets each sample be compared with the one before it; the strict comparison
        // also requires movement on every step.
        for (size_t i = 1; i < values.size(); ++i) {
            // Every frame moves the same way and stays on the short arc.
            EXPECT_GE(values[i], lo - 1e-3f);
            EXPECT_LE(values[i], hi + 1e-3f);
            EXPECT_EQ(values[i] > values[i - 1], c.last > c.first) << c.from << " " << c.to << " step " << i;
        }
    }
    // Both directions pass through 360 halfway, the midpoint of the 20-degree arc.
    EXPECT_NEAR(GetInterpolatedDegree(350, 10, 0.5f), 360.0f, 1e-3f);
    EXPECT_NEAR(GetInterpolatedDegree(10, 350, 0.5f), 360.0f, 1e-3f);
}

}  // namespace
