#pragma once
// The bottom of the program: the process entry, the single-instance test,
// the one main window, child windows, modal dialogs around an interface's
// buffer, the library's window procedures and the message pump.

#include "platform/types.h"

#include <cstdint>

class RKInterface;

// Private window messages of the library.
inline constexpr plat::UINT RKM_NOTIFY = 0x2400; // control id, its parameter
inline constexpr plat::UINT RKM_SCROLL = 0x2401; // scroll mode bits; x low, y high word
inline constexpr plat::UINT RKM_TO_DIALOG = 0x2402; // passed on to the active dialog
inline constexpr plat::UINT RKM_DIALOG_IDLE = 0x2403; // the dialog idle tick

// A coordinate that means "centre".
inline constexpr int RK_CENTRE = -7777;

// Process globals, set by WinMain.
extern std::uintptr_t g_RKInstance;
extern int g_RKShowCommand;
extern char g_RKProgramDir[300];
extern int g_RKExitCode;
extern std::uint32_t g_RKLastPumpTime;

// Window globals.
extern plat::HWND g_RKMainWindow;
extern std::uintptr_t g_RKAccelerators;
extern std::uintptr_t g_RKClassCursor;
extern std::uintptr_t g_RKBackgroundBrush;
extern std::uintptr_t g_RKWindowPalette;
extern plat::HWND g_RKActiveDialog;
extern plat::HWND g_RKCurrentDialog;
extern RKInterface* g_RKDialogInterface;
extern const char* g_RKClassNameOverride;

struct RKWindowDefaults {
    const char* menuName;
    const char* acceleratorName;
    const char* mainIconName;
    const char* childIconName;
    std::uint32_t classStyle;
    int strictRegistration;
};
extern RKWindowDefaults g_RKWindowDefaults;

int WinMain(std::uintptr_t instance, std::uintptr_t prevInstance, const char* commandLine, int showCommand);

namespace RKWindow {

int CheckPrevInstance(const char* name);
plat::HWND CreateParent(
    const char* title, plat::WNDPROC proc, std::uint32_t style, int x, int y, int width, int height);
plat::HWND CreateChild(
    const char* title, plat::WNDPROC proc, std::uint32_t style, int x, int y, int width, int height);
int RunDialog(RKInterface* iface, plat::DLGPROC proc, std::uint32_t style, int x, int y);
// A 512-byte template from RKAlloc; the caller frees it with RKFree.
void* BuildDialogTemplate(const char* title, std::uint32_t style, int x, int y, int width, int height);
int Destroy(plat::HWND window);

plat::LRESULT WindowProc(plat::HWND hwnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam);
plat::LRESULT ChildWindowProc(plat::HWND hwnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam);
plat::LRESULT DefaultDialogProc(plat::HWND hwnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam);
plat::LRESULT DialogSubclassProc(plat::HWND hwnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam);

void Scroll(plat::HWND window, std::uint32_t mode, int x, int y);
// Unbinds every window buffer bound to the window.
void DetachBuffers(plat::HWND window);
// WM_PAINT: every buffer on the ring paints itself into the window.
void PaintBuffers(plat::HWND window);
// 0 when the message was not handled.
int OnSize(plat::HWND window, plat::WPARAM kind, plat::LPARAM size);
int OnGetMinMaxInfo(plat::HWND window, plat::LPARAM info);

// Scroll mode bits.
inline constexpr std::uint32_t kScrollRelX = 1;
inline constexpr std::uint32_t kScrollRelY = 2;
inline constexpr std::uint32_t kScrollAbsX = 4;
inline constexpr std::uint32_t kScrollAbsY = 8;
inline constexpr std::uint32_t kScrollKeepRange = 16;

} // namespace RKWindow

// Handles window messages until the deadline; false when the program must end.
bool RKPumpMessages(int ms, bool sleepWhenInactive);

// The application's entry points, registered by the program before WinMain:
// its main routine, its one orderly way out and its menu commands. The
// library never names a routine of the game.
struct RKAppHooks {
    int (*appMain)() = nullptr;
    void (*appShutdown)() = nullptr; // must not return
    void (*handleCommand)(int command) = nullptr;
};
void RKSetAppHooks(const RKAppHooks& hooks);
// Ends the program through the application's shutdown; without one (or
// should it return) the process ends with g_RKExitCode.
[[noreturn]] void RKAppShutdown();
