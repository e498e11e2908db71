#include "platform/time.h"
#include "platform/window.h"
#include "rigkit/window.h"
#include "tests/rigkit/window_fixture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace plat;

namespace {

std::atomic<int> g_userMessages{0};

LRESULT CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_USER)
        ++g_userMessages;
    return RKWindow::WindowProc(hwnd, msg, wParam, lParam);
}

class PumpTest : public testsupport::RigkitWindowTest {
protected:
    void SetUp() override
    {
        RigkitWindowTest::SetUp();
        g_userMessages = 0;
        ASSERT_NE(CreateMain(CountingProc), nullptr);
    }
};

// A negative argument limits the caller to one return per |ms| measured from
// the previous return; the pump never returns before its deadline, and on a
// clock that moves only while it waits, exactly at it.
struct DeadlineCase {
    const char* name;
    int sinceLastReturn; // ms before the call; -1: no earlier return
    int ms;
    std::uint32_t took; // ms from the call to the return
};

class PumpDeadline : public PumpTest, public ::testing::WithParamInterface<DeadlineCase> { };

TEST_P(PumpDeadline, ReturnsAtTheDeadline)
{
    const DeadlineCase& c = GetParam();
    UseSteppedClock(100000);
    std::uint32_t called = timeGetTime();
    g_RKLastPumpTime = c.sinceLastReturn < 0 ? 0 : called - static_cast<std::uint32_t>(c.sinceLastReturn);
    EXPECT_TRUE(RKPumpMessages(c.ms, false));
    EXPECT_EQ(g_RKLastPumpTime - called, c.took);
}

INSTANTIATE_TEST_SUITE_P(Cases, PumpDeadline,
    ::testing::Values(DeadlineCase{"Minus50_10msAfter_WaitsTheRest", 10, -50, 40},
        DeadlineCase{"Minus50_80msAfter_ReturnsAtOnce", 80, -50, 0},
        DeadlineCase{"FirstNegativeCall_MeasuresFromNow", -1, -50, 50},
        DeadlineCase{"Zero_ReturnsAtOnce", 0, 0, 0}, DeadlineCase{"Positive_WaitsFromNow", 0, 30, 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PumpTest, WaitingMessages_AreHandledBeforeReturning)
{
    for (int i = 0; i < 3; ++i)
        PostMessage(g_RKMainWindow, WM_USER, 0, 0);
    EXPECT_TRUE(RKPumpMessages(0, false));
    EXPECT_EQ(g_userMessages, 3);
}

TEST_F(PumpTest, QuitMessage_StoresItsCodeAndAnswersFalse)
{
    PostQuitMessage(7);
    EXPECT_FALSE(RKPumpMessages(1000, false));
    EXPECT_EQ(g_RKExitCode, 7);
    // The main window still exists: the pump goes on.
    EXPECT_TRUE(RKPumpMessages(0, false));

    DestroyWindow(g_RKMainWindow);
    EXPECT_FALSE(RKPumpMessages(0, false));
    EXPECT_EQ(g_RKExitCode, 0); // the main window's own quit message
    EXPECT_FALSE(RKPumpMessages(0, false));
    EXPECT_FALSE(RKPumpMessages(-20, true));
}

TEST_F(PumpTest, Deadline_SurvivesTheClockWrap)
{
    // A clock that advances 2 ms on every read, close to 2^32.
    std::atomic<std::uint32_t> clock{0xFFFFFFD0u};
    SetClockSourceForTest([&clock] { return clock.fetch_add(2); });
    g_RKLastPumpTime = 0xFFFFFFF0u; // the deadline wraps to 0x22
    EXPECT_TRUE(RKPumpMessages(-50, false));
    // A plain unsigned compare would have returned before the wrap.
    EXPECT_GE(g_RKLastPumpTime, 0x22u);
    EXPECT_LT(g_RKLastPumpTime, 0x1000u);
    SetClockSourceForTest({});
}

TEST_F(PumpTest, Inactive_BlocksUntilAMessageAndHandlesIt)
{
    HostEvent lost;
    lost.type = HostEventType::FocusLost;
    InjectHostEvent(lost);
    Msg m;
    while (PeekMessage(&m, true))
        DispatchMessage(&m);
    ASSERT_EQ(GetActiveWindow(), nullptr);

    HWND main = g_RKMainWindow;
    std::thread poster([main] {
        Sleep(20);
        PostMessage(main, WM_USER, 0, 0);
        Sleep(20);
        PostQuitMessage(3);
    });
    // Without the quit message this call would block: the program stays inactive.
    EXPECT_FALSE(RKPumpMessages(0, true));
    poster.join();
    EXPECT_EQ(g_userMessages, 1);
    EXPECT_EQ(g_RKExitCode, 3);
}

} // namespace
