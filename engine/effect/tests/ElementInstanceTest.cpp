// The running base of effect elements (start delay, local time, the kind's slots) and the frame
// controller of mesh animations.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/TextFileLoader.h"
#include "engine/base/Timer.h"
#include "engine/effect/EffectElementBase.h"
#include "engine/effect/EffectElementBaseInstance.h"
#include "engine/effect/FrameController.h"
#include "tests/support/PackedFiles.h"

namespace {

// Element data of no particular kind, with the start time its script gives.
class CTimedElement : public CEffectElementBase {
public:
    // The packed script exists only while packs is alive, so it is loaded in full here. The
    // element is cleared first, then the base reads its starttime key, and the loader system is
    // destroyed before returning.
    explicit CTimedElement(const char* startTime) {
        testsupport::PackedFiles packs({{"effect/element.mse", std::string("starttime ") + startTime + "\n"}});
        CTextFileLoader loader;
        EXPECT_TRUE(loader.Load("effect/element.mse"));
        Clear();
        EXPECT_TRUE(LoadScript(loader));
        CTextFileLoader::DestroySystem();
    }

protected:
    // The kind's own slots do nothing: OnIsData reports data present and OnLoadScript accepts any
    // script, so only what the base reads from the script shapes the element.
    void OnClear() override {}
    bool OnIsData() const override { return true; }
    bool OnLoadScript(CTextFileLoader&) override { return true; }
};

// A kind that records which of its slots ran.
class CRecordingInstance : public CEffectElementBaseInstance {
public:
    // Slot names in call order, each followed by a space, so a test can compare the whole sequence
    // as one string.
    std::string calls;
    float updatedWith = 0.0f;
    // What OnUpdate returns; once the element has started, Update hands this back as its own
    // result.
    bool answer = true;

    // Accessors for protected base fields. The start time is in timer milliseconds and is taken
    // when data is bound.
    uint32_t StartMilliseconds() const { return m_startTime; }
    const CEffectElementBase* Data() const { return m_elementData; }
    float LastElapsed() const { return m_elapsedTime; }
    const D3DXMATRIX* Matrix() const { return m_globalMatrix; }

protected:
    void OnBindData(const CEffectElementBase*) override { calls += "bind "; }
    void OnInitialize() override { calls += "initialize "; }
    void OnDestroy() override { calls += "destroy "; }
    bool OnUpdate(float elapsed) override {
        calls += "update ";
        updatedWith = elapsed;
        return answer;
    }
    void OnRender() override { calls += "render "; }
};

class ElementInstanceTest : public ::testing::Test {
protected:
    // The timer advances only by added time, so the stamp read at binding is a known 1234 ms.
    // Initialize's own record is then cleared so each expectation starts with the calls its test
    // makes.
    void SetUp() override {
        timer.SetRealTimeMode(false);
        timer.AddTime(1234);
        instance.Initialize();
        instance.calls.clear();
    }
    // One frame: the update's answer, then a draw.
    bool Frame(float elapsed) {
        // Render follows every update, even one that reports false, as a frame would.
        const bool running = instance.Update(elapsed);
        instance.Render();
        return running;
    }

    CTimer timer;
    CRecordingInstance instance;
};

TEST_F(ElementInstanceTest, AnElementWaitsOutItsStartTimeThenCountsItsOwnTime) {
    const CTimedElement element("0.5");
    instance.BindData(&element);
    EXPECT_EQ(instance.calls, "bind ");
    EXPECT_EQ(instance.StartMilliseconds(), 1234u);
    EXPECT_EQ(instance.Data(), &element);
    EXPECT_FALSE(instance.IsStarted());

    // Neither updates nor draws for its first 0.5 s; the frame that ends the delay only starts it.
    instance.answer = false;
    // While the delay runs, Update answers true on its own and never reaches OnUpdate, even though
    // answer is false.
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(Frame(0.2f));
    EXPECT_FALSE(instance.IsStarted());
    // The third 0.2 s frame brings the count to 0.6 s, past 0.5 s. The element starts and draws,
    // but OnUpdate waits for the next frame.
    EXPECT_TRUE(Frame(0.2f));
    EXPECT_TRUE(instance.IsStarted());
    EXPECT_EQ(instance.calls, "bind render ");
    // The 0.1 s past the delay is not carried into local time.
    EXPECT_FLOAT_EQ(instance.GetLocalTime(), 0.0f);

    // Then the kind runs with local time counted from its start, and its answer is the update's.
    EXPECT_FALSE(Frame(0.25f));
    EXPECT_EQ(instance.calls, "bind render update render ");
    EXPECT_FLOAT_EQ(instance.updatedWith, 0.25f);
    EXPECT_FLOAT_EQ(instance.LastElapsed(), 0.25f);
    EXPECT_FLOAT_EQ(instance.GetLocalTime(), 0.25f);
}

TEST_F(ElementInstanceTest, AnElementWithoutStartTimeRunsFromItsFirstFrame) {
    // A start time of 0 and a negative one both start the element at binding. Destroy between
    // rounds lets the next BindData begin from a reset base.
    for (const char* start : {"0", "-1"}) {
        const CTimedElement element(start);
        instance.calls.clear();
        instance.BindData(&element);
        EXPECT_TRUE(instance.IsStarted()) << start;
        EXPECT_TRUE(Frame(0.1f)) << start;
        EXPECT_EQ(instance.calls, "bind update render ") << start;
        instance.Destroy();
    }
}

TEST_F(ElementInstanceTest, DestroyLetsTheKindGoAndResetsTheBase) {
    const CTimedElement element("0");
    D3DXMATRIX matrix;
    D3DXMatrixIdentity(&matrix);
    instance.BindData(&element);
    instance.SetGlobalMatrixPointer(&matrix);
    Frame(0.3f);
    // SetDeactive clears IsRunning, and the Destroy below sets it back.
    instance.SetDeactive();
    EXPECT_FALSE(instance.IsRunning());

    instance.calls.clear();
    instance.Destroy();
    EXPECT_EQ(instance.calls, "destroy initialize ");
    EXPECT_TRUE(instance.IsRunning());
    EXPECT_FALSE(instance.IsStarted());
    EXPECT_EQ(instance.Matrix(), nullptr);
    EXPECT_EQ(instance.StartMilliseconds(), 0u);
    EXPECT_FLOAT_EQ(instance.GetLocalTime(), 0.0f);
    EXPECT_FLOAT_EQ(instance.LastElapsed(), 0.0f);
    // After Destroy the element is not started, so Render does not reach OnRender.
    instance.Render();
    EXPECT_EQ(instance.calls, "destroy initialize ");
}

// Every case uses four frames of 0.1 s. Each case that ends reports 1 loop left, and the negative
// count reads back as 0. The endless case ends at frame 1 because its 1.37 s in all make 13 whole
// frames, and 13 mod 4 is 1.
TEST(FrameControllerTest, CountsFramesLoopsAndStops) {
    struct Case {
        const char* what;
        bool loop;
        int32_t loops;
        std::initializer_list<float> steps;
        uint32_t frame;
        bool active;
        int32_t loopsLeft;
    } cases[] = {
        {"within the frames", false, 0, {0.25f}, 2, true, 0},
        // 0.45 s of four 0.1 s frames without a loop: over, back at frame 0.
        {"past the end once", false, 0, {0.45f}, 0, false, 1},
        {"two loops, the first ends", true, 2, {0.45f}, 0, true, 1},
        {"two loops, both end", true, 2, {0.45f, 0.4f}, 0, false, 1},
        {"one loop is no loop", true, 1, {0.45f}, 0, false, 1},
        {"endless loops stay at 0", true, 0, {0.45f, 0.4f, 0.4f, 0.12f}, 1, true, 0},
        {"a negative count loops without end", true, -3, {0.45f, 0.4f}, 0, true, 0},
    };
    for (const Case& c : cases) {
        CFrameController controller;
        controller.SetFrameCount(4);
        controller.SetFrameTime(0.1f);
        controller.SetLoopFlag(c.loop);
        controller.SetLoopCount(c.loops);
        for (float step : c.steps) controller.Update(step);
        EXPECT_EQ(controller.GetCurrentFrame(), c.frame) << c.what;
        EXPECT_EQ(controller.IsRunning(0), c.active) << c.what;
        EXPECT_EQ(controller.GetLoopCount(), c.loopsLeft) << c.what;
    }
}

TEST(FrameControllerTest, MovesAtMostTwentyFramesACallAndCarriesTheRest) {
    CFrameController controller;
    controller.SetFrameCount(100);
    controller.SetFrameTime(0.01f);
    // 0.505 s is 50 whole frames of 0.01 s, but one call moves at most 20. The rest is carried, so
    // calls with no new time reach 40 and then 50, and the half frame left never adds another.
    controller.Update(0.505f);
    EXPECT_EQ(controller.GetCurrentFrame(), 20u);
    controller.Update(0.0f);
    EXPECT_EQ(controller.GetCurrentFrame(), 40u);
    controller.Update(0.0f);
    EXPECT_EQ(controller.GetCurrentFrame(), 50u);
    controller.Update(0.0f);
    EXPECT_EQ(controller.GetCurrentFrame(), 50u);

    // Not before the main animation reaches the start frame; a reset runs again from frame 0.
    controller.SetStartFrame(3);
    EXPECT_FALSE(controller.IsRunning(2));
    EXPECT_TRUE(controller.IsRunning(3));
    // With one frame and no loop, 0.1 s ends the run, so IsRunning is false even past the start
    // frame.
    controller.SetFrameCount(1);
    controller.Update(0.1f);
    EXPECT_FALSE(controller.IsRunning(3));
    controller.Reset();
    EXPECT_TRUE(controller.IsRunning(3));
    EXPECT_EQ(controller.GetCurrentFrame(), 0u);
}

}  // namespace
