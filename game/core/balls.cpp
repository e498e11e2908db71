#include "game/core/balls.h"

#include "game/core/catalogue.h"
#include "game/core/frontend.h"
#include "game/core/history.h"
#include "game/core/match.h"
#include "game/core/netstate.h"
#include "game/core/poolmatch.h"
#include "game/core/prefs.h"
#include "game/core/soundmgr.h"
#include "game/core/startup.h"
#include "game/core/util.h"
#include "platform/time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

BallState g_Balls[kBallCount] = {};
Vec3 g_RackPositions[kBallCount] = {};

RgbColour g_BallColours[kBallCount] = {
    {50, 50, 50},
    {250, 250, 0},
    {0, 0, 255},
    {255, 10, 25},
    {74, 0, 106},
    {255, 128, 0},
    {2, 123, 27},
    {128, 0, 0},
    {21, 21, 21},
    {220, 220, 0},
    {0, 0, 255},
    {255, 10, 25},
    {74, 0, 106},
    {255, 128, 0},
    {2, 123, 27},
    {128, 0, 0},
};

char g_PlayerNames[kPlayerCount][kPlayerNameSize] = {};
float g_BayerDiv24[kBayerSize] = {};
float g_BayerDiv128[kBayerSize] = {};

namespace {

// The ordered-dither matrix, times 16.
constexpr float kBayerMatrix[kBayerSize]
    = {0, 192, 48, 240, 128, 64, 176, 112, 32, 224, 16, 208, 160, 96, 144, 80};
constexpr float kOneTwentyFourth = 0.041666668f;
constexpr float kOneHundredTwentyEighth = 0.0078125f;

// A fresh rack drifts by up to this many units per frame times 512, so the
// physics, not the rack, decides when the balls are still.
constexpr float kRackDrift = 0.0000066666666f;
constexpr std::uint32_t kDriftMask = 1023u;
constexpr std::int32_t kDriftCentre = 512;

// Single-precision 2 pi, and table entries per radian (1000 / 2 pi).
constexpr float kTwoPi = 6.2831855f;
constexpr float kSinEntriesPerRadian = 159.15494f;

int s_rackBallCountForTest = -1;

// The clack of a new rack.
constexpr std::int32_t kRackSound = 3020;

int ClampBallCount(int count)
{
    return std::clamp(count, 0, kBallCount);
}

float DriftComponent()
{
    const std::int32_t step = static_cast<std::int32_t>(Random() & kDriftMask) - kDriftCentre;
    return static_cast<float>(step) * kRackDrift;
}

void SetDefaultLooks(int i)
{
    BallState& ball = g_Balls[i];
    ball.m_texture = i;
    ball.m_colour = g_BallColours[i];
    ball.m_whiteColour = kBallWhite;
    ball.m_flashTimer = 0.0f;
    ball.m_glowOn = 0;
}

} // namespace

int RackBallCount()
{
    if (s_rackBallCountForTest >= 0)
        return s_rackBallCountForTest;
    return g_CurrentGame ? ClampBallCount(g_CurrentGame->NumBalls) : kBallCount;
}

void SetRackBallCountForTest(int count)
{
    s_rackBallCountForTest = count < 0 ? -1 : ClampBallCount(count);
}

void ResetBall(int i)
{
    if (i < 0 || i >= kBallCount)
        return;
    BallState& ball = g_Balls[i];
    ball.m_spin = g_ZeroVector;
    ball.m_orientation = g_Identity3;
    ball.m_position = g_RackPositions[i];
    // Two draws in this order: peers share the generator and must agree.
    ball.m_velocity.x = DriftComponent();
    ball.m_velocity.y = DriftComponent();
    ball.m_velocity.z = 0.0f;
    ball.m_glowOn = 0;
    ball.m_colourIndex = 0;
    ball.m_driveFlag = 0;
    ball.m_droppedOut = 0;
    ball.m_pocket = 0;
    ball.m_number = i;
    ball.m_redraw = 0;
}

void ResetBallTable()
{
    for (int i = 0; i < kBallCount; ++i) {
        g_Balls[i] = BallState{};
        SetDefaultLooks(i);
    }
}

void NewRack()
{
    FrontEnd& fe = g_FrontEnd;
    fe.ClearEffects();
    if (g_ShotHistory)
        g_ShotHistory->Clear(false);

    for (BallState& ball : g_Balls)
        ball.m_onTable = 0;

    BallState& cue = g_Balls[kCueBall];
    cue.m_whiteColour = kBallWhite;
    cue.m_colour = kBallWhite;
    cue.m_kind = kBallKindCue;

    const int count = RackBallCount();
    for (int i = 0; i < count; ++i) {
        BallState& ball = g_Balls[i];
        ball.m_onTable = 1;
        if (i >= 1) {
            ball.m_kind = i < 9 ? kBallKindSolid : kBallKindStriped;
            ball.m_colour = g_BallColours[i];
            ball.m_whiteColour = kBallWhite;
        }
        ResetBall(i);
    }

    if (g_NetworkMode && g_Match.m_playerCount > 0) {
        g_Match.m_breakingPlayer %= g_Match.m_playerCount;
        g_Match.m_currentPlayer %= g_Match.m_playerCount;
    }
    if (g_Match.m_rackBalls)
        g_Match.m_rackBalls();

    fe.SetCueAimPoint(g_RackPositions[1]);

    fe.InvalidateCuePicture();
    fe.InvalidateBallSprites();
    if (!fe.IsAutoView()) {
        fe.SelectViewForCueBall(kViewLastPreset);
    } else {
        // On a preset the background stays: only the balls are drawn anew,
        // over it, and the frame's own present shows the whole screen, so
        // no frame shows the table without its balls.
        fe.CopyTableBufferToBackBuffer();
        fe.InvalidateScreen();
        fe.RenderBalls();
    }

    fe.ClearBallTray();
    fe.ResetCueStroke();
    fe.RefreshShotGuide();

    if (g_NetworkMode && g_NetIsHost)
        fe.SyncRack();

    fe.ResetForRack();
    fe.StartSignature();
    if (g_SoundManager)
        g_SoundManager->PlaySfx(kRackSound, -1);
}

void InitGameGlobals()
{
    TraceStartup("InitGameGlobals");
    g_RandomSeed = plat::timeGetTime();

    for (int n = 1; n <= kPlayerCount; ++n) {
        char key[kPlayerNameSize];
        std::snprintf(key, sizeof key, "Player %d", n);
        const char* name = ReadPrefString(key, key);
        // A longer stored name is cut to its slot, never spilled into the
        // next one.
        std::snprintf(g_PlayerNames[n - 1], kPlayerNameSize, "%s", name ? name : key);
    }
    g_FrontEnd.ClearNamePlates();

    for (int i = 0; i < kBayerSize; ++i) {
        g_BayerDiv24[i] = kBayerMatrix[i] * kOneTwentyFourth;
        g_BayerDiv128[i] = kBayerMatrix[i] * kOneHundredTwentyEighth;
    }
    InitVecMathTables();
    g_FrontEnd.InitShadowDirections();

    // Looks only: the balls may already stand on a table.
    for (int i = 0; i < kBallCount; ++i)
        SetDefaultLooks(i);

    // The camera and the game fonts belong to the table view, which makes
    // them right after this.
    g_NetworkMode = 0;
}

float FastSin(float angle)
{
    // fmod of two floats is exact, so this matches the double-precision
    // remainder the tables were made with.
    float a = std::fmod(angle, kTwoPi);
    if (a < 0.0f)
        a = a + kTwoPi;
    const std::int32_t k = FloatToInt(a * kSinEntriesPerRadian);
    // k is 0..1000 for a finite angle; a non-finite one must not index
    // outside the table.
    std::int32_t index = k % kSinTableSize;
    if (index < 0)
        index += kSinTableSize;
    return g_SinTable[index];
}
