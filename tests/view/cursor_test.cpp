// The game's own pointer: its change between kinds over game time, its
// sounds, and the hand-over to the system's pointer at the window's edge.
#include "game/core/logicclock.h"
#include "game/core/soundmgr.h"
#include "game/view/cursor.h"
#include "game/view/spans.h"
#include "game/view/sprite.h"
#include "platform/path.h"
#include "rigkit/sound.h"
#include "rigkit/volume.h"
#include "tests/rigkit/window_fixture.h"
#include "tests/support/sprite_scene.h"

#include "tests/support/recording_sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kCommonVolume = 8;

// Runs the pointer with a real main window, a back buffer in memory and a sound recorder. Game
// time is set by hand, so each frame's moment is exact.
class Cursor : public testsupport::RigkitWindowTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because CreateMain below needs what it prepares.
        RigkitWindowTest::SetUp();
        const std::string volume = plat::ToDosPath(std::string(CLACKTON_GAME_DIR) + "/volumes/common.rkv");
        ASSERT_EQ(RKMountVolume(volume.c_str(), kCommonVolume), 0);
        g_CursorSprite.Load("cursor.kla");
        // The tests name frames up to 17, so a sheet with another frame count would make their
        // numbers meaningless.
        ASSERT_EQ(g_CursorSprite.m_frameCount, 18u);
        ASSERT_NE(CreateMain(), nullptr);
        InitDirtySpans();
        g_CursorAnimation = CursorAnimation{};
        g_CursorShape = 0;
        g_CursorVisible = 1;
        // The display set-up hid the system's pointer.
        ShowSystemCursor(false);
        g_MousePos = {400.0f, 300.0f};
        ClearLogicClock();
        g_LogicClock.m_gameTime = 1000;
        m_sound.m_switches = kSoundEffects;
        // The global points at a member of this fixture, so TearDown must clear it before the
        // fixture is destroyed.
        g_SoundManager = &m_sound;
        // Comes last, so that nothing heard during set-up counts in a test.
        m_recording.Reset();
    }
    void TearDown() override
    {
        g_SoundManager = nullptr;
        ShowSystemCursor(true);
        g_CursorShape = 0;
        g_CursorVisible = 1;
        g_CursorAnimation = CursorAnimation{};
        ClearLogicClock();
        FreeCursorSprite();
        FreeDirtySpans();
        RKUnmountVolumes(kCommonVolume);
        RigkitWindowTest::TearDown();
    }

    // One frame at game time t: the last frame's pointer restored, then drawn.
    std::int32_t FrameAt(std::uint32_t t)
    {
        g_LogicClock.m_gameTime = t;
        // Must run before the drawing: it removes the last pointer, and without it old pointers
        // would stay in the buffer and be counted by PixelsNearMouse.
        RestoreDirtySpans();
        DrawCursor();
        return g_CursorAnimation.lastFrame;
    }
    // The box is fixed around the mouse position (400, 300) and does not follow g_MousePos. It
    // therefore also shows whether a pointer was left behind after the mouse moved away.
    int PixelsNearMouse()
    {
        int n = 0;
        for (int y = 280; y < 320; ++y)
            for (int x = 370; x < 420; ++x)
                n += m_screen.Back(x, y) != 0;
        return n;
    }

    testsupport::MemoryScreen m_screen{true};
    SoundManager m_sound;
    testsupport::ScopedRecordingSound m_recording;
};

TEST_F(Cursor, LeavingTheWindow_HandsOverToTheSystemPointerAndBack)
{
    FrameAt(1000);
    EXPECT_GT(PixelsNearMouse(), 20);
    EXPECT_FALSE(g_SystemCursorShown);

    // A negative x is outside the window on the left.
    g_MousePos = {-30.0f, 300.0f};
    FrameAt(1010);
    EXPECT_TRUE(g_SystemCursorShown);
    EXPECT_FALSE(g_SoftCursorOn);
    FrameAt(1020);
    EXPECT_EQ(PixelsNearMouse(), 0);
    // ASSERT stops at the first stray pixel instead of reporting thousands.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(m_screen.Back(x, y), 0) << "(" << x << ", " << y << ") left of the game's pointer";

    g_MousePos = {400.0f, 300.0f};
    FrameAt(1030);
    EXPECT_FALSE(g_SystemCursorShown);
    EXPECT_TRUE(g_SoftCursorOn);
    FrameAt(1040);
    EXPECT_GT(PixelsNearMouse(), 20);
}

struct Step {
    std::uint32_t time;
    std::int32_t frame;
};

// 0 -> 3 runs 0 -> 2 at double speed, then 2 -> 3 at the normal rate from
// the time already elapsed: frame 11 about 125 ms after the change began.
TEST_F(Cursor, ArrowToDragging_RunsTwoStepsInOneTransitionsTime)
{
    g_CursorShape = 3;
    // A frame lasts 25 ms. At double speed 25 ms count as 50, two frames past 12, so 14; at 62 ms
    // it is 124 / 25 = 4, so 16. At 63 ms the count is 126, past the 125 of a full step, and the
    // second step begins with 6. From there the plain elapsed time counts: 75 / 25 = 3 gives 9,
    // and 125 gives the steady 11.
    const Step steps[]
        = {{1000, 12}, {1025, 14}, {1062, 16}, {1063, 6}, {1075, 9}, {1124, 10}, {1125, 11}, {1500, 11}};
    for (const Step& s : steps)
        EXPECT_EQ(FrameAt(s.time), s.frame) << "at " << s.time;
    EXPECT_EQ(g_CursorAnimation.shown, 3);
    EXPECT_EQ(g_CursorAnimation.animating, 0);
    EXPECT_TRUE(m_recording.Plays().empty()) << "no sound from the arrow";
    // Drawn with the steady kind's offset: the box's top 10 above the mouse.
    EXPECT_EQ(g_CursorAnimation.lastX, 400 - 26);
    EXPECT_EQ(g_CursorAnimation.lastY, 300 - 10);
}

TEST_F(Cursor, NewRequestDuringAChange_WaitsForItAndItsFollowUp)
{
    g_CursorShape = 3;
    FrameAt(1000);
    // The new request comes 0 ms into the change, so both steps to 3 still lie ahead of it.
    g_CursorShape = 0;
    EXPECT_EQ(FrameAt(1070), 6) << "the first step is over";
    EXPECT_EQ(FrameAt(1100), 10) << "still going to 3";
    EXPECT_EQ(FrameAt(1125), 11);
    EXPECT_EQ(g_CursorAnimation.shown, 3);
    // Then 3 -> 2 -> 0, starting on the next frame.
    EXPECT_EQ(FrameAt(1200), 11);
    EXPECT_EQ(g_CursorAnimation.transition, 5);
    // 63 ms after the change began at 1200, the first step back is over; 125 ms after it, the
    // whole change is.
    EXPECT_EQ(FrameAt(1263), 6);
    EXPECT_EQ(FrameAt(1325), 0);
    EXPECT_EQ(g_CursorAnimation.shown, 0);
    EXPECT_EQ(g_CursorAnimation.animating, 0);
}

struct KindChange {
    std::uint16_t from;
    std::uint16_t to;
    std::int32_t sound; // 0 none
};

// Every change ends on the asked kind; 1 and 3 pass through 2 and 0, and
// the step into dragging and out of it is heard.
TEST_F(Cursor, EveryChange_EndsOnTheAskedKindWithItsSound)
{
    // The sound depends on the kind asked for as well as on the step taken: 3 -> 2 is heard, while
    // 3 -> 0 and 3 -> 1 are silent. 0 -> 3 has its own test above.
    const KindChange changes[] = {{0, 1, 0}, {1, 0, 0}, {1, 2, 0}, {2, 1, 0}, {2, 3, 3035}, {3, 2, 3036},
        {3, 0, 0}, {1, 3, 3035}, {3, 1, 0}};
    // The frame each kind rests on, indexed by the kind.
    const std::int32_t steady[] = {0, 5, 6, 11};
    for (const KindChange& c : changes) {
        // Each case starts from a settled pointer of the first kind, with no change left over from
        // the case before.
        g_CursorAnimation = CursorAnimation{};
        g_CursorAnimation.shown = c.from;
        m_recording.Reset();
        g_CursorShape = c.to;
        std::uint32_t t = 10000;
        // The last of the 40 frames is at 10390, well past the 125 ms a change takes.
        for (int i = 0; i < 40; ++i, t += 10)
            FrameAt(t);
        EXPECT_EQ(g_CursorAnimation.shown, c.to) << c.from << " -> " << c.to;
        EXPECT_EQ(g_CursorAnimation.animating, 0) << c.from << " -> " << c.to;
        EXPECT_EQ(g_CursorAnimation.lastFrame, steady[c.to]) << c.from << " -> " << c.to;
        std::vector<std::int32_t> heard;
        for (const testsupport::SoundPlay& p : m_recording.Plays())
            heard.push_back(p.handle);
        // Comparing the whole list also catches a sound that plays twice or an extra one.
        EXPECT_EQ(heard, c.sound ? std::vector<std::int32_t>{c.sound} : std::vector<std::int32_t>{})
            << c.from << " -> " << c.to;
    }
}

TEST_F(Cursor, Hidden_DrawsNothingAndTheLastOneGoes)
{
    FrameAt(1000);
    ASSERT_GT(PixelsNearMouse(), 20);
    g_CursorVisible = 0;
    g_CursorShape = 1;
    FrameAt(1010);
    EXPECT_EQ(PixelsNearMouse(), 0);
    // The change still runs while hidden.
    FrameAt(1200);
    EXPECT_EQ(g_CursorAnimation.shown, 1);
    g_CursorVisible = 1;
    EXPECT_EQ(FrameAt(1210), 5);
    EXPECT_GT(PixelsNearMouse(), 20);
}

} // namespace
