/*
 * Checks how balls are reset and racked, how the sine table is read, and what start-up puts in the
 * game's globals. The code under test works on globals such as g_Balls, g_RackPositions and
 * g_RandomSeed, so the fixtures plant known values there first and put shared state back in their
 * destructors. Tests usually spoil the fields they care about, make one call and compare, which
 * shows both what was written and what was left alone. Pointers to a test's own objects have to be
 * cleared before another test runs.
 */
#include "game/core/balls.h"

#include "game/app/app.h"
#include "game/core/catalogue.h"
#include "game/core/match.h"

#include "game/core/prefs.h"
#include "game/core/soundmgr.h"
#include "game/core/util.h"
#include "game/core/vecmath.h"
#include "game/play/cue.h"
#include "game/play/gamescreen.h"
#include "game/view/ballpass.h"
#include "game/view/camera.h"
#include "game/view/shadows.h"
#include "game/view/sprite.h"
#include "game/view/tableobjects.h"
#include "platform/path.h"
#include "platform/settings.h"
#include "rigkit/profile.h"
#include "rigkit/sound.h"
#include "tests/support/recording_query.h"
#include "tests/support/recording_sound.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Just above 512 * 0.0000066666666 = 0.0034133. A drift step is a random value less 512, as 6
// gives -506 in the peer test, so the lowest value gives the largest drift.
constexpr float kDriftLimit = 0.0034134f;

// Every rack place distinct, so a ball on the wrong place shows.
void PlantRackPlaces()
{
    // x alone tells the places apart, while y repeats after five balls: ball 1 stands at (-8, 1)
    // and ball 6 at (2, 1).
    for (int i = 0; i < kBallCount; ++i)
        g_RackPositions[i] = {static_cast<float>(i) * 2.0f - 10.0f, static_cast<float>(i % 5), 1.0f};
}

class RackTest : public testing::Test {
protected:
    RackTest()
    {
        InitVecMathTables();
        PlantRackPlaces();
        // A fixed seed gives the same drift at each run, whichever tests ran before.
        g_RandomSeed = 12345u;
    }
    ~RackTest() override
    {
        SetRackBallCountForTest(kBallCount);
        // A test may have pointed this at a CueStick on its own stack, which is already gone when
        // the destructor runs.
        g_CueStick = nullptr;
        g_ShotGuideDirty = 0;
    }
};

TEST_F(RackTest, ResetBall_StillButForDriftOnItsPlace)
{
    // The fields start with values a reset ball does not have, so one that ResetBall skips fails
    // its check below. The number is 9 for the same reason: the reset must bring back the index,
    // 5.
    BallState& ball = g_Balls[5];
    ball.m_spin = {0.3f, -0.2f, 0.1f};
    ball.m_orientation = {{0, 1, 0, 1, 0, 0, 0, 0, 1}};
    ball.m_velocity = {4.0f, 4.0f, 4.0f};
    ball.m_glowOn = ball.m_droppedOut = ball.m_redraw = 1;
    ball.m_colourIndex = 3;
    ball.m_driveFlag = 1;
    ball.m_pocket = 2;
    ball.m_number = 9;
    ball.m_onTable = 0;
    ball.m_kind = kBallKindGlow;
    ball.m_texture = 11;
    ball.m_colour = {1, 2, 3};

    ResetBall(5);

    EXPECT_EQ(ball.m_spin.x, 0.0f);
    EXPECT_EQ(ball.m_spin.y, 0.0f);
    EXPECT_EQ(ball.m_spin.z, 0.0f);
    EXPECT_EQ(0, std::memcmp(&ball.m_orientation, &g_Identity3, sizeof(Mat3)));
    EXPECT_EQ(ball.m_position.x, g_RackPositions[5].x);
    EXPECT_EQ(ball.m_position.y, g_RackPositions[5].y);
    // Height gets no drift, so z is compared exactly, while x and y only have to stay under the
    // limit.
    EXPECT_EQ(ball.m_velocity.z, 0.0f);
    EXPECT_LT(std::fabs(ball.m_velocity.x), kDriftLimit);
    EXPECT_LT(std::fabs(ball.m_velocity.y), kDriftLimit);
    EXPECT_EQ(ball.m_glowOn, 0);
    EXPECT_EQ(ball.m_droppedOut, 0);
    EXPECT_EQ(ball.m_redraw, 0);
    EXPECT_EQ(ball.m_colourIndex, 0);
    EXPECT_EQ(ball.m_driveFlag, 0);
    EXPECT_EQ(ball.m_pocket, 0);
    EXPECT_EQ(ball.m_number, 5);
    // What the rules or the looks set stays.
    EXPECT_EQ(ball.m_onTable, 0);
    EXPECT_EQ(ball.m_kind, kBallKindGlow);
    EXPECT_EQ(ball.m_texture, 11);
    EXPECT_EQ(ball.m_colour.blue, 3);
}

TEST_F(RackTest, ResetBall_DriftIsTheSameOnEveryPeer)
{
    // From seed 1 the generator gives 6 and 31: steps -506 and -481.
    g_RandomSeed = 1u;
    ResetBall(0);
    EXPECT_EQ(g_Balls[0].m_velocity.x, -506.0f * 0.0000066666666f);
    EXPECT_EQ(g_Balls[0].m_velocity.y, -481.0f * 0.0000066666666f);
    // The seed is left at the second value drawn, so a ball takes two draws, x before y. Another
    // draw, or the other order, would make peers that share a seed disagree.
    EXPECT_EQ(g_RandomSeed, 31u);
}

TEST_F(RackTest, ResetBall_IndexOutsideTable_Ignored)
{
    // An unchanged seed proves that a refused index draws nothing; a stray draw would shift the
    // drift of the balls reset after it.
    const std::uint32_t seed = g_RandomSeed;
    ResetBall(-1);
    ResetBall(kBallCount);
    EXPECT_EQ(g_RandomSeed, seed);
}

TEST_F(RackTest, NewRack_FullGame_EveryBallOnItsPlaceInOrder)
{
    CueStick cue;
    g_CueStick = &cue;
    // Starting in the middle of a stroke makes the return to kStrokeIdle visible.
    cue.state = kStrokeShot;
    g_Balls[0].m_colour = {0, 0, 250}; // a miscue turned it blue

    NewRack();

    for (int i = 0; i < kBallCount; ++i) {
        SCOPED_TRACE(i);
        const BallState& ball = g_Balls[i];
        EXPECT_EQ(ball.m_onTable, 1);
        EXPECT_EQ(ball.m_number, i);
        EXPECT_EQ(ball.m_position.x, g_RackPositions[i].x);
        EXPECT_EQ(ball.m_position.y, g_RackPositions[i].y);
        EXPECT_EQ(ball.m_whiteColour.red, kBallWhite.red);
        // Ball 0 is the cue ball, 1 to 8 are solid and those from 9 up are striped.
        const std::int32_t kind = i == 0 ? kBallKindCue : (i < 9 ? kBallKindSolid : kBallKindStriped);
        EXPECT_EQ(ball.m_kind, kind);
        // The cue ball does not take its entry in g_BallColours, which is a grey, but turns white
        // at the rack.
        const RgbColour colour = i == 0 ? kBallWhite : g_BallColours[i];
        EXPECT_EQ(ball.m_colour.red, colour.red);
        EXPECT_EQ(ball.m_colour.green, colour.green);
        EXPECT_EQ(ball.m_colour.blue, colour.blue);
    }
    // The cue aims at the foot spot, ready for a fresh stroke.
    EXPECT_EQ(cue.aimPoint.x, g_RackPositions[1].x);
    EXPECT_EQ(cue.aimPoint.y, g_RackPositions[1].y);
    EXPECT_EQ(cue.state, kStrokeIdle);
    EXPECT_EQ(g_ShotGuideDirty, 1);
}

// The table view after a rack: every cached picture out of date; a free
// camera goes to the last preset, a camera on a preset keeps its
// background; either way the balls are drawn once over it. The rack clacks.
class NewRackView : public RackTest, public testsupport::ConfigDirFixture {
protected:
    NewRackView()
    {
        g_SoundManager = &m_sound;
        m_sound.m_switches = kSoundEffects;
        m_camera.m_presetCount = 6;
        // Index 5 is the last of the six presets; its height of 126 shows later that the camera
        // really moved there and did not just change its number.
        m_camera.m_presetEye[5] = {0.0f, -26.0f, 126.0f};
        g_Camera = &m_camera;
        m_recording.Reset();
        // The pictures start valid, so the test can see the rack mark them out of date.
        g_CueSprite.m_valid = 1;
        for (int i = 0; i < kBallCount; ++i)
            g_BallSprites[i].m_valid = g_ShadowSprites[i].m_valid = 1;
    }
    ~NewRackView() override
    {
        // The manager and the camera are members and end right after this body, so the globals
        // must let go of them here.
        g_SoundManager = nullptr;
        g_Camera = nullptr;
        g_AutoView = 1;
    }

    SoundManager m_sound;
    // After the manager: it answers first, and goes before the manager ends.
    testsupport::ScopedRecordingSound m_recording;
    Camera m_camera;
    testsupport::ScopedBallsDrawnCount m_ballsDrawn;
};

TEST_F(NewRackView, FreeCamera_GoesToTheLastPreset)
{
    g_AutoView = 0;
    NewRack();
    EXPECT_EQ(m_camera.m_currentPreset, 5u);
    EXPECT_EQ(g_AutoView, 1);
    EXPECT_EQ(m_camera.m_eye.z, 126.0f);
    EXPECT_EQ(m_ballsDrawn.Count(), 1);
    EXPECT_EQ(g_CueSprite.m_valid, 0);
    for (int i = 0; i < kBallCount; ++i)
        EXPECT_EQ(g_BallSprites[i].m_valid + g_ShadowSprites[i].m_valid, 0) << i;
    // An assertion that stops the test, because the next lines index the first play.
    ASSERT_EQ(m_recording.Plays().size(), 1u);
    EXPECT_EQ(m_recording.Plays()[0].handle, 3020);
    EXPECT_EQ(m_recording.Plays()[0].volume, -1);
}

TEST_F(NewRackView, OnAPreset_RedrawsTheBallsOnly)
{
    // A preset other than the last, so a jump to 5 would show. g_AutoView is not set here: the
    // destructor above leaves it at 1.
    m_camera.m_currentPreset = 2;
    NewRack();
    EXPECT_EQ(m_camera.m_currentPreset, 2u);
    EXPECT_EQ(m_ballsDrawn.Count(), 1);
    EXPECT_EQ(g_BallSprites[3].m_valid, 0);
}

TEST_F(RackTest, NewRack_FewerBalls_OthersStayOffWhereTheyWere)
{
    // Balls 10 and up must lose only their place on the table, so they all begin on it, at a
    // position and with a kind that a rack would not give them.
    for (BallState& ball : g_Balls) {
        ball.m_onTable = 1;
        ball.m_position = {50.0f, 60.0f, -30.0f};
        ball.m_kind = kBallKindColourChange;
    }
    SetRackBallCountForTest(10);

    NewRack();

    for (int i = 0; i < kBallCount; ++i) {
        SCOPED_TRACE(i);
        const BallState& ball = g_Balls[i];
        if (i < 10) {
            EXPECT_EQ(ball.m_onTable, 1);
            EXPECT_EQ(ball.m_position.x, g_RackPositions[i].x);
        } else {
            EXPECT_EQ(ball.m_onTable, 0);
            EXPECT_EQ(ball.m_position.x, 50.0f);
            EXPECT_EQ(ball.m_position.z, -30.0f);
            EXPECT_EQ(ball.m_kind, kBallKindColourChange);
        }
    }
}

TEST_F(RackTest, RackBallCount_TheGamesOwnKeptWithinTheTable)
{
    GameConfig game;
    g_CurrentGame = &game;
    // A count of -1 lifts the override, so RackBallCount follows the current game's NumBalls.
    SetRackBallCountForTest(-1);
    // 10 is taken as it is, 40 comes down to kBallCount and -3 goes up to 0.
    for (const auto& [numBalls, racked] : {std::pair{10, 10}, {40, kBallCount}, {-3, 0}}) {
        game.NumBalls = numBalls;
        EXPECT_EQ(RackBallCount(), racked) << numBalls;
    }
    // Besides being the case without a match, this drops the pointer to the local game before it
    // goes out of scope.
    g_CurrentGame = nullptr;
    EXPECT_EQ(RackBallCount(), kBallCount) << "outside a match";
    // The override is held to the table's size just as the game's own number is.
    SetRackBallCountForTest(40);
    EXPECT_EQ(RackBallCount(), kBallCount);
}

// The entry is the index expected in g_SinTable, where a full turn is 1000 steps.
struct SinCase {
    const char* name;
    float angle;
    int entry;
};

class FastSinTest : public testing::TestWithParam<SinCase> {
protected:
    FastSinTest() { InitVecMathTables(); }
};

TEST_P(FastSinTest, ReadsTheRoundedEntry)
{
    // Exact equality holds because the result is a table entry itself, with nothing interpolated
    // between neighbours.
    EXPECT_EQ(FastSin(GetParam().angle), g_SinTable[GetParam().entry]);
}

// A quarter turn is entry 250, and minus a quarter is -250 + 1000 = 750. An angle 0.0001 below a
// full turn comes to about 999.98, rounds to 1000 and must wrap to 0, not read past the last
// entry.
INSTANTIATE_TEST_SUITE_P(FastSin, FastSinTest,
    testing::Values(SinCase{"Zero", 0.0f, 0}, SinCase{"QuarterTurn", 1.5707964f, 250},
        SinCase{"MinusQuarterTurn", -1.5707964f, 750},
        SinCase{"JustBelowFullTurn_WrapsToZero", 6.2831855f - 0.0001f, 0},
        SinCase{"TinyNegative_WrapsToZero", -0.0001f, 0},
        SinCase{"ManyTurns", 10.0f * 6.2831855f + 1.5707964f, 250}),
    [](const testing::TestParamInfo<SinCase>& info) { return std::string(info.param.name); });

// The cases above compare FastSin only with the table; this one checks a value in the table
// against the true sine.
TEST(FastSinTable, MinusQuarterTurn_IsMinusOne)
{
    InitVecMathTables();
    EXPECT_NEAR(FastSin(-1.5707964f), -1.0f, 1e-6f);
}

TEST(FastSinTable, NotFiniteAngle_StaysInsideTheTable)
{
    InitVecMathTables();
    for (const float angle : {std::nanf(""), INFINITY, -INFINITY}) {
        const float s = FastSin(angle);
        // Both comparisons are false for a NaN, so a NaN result fails as well. C++ leaves the
        // conversion of such angles to an integer undefined, so they cannot simply be turned into
        // an index.
        EXPECT_TRUE(s >= -1.0f && s <= 1.0f) << angle;
    }
}

// The preferences come from an INI beside a private program folder.
class BallGlobalsTest : public testing::Test {
protected:
    BallGlobalsTest()
    {
        // The program folder is set and old settings are dropped before a test loads anything, so
        // values left by an earlier test cannot answer for this one's INI.
        plat::SetProgramHostDir(m_program.Path());
        plat::ResetSettingsStore();
        RKIniForget();
    }
    ~BallGlobalsTest() override
    {
        // Saving comes first, while the program folder is still the private one.
        if (HavePrefsStore())
            Prefs{}.Save();
        plat::SetProgramHostDir("");
        RKIniForget();
        plat::ResetSettingsStore();
        FreeCamera();
    }
    void LoadPrefs(const std::string& ini)
    {
        m_program.Write("Clackton.ini", ini);
        Prefs{}.Load();
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(HavePrefsStore());
    }

    testsupport::ConfigDirFixture m_config;
    testsupport::TempDir m_program;
};

TEST_F(BallGlobalsTest, InitGameGlobals_LongNameCutAt19_NextNameIntact)
{
    // The 26 letters must stop at S, the 19th, while the third name has exactly 19 characters and
    // must come through whole.
    LoadPrefs("[Clackton]\r\nPlayer 1=ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\nPlayer 2=Bo\r\n"
              "Player 3=Exactly19Characters\r\n");
    InitGameGlobals();
    EXPECT_STREQ(g_PlayerNames[0], "ABCDEFGHIJKLMNOPQRS");
    EXPECT_STREQ(g_PlayerNames[1], "Bo");
    EXPECT_STREQ(g_PlayerNames[2], "Exactly19Characters");
    EXPECT_STREQ(g_PlayerNames[3], "Player 4") << "an unset name is its own key";
}

TEST_F(BallGlobalsTest, InitGameGlobals_DefaultLooksAndServices)
{
    for (BallState& ball : g_Balls) {
        ball.m_texture = 99;
        ball.m_flashTimer = 7.0f;
        ball.m_glowOn = 1;
    }
    // This is no real Sprite, so the start-up calls may overwrite the pointer but must not use or
    // release what it points to.
    g_NamePlates[2] = reinterpret_cast<Sprite*>(&m_program); // any non-null
    // No cosine or sine can be 9, so a direction left unset shows.
    for (int k = 0; k < kShadowDirections; ++k)
        g_ShadowDirCos[k] = g_ShadowDirNegSin[k] = 9.0f;

    InitGameGlobals();
    InitTableView();

    for (int i = 0; i < kBallCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_Balls[i].m_texture, i);
        EXPECT_EQ(g_Balls[i].m_colour.green, g_BallColours[i].green);
        EXPECT_EQ(g_Balls[i].m_whiteColour.blue, kBallWhite.blue);
        EXPECT_EQ(g_Balls[i].m_flashTimer, 0.0f);
        EXPECT_EQ(g_Balls[i].m_glowOn, 0);
    }
    // Until the first rack the cue ball keeps the table's grey.
    EXPECT_EQ(g_Balls[0].m_colour.red, 50);
    EXPECT_EQ(g_NamePlates[2], nullptr);
    // Six outline directions 60 degrees apart, the first along the x axis.
    EXPECT_EQ(g_ShadowDirCos[0], 1.0f);
    EXPECT_EQ(g_ShadowDirNegSin[0], 0.0f);
    // The sine is negated, so the first entry is minus zero. The comparison above takes 0.0 and
    // -0.0 as equal; only the sign bit tells them apart.
    EXPECT_TRUE(std::signbit(g_ShadowDirNegSin[0]));
    for (int k = 0; k < kShadowDirections; ++k) {
        SCOPED_TRACE(k);
        const float a = static_cast<float>(k) * 1.0471976f;
        EXPECT_FLOAT_EQ(g_ShadowDirCos[k], std::cos(a));
        EXPECT_FLOAT_EQ(g_ShadowDirNegSin[k], -std::sin(a));
    }
    // Fixed values that do not rest on the loop's formula: the cosine of 120 degrees and the
    // negated sine of 60.
    EXPECT_NEAR(g_ShadowDirCos[2], -0.5f, 1e-6f);
    EXPECT_NEAR(g_ShadowDirNegSin[1], -0.8660254f, 1e-6f);
    EXPECT_NE(g_Camera, nullptr);
    // The expected values multiply by the rounded reciprocals of 24 and 128, giving 10 and 0.625,
    // and are compared exactly.
    EXPECT_EQ(g_BayerDiv24[3], 240.0f * 0.041666668f);
    EXPECT_EQ(g_BayerDiv128[15], 80.0f * 0.0078125f);
}

} // namespace
