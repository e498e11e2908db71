/*
 * Sets up an eight-ball table for tests: mounts the game's volume, fills the game's global tables,
 * can start a two-player match on them, and steps the physics until the balls rest.
 * LoadEightBallTable comes first and StartEightBallMatch builds on it; EndEightBallMatch and
 * UnloadEightBallTable take them down in the reverse order. The state lives in globals such as
 * g_Balls, g_Match and g_LogicClock, so scenes share it and cannot run side by side. BallStateHash
 * folds the balls into one number, so two runs can be compared exactly.
 */
#include "tests/support/table_scene.h"

#include "game/core/balls.h"
#include "game/core/flashes.h"
#include "game/core/geometry.h"
#include "game/core/hostservices.h"
#include "game/core/logicclock.h"
#include "game/core/logicdll.h"
#include "game/core/physics.h"
#include "game/core/poolmatch.h"
#include "game/core/util.h"
#include "game/view/tableobjects.h"
#include "platform/path.h"
#include "rigkit/file.h"
#include "rigkit/random.h"
#include "rigkit/text.h"
#include "rigkit/volume.h"
#include "rigkit/window.h"

#include <bit>
#include <cstring>
#include <filesystem>

namespace testsupport {

namespace {
// Volumes are unmounted by priority, so the two values must differ for EndEightBallMatch to drop
// the data folder while the table's volume stays mounted.
constexpr std::uint32_t kGamePriority = 10;
constexpr std::uint32_t kDataPriority = 17;
RKText* s_rulesTexts = nullptr;
} // namespace

void InstallEightBall(const std::string& gameDir, const std::string& programDir)
{
    namespace fs = std::filesystem;
    for (const char* part : {"volumes/games", "Data/stripesolid", "gamelogic"}) {
        fs::create_directories(fs::path(programDir) / part);
        // With overwrite_existing a second install into the same folder replaces the files; the
        // default options would throw at the first one already there.
        fs::copy(fs::path(gameDir) / part, fs::path(programDir) / part,
            fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    // A program folder of its own starts without view images: a test
    // renders and writes its own, never into the built folder.
    for (const auto& entry : fs::directory_iterator(fs::path(programDir) / "Data/stripesolid")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("qcam", 0) == 0 && entry.path().extension() == ".raw")
            fs::remove(entry.path());
    }
}

bool LoadEightBallTable(const std::string& gameDir)
{
    const std::string dir = plat::ToDosPath(gameDir);
    // A path as long as the buffer is refused too, as it would leave no byte for the terminator.
    if (dir.size() >= sizeof g_RKProgramDir)
        return false;
    std::strncpy(g_RKProgramDir, dir.c_str(), sizeof g_RKProgramDir - 1);
    if (RKMountVolume((dir + "\\volumes\\games\\stripesolid.rkv").c_str(), kGamePriority) != 0)
        return false;
    // Loading a missing picture would end the run.
    if (!RKFileExists("tabletop.bmp", false) || !RKFileExists("rails.bmp", false)
        || !RKFileExists("floor.bmp", false))
        return false;
    LoadTablePictures();
    return LoadTableGeometry({"stripesolid", kBallCount, 0, 0});
}

void UnloadEightBallTable()
{
    // The view's state is built from the table, so it goes before the pictures and geometry it
    // came from.
    ResetTableView();
    FreeTablePictures();
    ClearTableGeometry();
    RKUnmountVolumes(kGamePriority);
}

bool StartEightBallMatch(const std::string& gameDir, std::uint32_t seed)
{
    const std::string dir = plat::ToDosPath(gameDir);
    if (RKMountVolume((dir + "\\Data\\stripesolid").c_str(), kDataPriority) != 0)
        return false;
    s_rulesTexts = RKText::Load(7000, "logic.rkt", 0);
    if (!s_rulesTexts)
        return false;
    std::strcpy(g_PlayerNames[0], "Ann");
    std::strcpy(g_PlayerNames[1], "Ben");
    RackBalls(seed);

    // The record is emptied first, so the player count and host services set below are not wiped
    // again.
    ResetMatch();
    g_Match.m_playerCount = 2;
    FillNextPlayerIndex(g_Match);
    return LoadLogicDll("Stripesolid") && CallConfigureLogic(&g_Match);
}

void EndEightBallMatch()
{
    ClearExplosions();
    ResetMatch();
    if (s_rulesTexts)
        s_rulesTexts->Delete();
    // Cleared so that a second call does not delete the texts twice.
    s_rulesTexts = nullptr;
    RKUnmountVolumes(kDataPriority);
}

void RackBalls(std::uint32_t seed)
{
    // A scene of its own: zeroed balls, whatever looks they had.
    std::memset(g_Balls, 0, sizeof g_Balls);
    ClearLogicClock();
    // The seed is stored before the generator is seeded, and both come before ResetBall, so the
    // same seed gives the same rack.
    g_RandomSeed = seed;
    RKRandomSeed();
    for (int i = 0; i < kBallCount; ++i) {
        g_Balls[i].m_onTable = 1;
        ResetBall(i);
    }
}

void StartBreak()
{
    // The shot runs along x with a slight sideways part: 0.02 against 3.0 is about 0.4 degrees off
    // the axis.
    g_Balls[0].m_velocity = {3.0f, 0.02f, 0.0f};
}

// A frame is stepped before the balls are looked at, so balls already at rest give 1, not 0. With
// a limit of 500, 501 means they never stopped.
int RunUntilRest(int limit)
{
    for (int frame = 1; frame <= limit; ++frame) {
        g_LogicClock.m_pendingFrames = 1;
        StepPhysics();
        if (!AnyBallMoving())
            return frame;
    }
    return limit + 1;
}

std::uint64_t BallStateHash()
{
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint32_t w) {
        for (int i = 0; i < 4; ++i) {
            // Shifting takes the low byte first whatever the host's byte order.
            h ^= (w >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    // The bits are hashed, not the value, so 0.0 and -0.0 count as different.
    auto mixFloat = [&mix](float v) { mix(std::bit_cast<std::uint32_t>(v)); };
    // Fields are mixed one by one, which keeps padding out of the hash; a member not named here
    // does not affect it.
    for (const BallState& b : g_Balls) {
        mix(b.m_onTable);
        mix(b.m_droppedOut);
        mix(static_cast<std::uint32_t>(b.m_pocket));
        for (float v : {b.m_position.x, b.m_position.y, b.m_position.z, b.m_velocity.x, b.m_velocity.y,
                 b.m_velocity.z, b.m_spin.x, b.m_spin.y, b.m_spin.z, b.m_flashTimer})
            mixFloat(v);
        for (float v : b.m_orientation.m)
            mixFloat(v);
    }
    return h;
}

} // namespace testsupport
