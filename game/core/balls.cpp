#include "game/core/balls.h"

#include "game/core/prefs.h"
#include "game/core/startup.h"
#include "game/core/util.h"
#include "game/core/vecmath.h"
#include "game/netplay/netplay.h"
#include "platform/time.h"

#include <cstdio>
#include <cstring>

char g_PlayerNames[kPlayerCount][kPlayerNameSize] = {};
float g_BayerDiv24[kBayerSize] = {};
float g_BayerDiv128[kBayerSize] = {};

namespace {

// The ordered-dither matrix, times 16.
constexpr float kBayerMatrix[kBayerSize]
    = {0, 192, 48, 240, 128, 64, 176, 112, 32, 224, 16, 208, 160, 96, 144, 80};
constexpr float kOneTwentyFourth = 0.041666668f;
constexpr float kOneHundredTwentyEighth = 0.0078125f;

} // namespace

void InitGameGlobals()
{
    TraceStartup("InitGameGlobals");
    g_RandomSeed = plat::timeGetTime();

    for (int n = 1; n <= kPlayerCount; ++n) {
        char key[kPlayerNameSize];
        std::snprintf(key, sizeof key, "Player %d", n);
        const char* name = ReadPrefString(key, key);
        char* slot = g_PlayerNames[n - 1];
        std::snprintf(slot, kPlayerNameSize, "%s", name ? name : key);
    }

    for (int i = 0; i < kBayerSize; ++i) {
        g_BayerDiv24[i] = kBayerMatrix[i] * kOneTwentyFourth;
        g_BayerDiv128[i] = kBayerMatrix[i] * kOneHundredTwentyEighth;
    }
    InitVecMathTables();

    // Still to come with their owners: the play screen's name plates, the
    // shadow directions, the balls' default looks, the camera and the two
    // game fonts.
    g_NetworkMode = 0;
}
