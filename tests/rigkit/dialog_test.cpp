/*
 * Runs modal dialogs through RKWindow::RunDialog and checks what they answer and leave behind.
 * RunDialog blocks, so a test acts from inside: it sets g_onIdle, the test procedure calls that on
 * idle ticks, and the callback ends the dialog, which lets RunDialog return. A callback that never
 * ends the dialog would hang the test. The template tests at the end read the built bytes directly
 * and need no window.
 */
#include "platform/dialog.h"
#include "platform/keys.h"
#include "platform/time.h"
#include "platform/window.h"
#include "rigkit/hotspot.h"
#include "rigkit/interface.h"
#include "rigkit/memory.h"
#include "rigkit/winbuffer.h"
#include "rigkit/window.h"
#include "tests/rigkit/window_fixture.h"

#include <functional>
#include <gtest/gtest.h>

using namespace plat;

namespace {

// What a test dialog does on its idle ticks; the procedure chains to the
// library's default dialog procedure for everything.
std::function<void(HWND, int)> g_onIdle;
int g_idleTicks = 0;

LRESULT TestDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == RKM_DIALOG_IDLE) {
        // Counted before the call, so the callback sees 1 on its first tick.
        ++g_idleTicks;
        if (g_onIdle)
            g_onIdle(dlg, g_idleTicks);
    }
    return RKWindow::DefaultDialogProc(dlg, msg, wParam, lParam);
}

class RigkitDialogTest : public testsupport::RigkitWindowTest {
protected:
    void SetUp() override
    {
        RigkitWindowTest::SetUp();
        ASSERT_NE(CreateMain(), nullptr);
        m_buffer = std::make_unique<RKWinBuffer>(320, 200, 16, false);
        m_iface.m_groupId = 100;
        m_iface.m_buffer = m_buffer.get();
        g_idleTicks = 0;
        g_onIdle = nullptr;
    }
    void TearDown() override
    {
        // Callbacks may capture locals of the test by reference, so none may be left to run once
        // the test body has returned.
        g_onIdle = nullptr;
        RigkitWindowTest::TearDown();
    }

    int Run(std::uint32_t style = 0)
    {
        return RKWindow::RunDialog(&m_iface, TestDialogProc, style, RK_CENTRE, RK_CENTRE);
    }

    // Declared before m_iface, which holds a plain pointer to it, so that the interface is
    // destroyed first.
    std::unique_ptr<RKWinBuffer> m_buffer;
    RKInterface m_iface;
};

TEST_F(RigkitDialogTest, RunDialog_WithoutInterfaceOrBuffer_AnswersZero)
{
    EXPECT_EQ(RKWindow::RunDialog(nullptr, nullptr, 0, 0, 0), 0);
    RKInterface empty;
    EXPECT_EQ(RKWindow::RunDialog(&empty, nullptr, 0, 0, 0), 0);
}

// One way to end a dialog: end is called with the dialog on the first tick, and result is what
// RunDialog must then answer.
struct EndCase {
    const char* name;
    std::function<void(HWND)> end;
    std::uint32_t style;
    int result;
};

class DialogEnd : public RigkitDialogTest, public ::testing::WithParamInterface<EndCase> { };

TEST_P(DialogEnd, RunDialogAnswersTheEndingValue)
{
    g_onIdle = [](HWND dlg, int tick) {
        if (tick == 1)
            GetParam().end(dlg);
    };
    EXPECT_EQ(Run(GetParam().style), GetParam().result);
    EXPECT_EQ(g_RKCurrentDialog, nullptr);
    EXPECT_EQ(g_RKDialogInterface, nullptr);
    EXPECT_EQ(m_buffer->GetWindow(), nullptr); // detached when the dialog went
}

// The two keys go straight to the default procedure within the tick, while the notification and
// the close are posted and handled by the dialog's message loop afterwards.
INSTANTIATE_TEST_SUITE_P(Cases, DialogEnd,
    ::testing::Values(
        EndCase{"Enter_One",
            [](HWND d) { RKWindow::DefaultDialogProc(d, WM_SYSKEYDOWN, VK_RETURN, 0x001C0001); }, 0, 1},
        EndCase{"Escape_Two",
            [](HWND d) { RKWindow::DefaultDialogProc(d, WM_SYSKEYDOWN, VK_ESCAPE, 0x00010001); }, 0, 2},
        EndCase{"ButtonNotification_ItsId", [](HWND d) { PostMessage(d, RKM_NOTIFY, 17, 0); }, 0, 17},
        EndCase{"CloseWithSystemMenu_ItsParameter", [](HWND d) { PostMessage(d, WM_CLOSE, 5, 0); },
            WS_SYSMENU, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RigkitDialogTest, EnterWithAlt_DoesNotEndTheDialog)
{
    // Enter is sent with the Alt bit on tick 1. Had that ended the dialog, the answer would be 1;
    // the 9 posted on tick 3 shows it was still running.
    g_onIdle = [](HWND dlg, int tick) {
        if (tick == 1)
            RKWindow::DefaultDialogProc(dlg, WM_SYSKEYDOWN, VK_RETURN, KF_ALTDOWN_BIT | 1);
        else if (tick == 3)
            PostMessage(dlg, RKM_NOTIFY, 9, 0);
    };
    EXPECT_EQ(Run(), 9);
    EXPECT_GE(g_idleTicks, 3);
}

TEST_F(RigkitDialogTest, RunningDialog_ShowsTheBufferAsItsClientArea)
{
    // Sizes that the dialog units cannot hold exactly: the dialog is
    // resized to the buffer after it was made.
    m_buffer = std::make_unique<RKWinBuffer>(321, 201, 16, false);
    // The assignment above destroyed the buffer made in SetUp, so the interface needs the new
    // pointer before the dialog runs.
    m_iface.m_buffer = m_buffer.get();
    Rect client;
    HWND seen = nullptr;
    bool ownerDisabled = false;
    g_onIdle = [&](HWND dlg, int) {
        seen = dlg;
        GetClientRect(dlg, &client);
        ownerDisabled = !IsWindowEnabled(g_RKMainWindow);
        EXPECT_EQ(g_RKCurrentDialog, dlg);
        EXPECT_EQ(g_RKDialogInterface, &m_iface);
        EXPECT_EQ(m_buffer->GetWindow(), dlg);
        EXPECT_NE(m_buffer->m_flags & RKB_DIRTY, 0u);
        EndDialog(dlg, 3);
    };
    EXPECT_EQ(Run(), 3);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(client.Width(), 321);
    EXPECT_EQ(client.Height(), 201);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(g_RKMainWindow));
    EXPECT_FALSE(IsWindow(seen));
}

TEST_F(RigkitDialogTest, NestedDialog_IsOwnedByTheRunningOne)
{
    RKWinBuffer innerBuffer(100, 50, 16, false);
    RKInterface inner;
    inner.m_groupId = 200;
    inner.m_buffer = &innerBuffer;
    HWND outerDialog = nullptr, innerOwner = nullptr, afterInner = nullptr;
    g_onIdle = [&](HWND dlg, int) {
        // Both dialogs share this callback. outerDialog must be set before the inner RunDialog,
        // whose own ticks come back in here while this call is still waiting; otherwise each tick
        // would open another dialog.
        if (!outerDialog) {
            outerDialog = dlg;
            // The inner dialog ends on its own first tick.
            int r = RKWindow::RunDialog(&inner, TestDialogProc, 0, 10, 10);
            EXPECT_EQ(r, 4);
            afterInner = g_RKCurrentDialog;
            EndDialog(dlg, 6);
        } else {
            innerOwner = GetOwner(dlg);
            EndDialog(dlg, 4);
        }
    };
    EXPECT_EQ(Run(), 6);
    EXPECT_EQ(innerOwner, outerDialog);
    EXPECT_EQ(afterInner, outerDialog);
    EXPECT_EQ(g_RKCurrentDialog, nullptr);
}

TEST_F(RigkitDialogTest, IdleTicks_ComeAtMostEveryFiftyMilliseconds)
{
    // From the real clock's reading: the tick schedule carries over from
    // earlier dialogs of the process.
    UseSteppedClock(timeGetTime());
    std::uint32_t start = 0;
    std::vector<std::uint32_t> times;
    g_onIdle = [&](HWND dlg, int) {
        std::uint32_t now = timeGetTime();
        if (!start)
            start = now;
        times.push_back(now);
        // Ticks at 0, 50, 100, 150 and 200 ms after the first give the five times expected below.
        if (now - start >= 200)
            EndDialog(dlg, 1);
    };
    EXPECT_EQ(Run(), 1);
    // An idle dialog ticks every 50 ms, never sooner, and no later either.
    ASSERT_EQ(times.size(), 5u);
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_EQ(times[i] - times[i - 1], 50u) << "tick " << i;
}

TEST(DialogTemplate, HoldsStyleUnitsAndTitle)
{
    auto* t = static_cast<const unsigned char*>(
        RKWindow::BuildDialogTemplate("Hi", 0x00C80000, 100, 50, 801, 601));
    ASSERT_NE(t, nullptr);
    auto u16 = [&](int at) { return t[at] | (t[at + 1] << 8); };
    auto u32 = [&](int at) {
        return static_cast<std::uint32_t>(u16(at)) | (static_cast<std::uint32_t>(u16(at + 2)) << 16);
    };
    // The style 0x00C80000 is kept and 0x92000001 is added to it.
    EXPECT_EQ(u32(0), 0x92C80001u);
    EXPECT_EQ(u32(4), 0u);
    EXPECT_EQ(u16(8), 0); // no controls
    EXPECT_EQ(u16(10), 4 * 100 / 8); // x
    EXPECT_EQ(u16(12), 8 * 50 / 16); // y
    // (3204 + 7) / 8 = 401 units, which is 802 pixels; rounding down would give 400 units and 800
    // pixels, one too few. Height works the same way: 4823 / 16 = 301 units, or 602 pixels.
    EXPECT_EQ(u16(14), (4 * 801 + 7) / 8); // width rounded up
    EXPECT_EQ(u16(16), (8 * 601 + 15) / 16); // height rounded up
    EXPECT_EQ(u16(18), 0); // menu
    EXPECT_EQ(u16(20), 0); // class
    EXPECT_EQ(u16(22), 'H');
    EXPECT_EQ(u16(24), 'i');
    EXPECT_EQ(u16(26), 0);
    RKFree(const_cast<unsigned char*>(t));
}

TEST(DialogTemplate, LongTitle_IsCutInsideTheBlockAndTerminated)
{
    std::string title(2000, 'x');
    auto* t
        = static_cast<const unsigned char*>(RKWindow::BuildDialogTemplate(title.c_str(), 0, 0, 0, 10, 10));
    ASSERT_NE(t, nullptr);
    // The title starts at byte 22, so a 16-bit zero at bytes 510 and 511 leaves room for at most
    // 244 of the 2000 characters.
    EXPECT_EQ(t[510], 0);
    EXPECT_EQ(t[511], 0);
    EXPECT_EQ(t[22], 'x');
    RKFree(const_cast<unsigned char*>(t));
}

} // namespace
