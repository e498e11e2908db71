// The cue stick and the stroke on the built eight-ball table: the stroke
// driven frame by frame through the mouse and key bytes the cue input reads
// (as the main window leaves them), the right-click aim, the shot it plays,
// and the cue's picture.
#include "game/core/balls.h"
#include "game/core/balltexture.h"
#include "game/core/bots.h"
#include "game/core/geometry.h"
#include "game/core/hostservices.h"
#include "game/core/inputstate.h"
#include "game/core/logicclock.h"
#include "game/core/match.h"
#include "game/core/physics.h"
#include "game/core/poolmatch.h"
#include "game/core/prefs.h"
#include "game/core/soundmgr.h"
#include "game/play/cue.h"
#include "game/play/gamescreen.h"
#include "game/view/camera.h"
#include "game/view/cursor.h"
#include "game/view/present.h"
#include "game/view/rails.h"
#include "game/view/spans.h"
#include "game/view/tableobjects.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "tests/support/host_events.h"
#include "tests/support/recording_sound.h"
#include "tests/support/sprite_scene.h"
#include "tests/support/table_scene.h"
#include "tests/support/temp_dir.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// What the game screen's hover word shows under the mouse.
void SetHover(std::uint32_t hover)
{
    g_GameScreen->m_hover = hover;
}

// Player 0 (on turn in these tests) as a computer player that shoots.
void SetComputerPlayer0(bool on)
{
    delete g_BotConfigs[0];
    g_BotConfigs[0] = nullptr;
    if (on) {
        g_BotConfigs[0] = new BotConfig;
        g_BotConfigs[0]->m_flags = kBotShoots;
    }
}

constexpr std::uint32_t kFrameMs = 16;
constexpr float kScreenX = 400.0f;

float Distance(Vec3 a, Vec3 b)
{
    return std::sqrt(LengthSq3(Sub3(a, b)));
}

float Speed2(const BallState& b)
{
    return std::sqrt(b.m_velocity.x * b.m_velocity.x + b.m_velocity.y * b.m_velocity.y);
}

class CueStroke : public testing::Test, public testsupport::ConfigDirFixture {
protected:
    void SetUp() override
    {
        static const bool globals = [] {
            InitGameGlobals();
            return true;
        }();
        (void)globals;
        ASSERT_TRUE(testsupport::LoadEightBallTable(CLACKTON_GAME_DIR));
        ASSERT_TRUE(PrepareRailGeometry());
        testsupport::RackBalls(7);
        ASSERT_LT(testsupport::RunUntilRest(20000), 20000) << "the fresh rack's drift settles";
        g_Prefs = Prefs{};
        g_Prefs.UseQuillsCode = 0;
        m_screen = std::make_unique<testsupport::MemoryScreen>(false);
        InitDirtySpans();
        InitPresentSpans();
        ASSERT_GT(g_TableViewPresets.m_count, 1u);
        m_camera.m_eye = g_TableViewPresets.m_presets[1].m_eye;
        m_camera.LookAt(g_TableViewPresets.m_presets[1].m_target);
        g_Camera = &m_camera;
        g_GameScreen = &m_gameScreen;
        m_gameScreen.m_hover = 0;
        g_InGame = true;
        ResetMatch();
        g_Match.m_playerCount = 1;
        ClearLogicClock();
        g_LogicClock.m_gameTime = 1000;
        g_MousePos = {kScreenX, 300.0f};
        g_MouseLeftDown = 0;
        g_MouseRightDown = 0;
        g_KeyUp = 0;
        g_KeyDown = 0;
        g_TipOffset = {0.0f, 0.0f};

        m_cue.bitmap = new BallTexture;
        LoadTexture("cue0.bmp", *m_cue.bitmap);
        ASSERT_NE(TexturePixels(*m_cue.bitmap, 32, 512, 24), nullptr);
        m_cue.aimPoint = g_RackPositions[1];
        m_cue.ResetStroke();
        ResetStrokeInput();
        g_CueStick = &m_cue;
    }
    void TearDown() override
    {
        g_CueStick = nullptr;
        g_CueSprite.Free();
        g_CueSprite.m_valid = 0;
        g_GameScreen = nullptr;
        g_Camera = nullptr;
        g_InGame = false;
        g_MouseLeftDown = 0;
        g_MouseRightDown = 0;
        g_KeyUp = 0;
        g_KeyDown = 0;
        g_TipOffset = {0.0f, 0.0f};
        FreePresentSpans();
        FreeDirtySpans();
        m_screen.reset();
        testsupport::UnloadEightBallTable();
        ResetMatch();
        g_Prefs = Prefs{};
        ResetStrokeInput();
    }

    // One drawn frame of the game loop with the mouse at height y.
    void Frame(float y, bool left, std::uint32_t elapsed = kFrameMs)
    {
        g_MousePos = {kScreenX, y};
        g_MouseLeftDown = left ? 1 : 0;
        g_LogicClock.m_gameTime += elapsed;
        HandleCueInput(&m_cue);
    }

    // A press on the table at y0, the mouse dragged through the heights
    // (each a frame), then released; answers whether a shot was played.
    bool Stroke(float y0, std::initializer_list<float> heights)
    {
        Frame(y0, true);
        for (float y : heights) {
            Frame(y, true);
            if (m_cue.state == kStrokeShot)
                return true;
        }
        Frame(heights.size() ? *(heights.end() - 1) : y0, false);
        return m_cue.state == kStrokeShot;
    }

    float TipBehindBall() const { return Distance(m_cue.tipPos, g_Balls[kCueBall].m_position); }

    std::unique_ptr<testsupport::MemoryScreen> m_screen;
    Camera m_camera;
    GameScreen m_gameScreen;
    CueStick m_cue;
};

// The whole road of a mouse shot: a right click on the apex ball aims the
// cue and moves the camera behind the cue ball; a press on the table, the
// pull back and the push through strike the cue ball along the aim, and the
// balls roll; at rest the shot is handed over and the cue aims again.
TEST_F(CueStroke, RightClickAimPressPullAndPushThrough_TheBallsRoll)
{
    const Vec3 apex = g_Balls[1].m_position;
    const Vec3 start = g_Balls[kCueBall].m_position;
    const Vec2 onScreen = m_camera.Project(apex);
    g_MousePos = {onScreen.x, onScreen.y};
    g_MouseRightDown = 1;
    StrikeCueBall(&m_cue);
    g_MouseRightDown = 0;
    EXPECT_NEAR(m_cue.aimPoint.x, apex.x, 0.05f);
    EXPECT_NEAR(m_cue.aimPoint.y, apex.y, 0.05f);
    EXPECT_EQ(g_AutoView, 0) << "the camera left its presets";
    EXPECT_LT(Distance(m_camera.m_eye, start), Distance(g_TableViewPresets.m_presets[1].m_eye, start));
    EXPECT_EQ(g_ShotGuideDirty, 1);

    Frame(300.0f, false);
    EXPECT_EQ(g_CueSprite.m_valid, 1) << "the cue is drawn at rest";
    EXPECT_NEAR(TipBehindBall(), kCueTipRest, 1e-3f);

    Frame(300.0f, true);
    Frame(310.0f, true);
    Frame(320.0f, true);
    Frame(340.0f, true);
    Frame(360.0f, true);
    EXPECT_EQ(m_cue.pull, 60);
    Frame(360.0f, true); // the drawn geometry trails the pull by a frame
    EXPECT_NEAR(TipBehindBall(), kCueTipRest + kCuePullPerPixel * 60.0f, 1e-3f);
    EXPECT_EQ(g_CueSprite.m_valid, 1);

    bool shot = false;
    for (float y = 330.0f; y > 100.0f && !shot; y -= 30.0f) {
        Frame(y, true);
        shot = m_cue.state == kStrokeShot;
    }
    ASSERT_TRUE(shot);
    EXPECT_EQ(m_cue.shotPending, 1);
    EXPECT_EQ(m_cue.pull, 0);
    const BallState& cueBall = g_Balls[kCueBall];
    // The push's speed in pixels per ms: three frames of 30 pixels (the
    // third carries the tip past the ball); the frame at rest at the bottom
    // of the pull is no part of it.
    EXPECT_NEAR(Speed2(cueBall), 3.0f * 30.0f / (3.0f * kFrameMs), 1e-4f);
    const Vec3 aim = Normalize3(Sub3(m_cue.aimPoint, start));
    EXPECT_NEAR(cueBall.m_velocity.x / Speed2(cueBall), aim.x, 1e-4f);
    EXPECT_NEAR(cueBall.m_velocity.y / Speed2(cueBall), aim.y, 1e-4f);

    Frame(150.0f, true);
    EXPECT_EQ(g_CueSprite.m_valid, 0) << "no cue while the balls roll";
    ASSERT_LT(testsupport::RunUntilRest(20000), 20000);
    EXPECT_GT(Distance(g_Balls[kCueBall].m_position, start), 5.0f);
    EXPECT_GT(Distance(g_Balls[1].m_position, apex), 0.5f) << "the apex ball was struck";

    Frame(150.0f, false);
    EXPECT_EQ(m_cue.shotPending, 0) << "the end of the shot was handed over";
    EXPECT_EQ(m_cue.state, kStrokeIdle);
    const Vec3 p = g_Balls[kCueBall].m_position;
    EXPECT_NEAR(std::sqrt((m_cue.aimPoint.x - p.x) * (m_cue.aimPoint.x - p.x)
                    + (m_cue.aimPoint.y - p.y) * (m_cue.aimPoint.y - p.y)),
        10.0f, 0.1f);
}

TEST_F(CueStroke, PressOverAControl_NeverArms)
{
    SetHover(0x8);
    EXPECT_FALSE(Stroke(300.0f, {320.0f, 360.0f, 400.0f, 300.0f, 200.0f, 100.0f}));
    EXPECT_EQ(m_cue.pull, 0);
    EXPECT_EQ(Speed2(g_Balls[kCueBall]), 0.0f);
}

TEST_F(CueStroke, LessThanTwentyPixelsDownAndBack_MovesNothing)
{
    Frame(300.0f, true);
    Frame(315.0f, true);
    EXPECT_EQ(m_cue.pull, 0);
    EXPECT_FALSE(Stroke(315.0f, {300.0f, 270.0f, 240.0f, 200.0f}));
    Frame(200.0f, true);
    EXPECT_NEAR(TipBehindBall(), kCueTipRest, 1e-3f);
    EXPECT_EQ(Speed2(g_Balls[kCueBall]), 0.0f);
}

// Only the last uninterrupted forward movement sets the speed.
TEST_F(CueStroke, PullingBack_DropsTheForwardSamples)
{
    ASSERT_TRUE(Stroke(300.0f, {320.0f, 340.0f, 330.0f, 320.0f, 350.0f, 310.0f, 270.0f, 230.0f, 190.0f}));
    EXPECT_NEAR(Speed2(g_Balls[kCueBall]), 40.0f / kFrameMs, 1e-5f);
}

// Frames in which no game time passed store no sample; the stroke then
// waits for a frame that does.
TEST_F(CueStroke, EqualGameTimes_StoreNoSampleAndTheImpactWaits)
{
    Frame(300.0f, true);
    Frame(320.0f, true);
    Frame(340.0f, true);
    for (float y : {300.0f, 260.0f, 220.0f, 180.0f})
        Frame(y, true, 0);
    EXPECT_NE(m_cue.state, kStrokeShot);
    Frame(150.0f, true);
    ASSERT_EQ(m_cue.state, kStrokeShot);
    EXPECT_NEAR(Speed2(g_Balls[kCueBall]), 30.0f / kFrameMs, 1e-5f);
}

// The speed is the push's distance over the game time it took, however
// the frames fall: pressed at 300 and pulled to 400, then pushed through
// (each step a frame: height and ms since the frame before).
TEST_F(CueStroke, PushSpeed_IsThePushsDistanceOverItsTime)
{
    struct Step {
        float y;
        std::uint32_t ms;
    };
    struct Case {
        const char* name;
        std::vector<Step> push;
        float speed;
    };
    auto still = [](int frames) {
        return std::vector<Step>(static_cast<std::size_t>(frames), Step{-1.0f, kFrameMs});
    };
    auto join = [](std::vector<Step> a, const std::vector<Step>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Step> through = {{370.0f, 16}, {340.0f, 16}, {310.0f, 16}, {280.0f, 16}};
    const Case cases[] = {
        {"RestAtTheBottomIsNoPartOfIt", join(still(20), through), 120.0f / 64.0f},
        // 32 ms without movement inside the push count as its time...
        {"AHesitationTakesItsTime",
            join(join({{370.0f, 16}, {340.0f, 16}}, still(2)), {{310.0f, 16}, {280.0f, 16}}), 120.0f / 96.0f},
        // ... more than 100 ms is a stop: the push after it is measured afresh.
        {"AStopStartsAFreshPush",
            join(join({{370.0f, 16}, {340.0f, 16}}, still(7)), {{310.0f, 16}, {280.0f, 16}}), 60.0f / 32.0f},
        // A steady hand at a pixel per ms whatever the frames' spacing.
        {"UnevenFrames", {{392.0f, 8}, {352.0f, 40}, {347.0f, 5}, {323.0f, 24}, {283.0f, 40}}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame(300.0f, true);
        Frame(400.0f, true);
        float y = 400.0f;
        for (const Step& step : c.push) {
            ASSERT_NE(m_cue.state, kStrokeShot);
            y = step.y < 0.0f ? y : step.y;
            Frame(y, true, step.ms);
        }
        ASSERT_EQ(m_cue.state, kStrokeShot);
        EXPECT_NEAR(Speed2(g_Balls[kCueBall]), c.speed, 1e-5f);
        g_Balls[kCueBall].m_velocity = {0.0f, 0.0f, 0.0f};
        m_cue.state = kStrokeIdle;
        m_cue.shotPending = 0;
        Frame(300.0f, false);
    }
    // A long slow push: a pixel a frame for a hundred frames.
    Frame(300.0f, true);
    Frame(391.0f, true);
    for (float y = 390.0f; y > 250.0f && m_cue.state != kStrokeShot; y -= 1.0f)
        Frame(y, true);
    ASSERT_EQ(m_cue.state, kStrokeShot);
    EXPECT_NEAR(Speed2(g_Balls[kCueBall]), 1.0f / kFrameMs, 1e-6f);
}

// The button let go in the frame whose movement carries the tip past the
// ball still strikes; let go short of the ball, the stroke is forgotten.
TEST_F(CueStroke, ReleasedWithTheLastMovement_StrikesOnlyPastTheBall)
{
    for (const float last : {320.0f, 280.0f}) {
        SCOPED_TRACE(last);
        Frame(300.0f, true);
        Frame(400.0f, true);
        Frame(360.0f, true);
        Frame(last, false);
        const bool past = last < 293.0f; // the tip passes the ball about 7 pixels above the press
        EXPECT_EQ(m_cue.state == kStrokeShot, past);
        EXPECT_EQ(m_cue.pull, 0);
        if (past) {
            EXPECT_NEAR(Speed2(g_Balls[kCueBall]), 120.0f / 32.0f, 1e-5f);
        }
        g_Balls[kCueBall].m_velocity = {0.0f, 0.0f, 0.0f};
        m_cue.state = kStrokeIdle;
        m_cue.shotPending = 0;
        // Idle again: the next press waits for its 20 pixels.
        Frame(300.0f, true);
        Frame(310.0f, true);
        EXPECT_EQ(m_cue.pull, 0);
        Frame(310.0f, false);
    }
}

// A computer player's turn (or the attract demo) is not the mouse's.
TEST_F(CueStroke, AComputerPlayersTurn_TheMouseDoesNotStroke)
{
    SetComputerPlayer0(true);
    const bool shot = Stroke(300.0f, {320.0f, 340.0f, 360.0f, 330.0f, 300.0f, 270.0f, 240.0f, 210.0f});
    SetComputerPlayer0(false);
    EXPECT_FALSE(shot);
    EXPECT_EQ(m_cue.pull, 0);
    g_Prefs.AttractDemo = 1;
    EXPECT_FALSE(Stroke(300.0f, {320.0f, 340.0f, 360.0f, 330.0f, 300.0f, 270.0f, 240.0f, 210.0f}));
    g_Prefs.AttractDemo = 0;
}

// While a popup runs the cue is taken off the screen; once it closes the
// picture is built again and shown, though the aim never changed.
TEST_F(CueStroke, APopupThatOpensAndCloses_TheCueIsShownAgain)
{
    Frame(300.0f, false);
    ASSERT_EQ(g_CueSprite.m_valid, 1);
    g_PopupOpen = 1;
    Frame(300.0f, false);
    EXPECT_EQ(g_CueSprite.m_valid, 0);
    g_PopupOpen = 0;
    Frame(300.0f, false);
    EXPECT_EQ(g_CueSprite.m_valid, 1);
}

TEST_F(CueStroke, KeysDownAndUp_PullFivePixelsAFrameWithinTheirLimits)
{
    g_KeyDown = 1;
    Frame(300.0f, false);
    EXPECT_EQ(m_cue.keyboardStroke, 1);
    Frame(300.0f, false);
    Frame(300.0f, false);
    Frame(300.0f, false);
    EXPECT_EQ(m_cue.pull, 10) << "5 pixels a frame once the stroke started";
    for (int i = 0; i < 100; ++i)
        Frame(300.0f, false);
    EXPECT_EQ(m_cue.pull, 510);
    EXPECT_NEAR(TipBehindBall(), kCueTipKeyboardMax, 1e-3f);

    g_KeyDown = 0;
    g_KeyUp = 1;
    Frame(300.0f, false);
    EXPECT_EQ(m_cue.pull, 505);
    for (int i = 0; i < 200; ++i)
        Frame(300.0f, false);
    EXPECT_EQ(m_cue.pull, 2) << "never below 2 pixels";
    EXPECT_NE(m_cue.state, kStrokeShot) << "keys never push through";

    g_KeyUp = 0;
    Frame(100.0f, false);
    EXPECT_EQ(m_cue.pull, 2) << "nothing is reset while no key is held";
}

TEST_F(CueStroke, KeysWithShift_DoNotStroke)
{
    plat::InjectHostEvent(testsupport::KeyEvent(225, true)); // left Shift
    plat::Msg msg{};
    while (plat::PeekMessage(&msg)) { }
    ASSERT_NE(plat::GetKeyState(plat::VK_SHIFT) & 0x8000, 0);
    g_KeyDown = 1;
    for (int i = 0; i < 5; ++i)
        Frame(300.0f, false);
    EXPECT_EQ(m_cue.keyboardStroke, 0);
    EXPECT_EQ(m_cue.pull, 0);
    plat::InjectHostEvent(testsupport::KeyEvent(225, false));
    while (plat::PeekMessage(&msg)) { }
}

TEST_F(CueStroke, RightClickThreeUnitsFromTheBall_PutsTheAimAtSix)
{
    const Vec3 p = g_Balls[kCueBall].m_position;
    const Vec2 onScreen = m_camera.Project(Add3(p, Vec3{3.0f, 0.0f, 0.0f}));
    g_MousePos = {onScreen.x, onScreen.y};
    StrikeCueBall(&m_cue);
    EXPECT_NEAR(Distance(m_cue.aimPoint, p), 6.0f, 1e-3f);
    EXPECT_NEAR(m_cue.aimPoint.y, p.y, 0.05f);
}

TEST_F(CueStroke, RightClickOverAControlOrWhileBallsRoll_DoesNotAim)
{
    const Vec3 before = m_cue.aimPoint;
    const Vec2 onScreen = m_camera.Project(g_Balls[5].m_position);
    g_MousePos = {onScreen.x, onScreen.y};
    SetHover(0x10);
    StrikeCueBall(&m_cue);
    EXPECT_EQ(m_cue.aimPoint.x, before.x);
    SetHover(0);
    SetAnyBallMovingForTest(true);
    StrikeCueBall(&m_cue);
    ClearAnyBallMovingForTest();
    EXPECT_EQ(m_cue.aimPoint.x, before.x);
    SetComputerPlayer0(true);
    StrikeCueBall(&m_cue);
    SetComputerPlayer0(false);
    EXPECT_EQ(m_cue.aimPoint.x, before.x) << "a computer player's aim stays its own";
}

TEST_F(CueStroke, LoadBitmap_TheGamesCuePictureAndFreeBitmap)
{
    CueStick cue;
    cue.LoadBitmap();
    ASSERT_NE(cue.bitmap, nullptr);
    EXPECT_NE(TexturePixels(*cue.bitmap, 32, 512, 24), nullptr);
    cue.FreeBitmap();
    EXPECT_EQ(cue.bitmap, nullptr);
    cue.FreeBitmap();
}

// The lit cue reads its picture up to rows 512 and 513 at the tip: every
// read is held inside the picture as loaded (an exact 32 x 512 block here,
// so a read past it would be caught), whatever its size.
TEST_F(CueStroke, LitCue_ReadsNoTexelOutsideThePicture)
{
    for (std::uint32_t size : {512u, 8u}) {
        const std::uint32_t width = size == 512u ? 32u : size;
        BallTexture picture;
        picture.m_width = width;
        picture.m_height = size;
        picture.m_bitCount = 24;
        picture.m_bytesPerPixel = 3;
        picture.m_data.assign(static_cast<std::size_t>(width) * size * 3, 150);
        picture.m_data.shrink_to_fit();
        BallTexture* loaded = m_cue.bitmap;
        m_cue.bitmap = &picture;
        g_CueSprite.m_valid = 0;
        Frame(300.0f, false);
        EXPECT_EQ(g_CueSprite.m_valid, 1) << size;
        m_cue.bitmap = loaded;
    }
    BallTexture* loaded = m_cue.bitmap;
    m_cue.bitmap = nullptr;
    g_CueSprite.m_valid = 0;
    Frame(300.0f, false);
    EXPECT_EQ(g_CueSprite.m_valid, 0) << "no pixels, no lit cue";
    m_cue.bitmap = loaded;
}

// The lit cue's outline is scanned the same way round whichever way the
// cue points on the screen.
TEST_F(CueStroke, LitCue_IsBuiltWhicheverWayItPoints)
{
    const Vec3 p = g_Balls[kCueBall].m_position;
    for (int i = 0; i < 8; ++i) {
        const float angle = 0.785398f * static_cast<float>(i) + 0.1f;
        m_cue.aimPoint = {p.x + 10.0f * std::cos(angle), p.y + 10.0f * std::sin(angle), 1.0f};
        m_cue.state = kStrokeIdle;
        Frame(300.0f, false);
        Frame(300.0f, false);
        const Vec2 tip = m_camera.Project(m_cue.tipPos);
        if (tip.x < 0.0f || tip.y < 0.0f)
            continue;
        EXPECT_EQ(g_CueSprite.m_valid, 1) << i;
        EXPECT_GT(m_cue.pictureBox[2], m_cue.pictureBox[0]) << i;
    }
}

TEST_F(CueStroke, BothRenderers_BuildThePictureOnlyWhenTheBoxChanges)
{
    for (std::uint8_t quills : {0, 1}) {
        g_Prefs.UseQuillsCode = quills;
        g_CueSprite.m_valid = 0;
        Frame(300.0f, false);
        ASSERT_EQ(g_CueSprite.m_valid, 1) << int(quills);
        EXPECT_EQ(m_cue.state, kStrokeCueBuilt);
    }
    g_Prefs.UseQuillsCode = 0;
    Frame(300.0f, false);
    const std::uint8_t* picture = g_CueSprite.m_data;
    m_cue.state = kStrokeIdle;
    Frame(300.0f, false);
    EXPECT_EQ(g_CueSprite.m_data, picture) << "same box, same picture";
}

// The shot itself, from every source alike.
class Shoot : public testing::Test, public testsupport::ConfigDirFixture {
protected:
    void SetUp() override
    {
        ResetMatch();
        m_sound.m_switches = kSoundEffects;
        g_SoundManager = &m_sound;
        m_recording.Reset();
        m_saved = g_Balls[kCueBall];
        g_Balls[kCueBall].m_colour = kBallWhite;
    }
    void TearDown() override
    {
        g_SoundManager = nullptr;
        g_Balls[kCueBall] = m_saved;
        ResetMatch();
    }
    int LastSound() const { return m_recording.Plays().empty() ? 0 : m_recording.Plays().back().handle; }

    SoundManager m_sound;
    testsupport::ScopedRecordingSound m_recording;
    CueStick m_cue;
    BallState m_saved{};
};

TEST_F(Shoot, TipOffsets_SpinHopAndMiscue)
{
    BallState& b = g_Balls[kCueBall];
    const Vec3 s{0.6f, 0.8f, 0.0f};

    ShootCueBall(&m_cue, &b, s, 0.0f, 0.0f);
    EXPECT_EQ(b.m_velocity.x, s.x);
    EXPECT_EQ(b.m_velocity.y, s.y);
    EXPECT_EQ(b.m_velocity.z, 0.0f);
    EXPECT_EQ(LengthSq3(b.m_spin), 0.0f);
    EXPECT_EQ(m_cue.state, kStrokeShot);
    EXPECT_EQ(m_cue.shotPending, 1);

    // k = 0.925 lies past 0.75: g = 3 (1 - k) = 0.225.
    ShootCueBall(&m_cue, &b, s, 0.5f, 0.5f);
    EXPECT_NEAR(std::sqrt(LengthSq3(b.m_spin)), 4.0f * 0.225f * 1.0f, 1e-5f);
    EXPECT_NEAR(b.m_velocity.x, s.x * std::sqrt(0.075f), 1e-5f);
    EXPECT_NEAR(b.m_velocity.z, -0.4f * 0.925f * 0.5f, 1e-5f);
    EXPECT_EQ(b.m_colour.blue, kBallWhite.blue);

    // k = 1.1285: a miscue, all of the stroke lost and the ball blue.
    ShootCueBall(&m_cue, &b, s, 0.6f, 0.5f);
    EXPECT_EQ(b.m_velocity.x, 0.0f);
    EXPECT_EQ(b.m_velocity.y, 0.0f);
    const RgbColour& blue = PaletteColour(2);
    EXPECT_EQ(blue.blue, 250);
    EXPECT_EQ(blue.red, 0);
    EXPECT_EQ(b.m_colour.red, blue.red);
    EXPECT_EQ(b.m_colour.green, blue.green);
    EXPECT_EQ(b.m_colour.blue, blue.blue);
}

TEST_F(Shoot, AReplayedShot_IsNotJudgedAgain)
{
    m_cue.keyboardStroke = 1;
    g_Match.m_replayRunning = 1;
    ShootCueBall(&m_cue, &g_Balls[kCueBall], {1.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
    EXPECT_EQ(m_cue.shotPending, 0);
    EXPECT_EQ(m_cue.keyboardStroke, 0);
    EXPECT_EQ(m_cue.state, kStrokeShot);
}

// A stroke (x, y) whose squared length is exactly the target in single
// precision, as LengthSq3 works it out; (0, -1) when none is found nearby.
Vec3 ExactStroke(float target)
{
    for (int i = 0; i < 400; ++i) {
        const float x = 0.25f + static_cast<float>(i) / 1024.0f;
        float y = std::sqrt(target - x * x);
        for (int j = 0; j < 4; ++j)
            y = std::nextafter(y, 0.0f);
        for (int j = 0; j < 9; ++j, y = std::nextafter(y, 10.0f)) {
            if (LengthSq3({x, y, 0.0f}) == target)
                return {x, y, 0.0f};
        }
    }
    return {0.0f, -1.0f, 0.0f};
}

TEST_F(Shoot, HitSound_BySquaredSpeed)
{
    struct Case {
        float v2;
        int sound;
    };
    const Case cases[] = {{3.5f, 3008}, {3.0f, 3009}, {1.0f, 3009}, {0.4f, 3010}, {0.1f, 3010}};
    for (const Case& c : cases) {
        const Vec3 stroke = ExactStroke(c.v2);
        ASSERT_GE(stroke.y, 0.0f) << c.v2;
        ShootCueBall(&m_cue, &g_Balls[kCueBall], stroke, 0.0f, 0.0f);
        ASSERT_EQ(LengthSq3(g_Balls[kCueBall].m_velocity), c.v2);
        EXPECT_EQ(LastSound(), c.sound) << c.v2;
    }
}

} // namespace
