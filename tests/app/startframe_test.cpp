// The practice match's start and first drawn frame on a program folder of
// the test's own, read back from the screen as a player sees it: cloth
// inside the bed, wooden rails along the outline, dark pocket holes, the
// floor beyond the rails, and every racked ball. The frame is kept as a picture beside the run
// (and in CLACKTON_RENDER_DUMP when set) for a person to look at.
#include "game/app/gameloop.h"
#include "game/app/match.h"
#include "game/core/catalogue.h"
#include "game/core/prefs.h"
#include "game/core/startup.h"
#include "game/core/vecmath.h"
#include "game/play/gamescreen.h"
#include "game/view/ballpass.h"
#include "game/view/camera.h"
#include "game/view/present.h"
#include "game/view/tableobjects.h"
#include "platform/display.h"
#include "platform/path.h"
#include "platform/window.h"
#include "rigkit/path.h"
#include "rigkit/window.h"
#include "tests/rigkit/window_fixture.h"
#include "tests/support/recording_query.h"
#include "tests/support/table_scene.h"
#include "tests/support/temp_dir.h"
#include "tests/view/table_probes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

PresentRoutine s_present = nullptr;
std::string s_picture;
bool s_seen = false;
tableprobe::Findings s_findings;
bool s_read = false;
int s_ballsSeen = 0;
int s_ballsVisible = 0;

// The balls that show on the frame: their centre pixel is not the
// background's.
void CountBalls(const tableprobe::Frame& shown)
{
    std::vector<std::uint16_t> background(800 * 600, 0);
    if (const std::uint16_t* p = g_TableBuffer.Lock())
        for (int y = 0; y < 600; ++y)
            std::copy_n(p + static_cast<std::ptrdiff_t>(y) * g_TablePitch, 800, background.begin() + y * 800);
    g_TableBuffer.Unlock();
    const tableprobe::Frame table = tableprobe::FromTableBuffer(background);
    for (const BallState& b : g_Balls) {
        if (!b.m_onTable || !b.m_visible)
            continue;
        ++s_ballsVisible;
        const int x = static_cast<int>(b.m_screenCentre.x), y = static_cast<int>(b.m_screenCentre.y);
        const tableprobe::Colour& c = shown.At(x, y);
        const tableprobe::Colour& t = table.At(x, y);
        s_ballsSeen += std::abs(c.r - t.r) + std::abs(c.g - t.g) + std::abs(c.b - t.b) > 24;
    }
}

// The display's own present, then, once the first frame's balls were drawn,
// the screen read back and the match left.
void ReadingPresent(std::uint8_t whole)
{
    s_present(whole);
    if (testsupport::ScopedBallsDrawnCount::Count() == 0 || s_seen || !g_Camera)
        return;
    s_seen = true;
    std::vector<std::uint32_t> shown;
    s_read = plat::ReadPresentedFrame(shown);
    const tableprobe::Frame frame = tableprobe::FromPresented(shown);
    tableprobe::WritePng(frame, s_picture);
    if (const char* dump = std::getenv("CLACKTON_RENDER_DUMP"))
        tableprobe::WritePng(frame, std::string(dump) + "/start.png");
    s_findings = tableprobe::Probe(frame, *g_Camera);
    CountBalls(frame);
    g_AppState = kAppStateQuit;
}

class StartFrame : public testsupport::RigkitWindowTest {
protected:
    void SetUp() override
    {
        RigkitWindowTest::SetUp();
        testsupport::InstallEightBall(CLACKTON_GAME_DIR, m_dir.Path());
    }

    testsupport::ConfigDirFixture m_config;
    testsupport::TempDir m_dir;
};

TEST_F(StartFrame, PracticeMatch_FirstFrameShowsClothRailsHolesFloorAndBalls)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    s_picture = m_dir.File("start.png");
    const auto child = [this] {
        g_Prefs.Load();
        g_Prefs.Practice = 1;
        g_Prefs.UseQuillsCode = 1;
        std::snprintf(g_RKProgramDir, sizeof g_RKProgramDir, "%s", plat::ToDosPath(m_dir.Path()).c_str());
        RKSetCurrentDir(g_RKProgramDir);
        LoadGameCatalogue();
        g_SelectedGameId = static_cast<std::uint8_t>(FindGameByName("stripesolid"));
        if (!CreateMain())
            std::exit(3);
        plat::SetActiveWindow(g_RKMainWindow);
        g_Camera = new Camera;
        // The tables the program's start-up fills for the shaders.
        InitVecMathTables();
        const testsupport::ScopedBallsDrawnCount ballsDrawn;
        SetStartGameHookForTest([] {
            // The first frame is looked at, not a quick tip's panel over it.
            g_GameScreen->m_quickTipsPending = 0;
            testsupport::ScopedBallsDrawnCount::Reinstall();
            testsupport::ScopedBallsDrawnCount::Reset();
            s_present = g_PresentFrame;
            g_PresentFrame = ReadingPresent;
        });
        RunGameLoop();
        const tableprobe::Findings& f = s_findings;
        const bool seen = s_read && f.clothProbes > 0 && f.clothFound == f.clothProbes && f.railProbes > 0
            && f.railFound == f.railProbes && f.holeProbes > 0 && f.holeFound == f.holeProbes
            && f.floorProbes > 0 && f.floorFound == f.floorProbes;
        std::fprintf(stderr,
            "read %d cloth %d/%d rails %d/%d holes %d/%d floor %d/%d table seen %d balls seen %d of %d\n",
            s_read, f.clothFound, f.clothProbes, f.railFound, f.railProbes, f.holeFound, f.holeProbes,
            f.floorFound, f.floorProbes, seen, s_ballsSeen, s_ballsVisible);
        std::exit(0);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "table seen 1 balls seen 16 of 16");
}

} // namespace
