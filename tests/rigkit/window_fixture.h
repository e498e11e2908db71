#pragma once
// A clean window layer for each test: no windows, no dialogs, default
// metrics, and a private settings folder for the single-instance files.

#include "platform/time.h"
#include "platform/window.h"
#include "rigkit/window.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

namespace testsupport {

inline void ResetRigkitWindows()
{
    plat::ResetWindowsForTest();
    plat::SetClockSourceForTest({});
    g_RKMainWindow = nullptr;
    g_RKActiveDialog = nullptr;
    g_RKCurrentDialog = nullptr;
    g_RKDialogInterface = nullptr;
    g_RKClassNameOverride = nullptr;
    g_RKWindowDefaults.strictRegistration = 1;
    g_RKShowCommand = plat::SW_SHOWNORMAL;
    g_RKExitCode = 0;
    g_RKLastPumpTime = 0;
}

class RigkitWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetRigkitWindows();
        plat::SetSystemMetricForTest(plat::SM_CXSCREEN, 1024);
        plat::SetSystemMetricForTest(plat::SM_CYSCREEN, 768);
    }
    void TearDown() override { ResetRigkitWindows(); }

    // A clock that stands still except while the layer waits, and then moves
    // by the time waited: deadlines and ticks come out exact.
    void UseSteppedClock(std::uint32_t start)
    {
        m_clock = start;
        plat::SetClockSourceForTest(
            [this] { return m_clock.load(); }, [this](std::uint32_t ms) { m_clock += ms; });
    }

    // The program's main window: 800 x 600 client, centred.
    plat::HWND CreateMain(plat::WNDPROC proc = nullptr, std::uint32_t style = 0x00CA0000)
    {
        return RKWindow::CreateParent("Test", proc, style, RK_CENTRE, RK_CENTRE, 800, 600);
    }

    ConfigDirFixture m_config;
    std::atomic<std::uint32_t> m_clock{0};
};

} // namespace testsupport
