/*
 * Checks which control a key gives the focus to, by tab order, by direction or by default and
 * cancel role, and how that choice moves the pointer or turns into a click. The tests place
 * controls with Add, set g_RKFocusId where the start matters, and compare the returned id with the
 * global state left behind. Focus, capture and mouse state are globals, so the fixture clears the
 * focus around each test. Tests that depend on the mouse run Frame or RKInput::Update first to
 * latch it.
 */
#include "rigkit/focus.h"

#include "platform/window.h"
#include "rigkit/hotspot.h"
#include "rigkit/input.h"
#include "tests/rigkit/menu_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace plat;
using testsupport::MenuTest;

namespace {

// A hotspot that records the states it is stepped with.
class Spot : public RKHotspot {
public:
    std::uint32_t Step(std::uint32_t state) override
    {
        states.push_back(state);
        return state;
    }
    std::vector<std::uint32_t> states;
};

class FocusTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        g_RKFocusId = 0;
    }
    void TearDown() override
    {
        g_RKFocusId = 0;
        MenuTest::TearDown();
        // Freed last, so the raw pointers registered in Add stay valid through the base TearDown.
        m_spots.clear();
    }
    // A focusable control of group 100 centred at (cx, cy).
    Spot* Add(std::uint32_t id, std::uint32_t tab, int cx, int cy, int w = 20, int h = 20,
        std::uint32_t flags = RKHF_FOCUSABLE, std::uint32_t group = 100)
    {
        auto s = std::make_unique<Spot>();
        s->m_id = id;
        s->m_group = group;
        s->m_tabOrder = tab;
        s->m_x = cx - w / 2;
        s->m_y = cy - h / 2;
        s->m_width = w;
        s->m_height = h;
        s->m_flags = flags;
        s->m_buffer = m_buffer.get();
        EXPECT_EQ(RKRegisterHotspot(s.get()), 1);
        m_spots.push_back(std::move(s));
        // The pointer survives later calls of Add: a growing vector moves the unique_ptrs, not the
        // spots.
        return m_spots.back().get();
    }
    std::vector<std::unique_ptr<Spot>> m_spots;
};

TEST_F(FocusTest, TabWalksTheTabOrderAndWrapsOnlyWhenAsked)
{
    // Ids and tab positions differ on purpose of the check: id 2 has position 1, so a walk by id
    // would give another order.
    Add(1, 2, 100, 100);
    Add(2, 1, 200, 100);
    Add(3, 3, 300, 100);
    Add(4, 0, 400, 100, 20, 20, 0); // not focusable
    std::vector<std::uint32_t> order;
    for (RKHotspot* h = RKCollectFocusable(100); h; h = h->m_collected)
        order.push_back(h->m_id);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{2, 1, 3}));

    g_RKFocusId = 2;
    // Key 9 is Tab. Each successful call moves the focus, so the next one starts from there: 2, 1,
    // 3, then the end.
    EXPECT_EQ(RKFocusNavigate(9, 0), 1u);
    EXPECT_EQ(RKFocusNavigate(9, 0), 3u);
    EXPECT_EQ(RKFocusNavigate(9, 0), 0u) << "past the end without wrap";
    EXPECT_EQ(g_RKFocusId, 3u);
    EXPECT_EQ(RKFocusNavigate(9, RKFN_WRAP), 2u);

    // Shift+Tab from the first without wrap: nothing, the focus stays.
    EXPECT_EQ(RKFocusNavigate(9, RKFN_BACKWARDS), 0u);
    EXPECT_EQ(g_RKFocusId, 2u);
    EXPECT_EQ(RKFocusNavigate(9, RKFN_BACKWARDS | RKFN_WRAP), 3u);
}

TEST_F(FocusTest, ADisabledControlIsSkippedByTabOnly)
{
    Add(1, 1, 100, 100);
    Add(2, 2, 200, 100, 20, 20, RKHF_FOCUSABLE | RKHF_DISABLED);
    Add(3, 3, 300, 100);
    g_RKFocusId = 1;
    EXPECT_EQ(RKNextFocus(100, 0), 3u);
    // From x 100 going right, 2 at x 200 is nearer than 3 at x 300, so only its disabled flag
    // could rule it out.
    EXPECT_EQ(RKFocusDirectional(100, 1, 0, 0), 2u) << "the arrows still consider it";
    EXPECT_EQ(RKNextFocus(0, 0), 0u) << "no group without searching every group";
    EXPECT_EQ(RKNextFocus(0, RKFN_ALL_GROUPS), 3u);
}

TEST_F(FocusTest, ArrowsPickTheNearestControlInTheirDirection)
{
    Add(1, 1, 100, 50);
    Add(2, 2, 140, 90, 30, 20); // 20 high, centred at (140, 90): 40 + 40 * 40
    Add(3, 3, 160, 50, 20, 20); // spans y 40..60: 60
    Add(4, 4, 60, 50); // behind
    g_RKFocusId = 1;
    // Control 3 spans y 50 and scores its distance 60 alone, while 2 is off the line and scores 40
    // + 1600 = 1640; the lower score wins. This call only answers and leaves the focus on 1.
    EXPECT_EQ(RKFocusDirectional(100, 1, 0, 0), 3u);
    EXPECT_EQ(RKFocusNavigate(39, 0), 3u);
    // RKFocusNavigate moved the focus to 3, so it is put back before the next direction. Keys 37,
    // 39 and 40 are Left, Right and Down.
    g_RKFocusId = 1;
    EXPECT_EQ(RKFocusNavigate(37, 0), 4u);
    g_RKFocusId = 1;
    EXPECT_EQ(RKFocusNavigate(40, 0), 2u);
    EXPECT_EQ(RKFocusNavigate(40, 0), 0u) << "nothing lies below";
    g_RKFocusId = 0;
    EXPECT_EQ(RKFocusDirectional(100, 1, 0, 0), 0u) << "no focus, no direction";
}

TEST_F(FocusTest, EnterPressesTheDefaultControlUnlessOneIsUnderTheMouse)
{
    Add(1, 1, 100, 100);
    Add(2, 2, 200, 100, 20, 20, RKHF_FOCUSABLE | RKHF_DEFAULT);
    Add(3, 3, 300, 100, 20, 20, RKHF_FOCUSABLE | RKHF_CANCEL);
    // The pointer is put away from the controls and latched, so Enter (13) falls to the default
    // control and Escape (27) to the cancel one.
    Move(700, 500);
    Frame();
    EXPECT_EQ(RKFocusNavigate(13, 0), 2u);
    EXPECT_EQ(RKFocusNavigate(27, 0), 3u);
    Move(100, 100);
    Frame();
    EXPECT_EQ(RKFocusNavigate(13, 0), 1u) << "the control under the mouse";
    EXPECT_EQ(RKFocusNavigate(1, 0), 1u) << "key 1 answers the focus";
    EXPECT_EQ(RKFocusNavigate('A', 0), 0u);
}

TEST_F(FocusTest, MovingTheFocusMovesThePointerAndTellsTheControlInTheSameFrame)
{
    Spot* a = Add(1, 1, 100, 100);
    Spot* b = Add(2, 2, 301, 151, 21, 41);
    g_RKFocusId = 1;
    RKInput::Update();
    EXPECT_EQ(RKFocusNavigate(9, RKFN_MOVE), 2u);
    // Stepped once within the call itself, with no Frame in between.
    ASSERT_EQ(b->states.size(), 1u);
    EXPECT_EQ(b->states[0], 0x4u);
    EXPECT_TRUE(a->states.empty());
    // The centre, halves toward zero: 291 + 10, 131 + 20.
    EXPECT_EQ(g_RKMouseX, 301);
    EXPECT_EQ(g_RKMouseY, 151);
    EXPECT_EQ(g_RKMouseBuffer, m_buffer.get());
    // Reads the system's cursor, which must have moved along with the library's own globals.
    Point screen;
    GetCursorPos(&screen);
    Point client = screen;
    ScreenToClient(m_main, &client);
    EXPECT_EQ(client.x, 301);
    EXPECT_EQ(client.y, 151);
    // Had only the globals been written, this latch would bring back the old position.
    RKInput::Update();
    EXPECT_EQ(g_RKMouseX, 301) << "the pointer stays there at the next latch";
    EXPECT_EQ(g_RKMouseBuffer, m_buffer.get());
}

TEST_F(FocusTest, SetFocusControlBySelectorAndEndingTheCapturedControl)
{
    Spot* a = Add(1, 1, 100, 100);
    Add(2, 2, 200, 100, 20, 20, RKHF_FOCUSABLE | RKHF_DEFAULT);
    Add(7, 1, 100, 100, 20, 20, RKHF_FOCUSABLE | RKHF_CANCEL, 200);
    // The return value is the id that had the focus before, not the new one: 0 here, then 2, then
    // 7.
    EXPECT_EQ(RKSetFocusControl(RKFOCUS_DEFAULT, false), 0u);
    EXPECT_EQ(g_RKFocusId, 2u);
    EXPECT_EQ(RKSetFocusControl(RKFOCUS_CANCEL, false), 2u) << "from the whole list when the group has none";
    EXPECT_EQ(g_RKFocusId, 7u);
    EXPECT_EQ(RKSetFocusControl(99, true), 7u);
    EXPECT_EQ(g_RKFocusId, 7u) << "an unknown id changes nothing";
    g_RKCapturedHotspot = a;
    RKSetFocusControl(2, true);
    ASSERT_FALSE(a->states.empty());
    EXPECT_EQ(a->states[0], 0x2u) << "the captured control is ended";
    // Cleared by hand, since TearDown frees the spot this global points to.
    g_RKCapturedHotspot = nullptr;
}

TEST_F(FocusTest, AKeyBecomesAClickAtThePointer)
{
    Add(1, 1, 100, 100);
    Add(2, 2, 200, 100, 20, 20, RKHF_FOCUSABLE | RKHF_DEFAULT);
    g_RKFocusId = 1;
    RKInput::Update();
    // With RKFN_MOVE the pointer goes to the centre of 2 first, so the press is recorded at x 200
    // and not where the pointer was.
    EXPECT_EQ(RKFocusNavigate(13, RKFN_MOVE | RKFN_CLICK), 2u) << "nothing under the pointer: the default";
    EXPECT_EQ(g_RKMouseButtons[0] & RKMB_PRESSED, RKMB_PRESSED);
    EXPECT_TRUE(g_RKMouseClicked);
    EXPECT_EQ(g_RKLastPress.x, 200);
    EXPECT_EQ(g_RKLastPress.buffer, m_buffer.get());
}

} // namespace
