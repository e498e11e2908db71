/*
 * Exercises the hotspot list through its free functions and through whole frames of the menu
 * fixture: order, lookup, click routing, cursors, redraw counts and removal during the walk. The
 * tests register hotspots that live on their own stack, then read the list back with ListedIds or
 * look at the counters that Probe keeps. A click or a move is only queued; the next Frame hands it
 * to the hotspots, so what is expected of steps and cursors is checked after a Frame.
 */
#include "rigkit/hotspot.h"
#include "rigkit/input.h"
#include "tests/rigkit/menu_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace plat;
using testsupport::MenuTest;

namespace {

// A hotspot that counts what the list does to it.
class Probe : public RKHotspot {
public:
    // The default rectangle covers the points clicked below, so two default probes overlap
    // completely and only their list order decides between them.
    Probe(std::uint32_t id, std::uint32_t group, RKRect r = RKRect{0, 0, 100, 100})
    {
        m_id = id;
        m_group = group;
        static_cast<RKRect&>(*this) = r;
    }
    void Draw() override { ++draws; }
    std::uint32_t Step(std::uint32_t state) override
    {
        ++steps;
        // Adds to the incoming bits instead of replacing them, so an answer of 0 passes the state
        // on unchanged.
        return state | answer;
    }
    std::uint32_t Notify(std::uint32_t state) override
    {
        ++notifies;
        return state;
    }
    int draws = 0;
    int steps = 0;
    int notifies = 0;
    std::uint32_t answer = 0;
};

std::vector<std::uint32_t> ListedIds()
{
    std::vector<std::uint32_t> ids;
    // Follows the live links from the head, so the ids come out in the order in which a walk meets
    // them.
    for (RKHotspot* h = g_RKHotspotList; h; h = h->m_next)
        ids.push_back(h->m_id);
    return ids;
}

class HotspotTest : public MenuTest {
protected:
    void SetUp() override { MenuTest::SetUp(); }
};

TEST_F(HotspotTest, List_RunsByGroupThenId)
{
    // Higher groups come first, and higher ids first within a group. Id 0 asks for a new id, and
    // dup repeats the id of a although its group differs.
    Probe a(5, 100), b(3, 100), c(9, 200), d(0, 100), dup(5, 300);
    EXPECT_EQ(RKRegisterHotspot(&a), 1);
    EXPECT_EQ(RKRegisterHotspot(&b), 1);
    EXPECT_EQ(RKRegisterHotspot(&c), 1);
    EXPECT_EQ(ListedIds(), (std::vector<std::uint32_t>{9, 5, 3}));
    EXPECT_EQ(RKRegisterHotspot(&d), 1);
    EXPECT_EQ(d.m_id, 10u) << "the largest id + 1";
    EXPECT_EQ(ListedIds(), (std::vector<std::uint32_t>{9, 10, 5, 3}));
    // Ids are unique over the whole list, not per group, so the second 5 is refused.
    EXPECT_EQ(RKRegisterHotspot(&dup), 0);
    EXPECT_EQ(ListedIds().size(), 4u);
    EXPECT_EQ(a.m_buffer, m_buffer.get()) << "the current buffer";
    EXPECT_NE(a.m_flags & RKHF_JUST_ADDED, 0u);

    // An id of 0 matches any hotspot of the group, so the first one in list order is found.
    EXPECT_EQ(RKFindHotspot(0, 100), &d);
    EXPECT_EQ(RKNextHotspotInGroup(10, 100), &a);
    EXPECT_EQ(RKNextHotspotInGroup(3, 100), nullptr);
    // The answer holds the flags from before the change: RKHF_DISABLED is missing from it although
    // the call has just set it.
    EXPECT_EQ(RKSetHotspotFlags(RKHF_DISABLED | RKHF_JUST_ADDED, 0, 100), RKHF_JUST_ADDED)
        << "the first one's";
    EXPECT_NE(b.m_flags & RKHF_DISABLED, 0u);
    RKClearHotspotFlags(RKHF_DISABLED | RKHF_JUST_ADDED, 0, 100);
    EXPECT_EQ(b.m_flags & RKHF_DISABLED, 0u);
    EXPECT_NE(b.m_flags & RKHF_JUST_ADDED, 0u) << "never changed by these";

    // The collected chain runs through m_collected, which leaves m_next and the list itself intact
    // for the calls that follow.
    RKHotspot* collected = RKCollectHotspots(g_RKHotspotList, 100, 0);
    ASSERT_EQ(collected, &d);
    EXPECT_EQ(collected->m_collected, &a);

    EXPECT_EQ(RKMoveHotspots(5, 0, 300), 1);
    EXPECT_EQ(ListedIds(), (std::vector<std::uint32_t>{5, 9, 10, 3}));

    // The removed hotspots stay chained through m_next, d and then b. By now a is in group 300, so
    // it remains listed.
    RKHotspot* removed = RKUnregisterHotspots(0, 100);
    ASSERT_EQ(removed, &d);
    EXPECT_EQ(removed->m_next, &b);
    EXPECT_EQ(ListedIds(), (std::vector<std::uint32_t>{5, 9}));
}

TEST_F(HotspotTest, OverlappingHotspots_TheHigherGroupConsumesTheClick)
{
    Probe low(1, 100), high(2, 200);
    high.answer = RKHS_CONSUMED;
    RKRegisterHotspot(&low);
    RKRegisterHotspot(&high);
    Frame();
    Click(50, 50);
    Frame();
    EXPECT_EQ(high.steps, 1);
    EXPECT_EQ(low.steps, 0);

    high.answer = 0;
    Click(50, 50);
    m_clock += 2000;
    Frame();
    EXPECT_EQ(high.steps, 2);
    EXPECT_EQ(low.steps, 1) << "not consumed: offered on down the list";
}

TEST_F(HotspotTest, DisabledHotspot_SetsNoCursorAndIsNotStepped)
{
    Probe h(1, 100);
    h.m_cursor = RKC_WAIT;
    h.m_flags = RKHF_DISABLED;
    RKRegisterHotspot(&h);
    Frame();
    Click(50, 50);
    Frame();
    EXPECT_EQ(h.steps, 0);
    EXPECT_EQ(GetCursor(), IDC_ARROW) << "the class cursor";
    EXPECT_EQ(RKShownCursor(), RKC_DEFAULT);

    // Here 0 stands for any group, so the id alone selects the hotspot.
    RKClearHotspotFlags(RKHF_DISABLED, 1, 0);
    Move(60, 60);
    Frame();
    EXPECT_EQ(RKShownCursor(), RKC_WAIT) << "hovering asks for its cursor";
    Move(500, 500);
    Frame();
    EXPECT_EQ(RKShownCursor(), RKC_DEFAULT);
    EXPECT_EQ(GetCapture(), nullptr);
    Move(60, 60);
    Frame();
    EXPECT_EQ(RKShownCursor(), RKC_WAIT) << "the next hover is honoured";
}

TEST_F(HotspotTest, RedrawCount_DrawsThatManyTimes)
{
    Probe h(1, 100), always(2, 100);
    always.m_flags = RKHF_ALWAYS_DRAW;
    RKRegisterHotspot(&h);
    RKRegisterHotspot(&always);
    // With a count of 2, h is drawn in two passes and then drops out, while the other is drawn in
    // all three: 2, 2, 1.
    RKSetHotspotRedraw(2, 1, 0);
    EXPECT_EQ(RKDrawHotspots(0, 0), 2);
    EXPECT_EQ(RKDrawHotspots(0, 0), 2);
    EXPECT_EQ(RKDrawHotspots(0, 0), 1);
    EXPECT_EQ(h.draws, 2);
    EXPECT_EQ(always.draws, 3);
    EXPECT_EQ(RKDrawHotspots(1, 0), 1) << "by id, whatever its count";
    EXPECT_EQ(RKDrawHotspots(0, 100), 2);
}

// A step that unregisters its own hotspot hands the walk to its neighbour.
std::uint32_t RemoveSelf(RKHotspot* h, std::uint32_t state)
{
    // The object belongs to the test's stack, so h can still be read after it has left the list.
    RKUnregisterHotspots(h->m_id, 0);
    // Asks for a notification on purpose: the walk must drop it, as the hotspot is no longer
    // listed.
    return state | RKHS_NOTIFY;
}

TEST_F(HotspotTest, HotspotRemovedByItsStep_IsNotNotifiedAndTheWalkGoesOn)
{
    Probe first(3, 100), gone(2, 100), last(1, 100);
    for (Probe* p : {&first, &gone, &last}) {
        // Gets the probes stepped without any mouse input.
        p->m_flags = RKHF_EVERY_FRAME;
        RKRegisterHotspot(p);
    }
    RKSetHotspotCallbacks(2, nullptr, RemoveSelf, nullptr);
    Frame();
    EXPECT_EQ(first.steps, 1);
    EXPECT_EQ(gone.notifies, 0);
    EXPECT_EQ(last.steps, 1);
    EXPECT_EQ(ListedIds(), (std::vector<std::uint32_t>{3, 1}));
}

TEST_F(HotspotTest, NotifyOfAHotspotOnAWindowBuffer_SendsTheNotification)
{
    // A plain hotspot is used because Probe overrides Notify and would only count the call.
    RKHotspot h;
    h.m_id = 4;
    h.m_group = 100;
    h.m_width = h.m_height = 100;
    RKRegisterHotspot(&h);
    Frame();
    Click(10, 10);
    Frame();
    // The main window's procedure answers the notification's parameter.
    EXPECT_EQ(RKFireHotspot(4, RKHS_NOTIFY | 7), RKHS_NOTIFY | 7);
    // An id that is not listed answers 0 and not the state passed in.
    EXPECT_EQ(RKFireHotspot(99, 1), 0u);
}

} // namespace
