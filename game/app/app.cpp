#include "game/app/app.h"

#include "game/app/frontendsetup.h"
#include "game/app/gameloop.h"
#include "game/app/mainwnd.h"
#include "game/app/match.h"
#include "game/core/balls.h"
#include "game/core/bots.h"
#include "game/core/catalogue.h"
#include "game/core/errorbox.h"
#include "game/core/history.h"
#include "game/core/prefs.h"
#include "game/core/soundmgr.h"
#include "game/core/startup.h"
#include "game/core/util.h"
#include "game/netplay/netplay.h"
#include "game/play/gamescreen.h"
#include "game/shell/shell.h"
#include "game/view/camera.h"
#include "game/view/display.h"
#include "game/view/fonts.h"
#include "platform/display.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "rigkit/names.h"
#include "rigkit/text.h"
#include "rigkit/volume.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// The name registry: type slots and the short and medium record pools.
constexpr std::uint32_t kNameTypes = 10;
constexpr std::uint32_t kShortNameRecords = 256;
constexpr std::uint32_t kMediumNameRecords = 16;

// Volume groups of start-up: a loose-file folder outranks the volume it
// overrides, so a loose file wins over the member of the same name.
constexpr std::uint32_t kLanguageFolderPriority = 21;
constexpr std::uint32_t kCommonFolderPriority = 15;
constexpr std::uint32_t kLanguageVolumePriority = 11;
constexpr std::uint32_t kCommonVolumePriority = 8;

// Text tables by their base ids; 8000 is loaded by network play.
constexpr std::uint32_t kLanguageTexts = 10000;
constexpr std::uint32_t kMiscTexts = 6000;
constexpr std::uint32_t kNetworkTexts = 8000;
constexpr std::uint32_t kColourDepthText = 10018;

constexpr std::uint32_t kMainWindowStyle = plat::WS_CAPTION | plat::WS_SYSMENU | plat::WS_MINIMIZEBOX;
constexpr int kMinColourBits = 16;

constexpr const char* kQuickStartGame = "stripesolid";

bool KeyHeld(std::int16_t state)
{
    return (static_cast<std::uint16_t>(state) & 0x8000u) != 0;
}

// The shell loop ends when nothing is left to show: a match that returned
// with the state still "in a match" left for the quit message, and a screen
// cannot run without the main window.
bool QuitSeen()
{
    return !g_RKMainWindow || !plat::IsWindow(g_RKMainWindow);
}

void RunMatch()
{
    RunGameLoop();
    if (g_AppState == kAppStateInMatch || QuitSeen())
        g_AppState = kAppStateQuit;
}

void MountLanguage(
    const char* volume, const char* folder, std::uint32_t folderPriority, std::uint32_t volumePriority)
{
    // The loose-file folder is optional: only a developer's copy has one.
    RKMountVolume(folder, folderPriority);
    // A damaged volume is asked about once here, not once for each of its
    // files when they are not found.
    MountNeededVolume(volume, volumePriority);
}

void CreateMainWindow()
{
    // The host frame is black until the first picture, which is what the
    // class's black background brush gave; the layer keeps no brushes.
    const plat::HWND window = RKWindow::CreateParent(GetWindowTitle(), MainWndProc, kMainWindowStyle,
        RK_CENTRE, RK_CENTRE, plat::kDisplayWidth, plat::kDisplayHeight);
    if (!window) {
        // Without a window there is nothing to show a box in.
        std::fprintf(stderr, "clackton: the main window could not be created\n");
        g_RKExitCode = 1;
        AppShutdown();
    }
    FatalErrorBoxText(plat::GetScreenDepth() < kMinColourBits, LookupText(kColourDepthText));
}

bool ShiftHeld()
{
    // The host reports the keys held at start only with its first events.
    if (!RKPumpMessages(0, false)) {
        g_AppState = kAppStateQuit;
        return false;
    }
    return KeyHeld(plat::GetAsyncKeyState(plat::VK_SHIFT)) || KeyHeld(plat::GetKeyState(plat::VK_SHIFT));
}

void RunShellLoop()
{
    for (;;) {
        if (g_AppState == kAppStateQuit)
            break;
        const std::int32_t next = RunShellScreen(g_AppState);
        if (next == kAppStatePlayMatch) {
            RunMatch();
            continue;
        }
        // A screen answers 0 only when its pump took the quit message.
        if (next == kAppStateQuit || next == kAppStateInMatch || QuitSeen()) {
            g_AppState = kAppStateQuit;
            break;
        }
    }
}

} // namespace

void InitTableView()
{
    g_Camera = new (std::nothrow) Camera;
    CreateGameFont(1, "font001.kla");
    CreateGameFont(2, "font002.kla");
}

int AppMain()
{
    InstallFrontEnd();
    RKNameTable::Init(kNameTypes, kShortNameRecords, kMediumNameRecords);
    g_Prefs.Load();
    if (!ReadPrefInt("AllowMultipleInstances", 0)) {
        if (const int running = RKWindow::CheckPrevInstance(kAppName))
            return running;
    }
    // A screen no wider than the picture has no room for the window's frame.
    if (plat::GetSystemMetrics(plat::SM_CXSCREEN) <= plat::kDisplayWidth)
        g_Prefs.Fullscreen = 1;

    ReadCDPath();
    MountLanguage("language.rkv", "Data\\language", kLanguageFolderPriority, kLanguageVolumePriority);
    MountLanguage("common.rkv", "Data\\Common", kCommonFolderPriority, kCommonVolumePriority);
    RKText::Load(kLanguageTexts, "language.rkt", 0);
    RKText::Load(kMiscTexts, "misctext.rkt", 0);

    CreateMainWindow();
    SetMainWindowStyle(g_Prefs.Fullscreen != 0);
    if (g_Prefs.Fullscreen)
        ApplyDisplayModeChange();

    g_SoundManager = new (std::nothrow) SoundManager;
    RunIntro();
    LoadGameCatalogue();
    g_Disconnect = static_cast<std::uint16_t>(ReadPrefInt("Disconnect", kDefaultDisconnect));
    g_ShotHistory = new (std::nothrow) ShotHistory;
    InitGameGlobals();
    InitTableView();

    if (g_AppState != kAppStateQuit && ShiftHeld()) {
        g_SelectedGameId
            = static_cast<std::uint8_t>(ReadPrefInt("LastGameID", FindGameByName(kQuickStartGame)));
        RunMatch();
    }
    RunShellLoop();
    AppShutdown();
}

void AppShutdown()
{
    // Reached from many ways out (error boxes, closing the window, the
    // rules plug-in); the sequence runs once, a later call only ends the
    // process.
    static bool s_started = false;
    static bool s_exiting = false;
    if (s_exiting)
        std::_Exit(g_RKExitCode);
    if (!s_started) {
        s_started = true;
        FreeShellInterface();
        FreeShellBuffer();
        FreeBotChat();
        EndNetGame(1);
        HangUpInternet();
        delete g_GameScreen;
        g_GameScreen = nullptr;
        LeaveFullscreen();
        EndGame();
        DeleteCachedGameVolume();
        FreeGameCatalogue();
        FreeGameFonts();
        if (g_Prefs.UseDirectDraw)
            ShutdownDirectDraw();
        else
            ShutdownGdiDisplay();
        ReleaseDirectDraw();
        FreeCamera();
        delete g_SoundManager;
        g_SoundManager = nullptr;
        delete g_ShotHistory;
        g_ShotHistory = nullptr;
        WritePrefInt("Disconnect", g_Disconnect);
        g_Prefs.Save();
        RKText::Release(kNetworkTexts);
        RKText::Release(kMiscTexts);
        RKText::Release(kLanguageTexts);
        RKUnmountVolumes(kLanguageFolderPriority);
        RKUnmountVolumes(kCommonFolderPriority);
        RKUnmountVolumes(kLanguageVolumePriority);
        RKUnmountVolumes(kCommonVolumePriority);
        RKNameTable::Shutdown();
    }
    s_exiting = true;
    std::exit(g_RKExitCode);
}

void HandleAppCommand(int)
{
}
