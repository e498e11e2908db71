/*
 * Keeps the global, sorted list of hotspots and runs the walks that offer them the mouse and draw
 * them. RKTrackHotspots goes from the head and RKDrawHotspots from the tail; RKFireHotspot passes
 * a state word through a hotspot's step and then, if asked for, its notification. Callbacks may
 * unregister the hotspot being processed, so a walk records it in g_RKHotspotCursor, and Unlink
 * moves that cursor and sets g_RKHotspotRemoved. Code that calls back during a walk must go on
 * from this shared state, not from its own pointer.
 */
#include "rigkit/hotspot.h"
#include "platform/window.h"
#include "rigkit/buffer.h"
#include "rigkit/input.h"
#include "rigkit/window.h"

RKHotspot* g_RKHotspotList = nullptr;
RKHotspot* g_RKHotspotTail = nullptr;
RKHotspot* g_RKCapturedHotspot = nullptr;
RKHotspot* g_RKHotspotCursor = nullptr;
bool g_RKHotspotRemoved = false;
bool g_RKHotspotsAdded = false;
std::uint32_t g_RKNextGroupId = 0;

namespace {

// Either bit on the left button makes tracking fire a hotspot under the mouse.
constexpr std::uint32_t kLeftClicked = RKMB_PRESSED | RKMB_DOUBLE;

// The walk state, put back on every way out of a walk.
struct WalkState {
    RKHotspot* cursor;
    bool removed;
    WalkState()
        : cursor(g_RKHotspotCursor)
        , removed(g_RKHotspotRemoved)
    {
    }
    ~WalkState()
    {
        g_RKHotspotCursor = cursor;
        g_RKHotspotRemoved = removed;
    }
    WalkState(const WalkState&) = delete;
    WalkState& operator=(const WalkState&) = delete;
};

void Walk(RKHotspot* h)
{
    g_RKHotspotCursor = h;
    g_RKHotspotRemoved = false;
}

// The walk goes on after the hotspot it processes (or from the head when
// that one went without leaving a neighbour).
RKHotspot* WalkNext()
{
    // When the processed hotspot was unlinked the cursor is its former predecessor, whose m_next
    // is the right successor. With no predecessor it was the head, so its successor is the new
    // head.
    return g_RKHotspotCursor ? g_RKHotspotCursor->m_next : (g_RKHotspotRemoved ? g_RKHotspotList : nullptr);
}

RKHotspot* FindById(std::uint32_t id)
{
    for (RKHotspot* h = g_RKHotspotList; h; h = h->m_next) {
        if (h->m_id == id)
            return h;
    }
    return nullptr;
}

// Calls fn on the hotspot with that id, or with id 0 on every hotspot of
// the group; answers the first one met.
template <typename Fn> RKHotspot* ForEach(std::uint32_t id, std::uint32_t group, Fn fn)
{
    // An id takes precedence, and the group is then ignored.
    if (id) {
        RKHotspot* h = FindById(id);
        if (h)
            fn(h);
        return h;
    }
    if (!group)
        return nullptr;
    RKHotspot* first = nullptr;
    // fn must neither unlink nor regroup the hotspot, because the loop reads its m_next and relies
    // on the order afterwards. RKUnregisterHotspots has a loop of its own for that reason.
    for (RKHotspot* h = g_RKHotspotList; h; h = h->m_next) {
        if (h->m_group == group) {
            if (!first)
                first = h;
            fn(h);
        } else if (h->m_group < group) {
            break;
        }
    }
    return first;
}

void Unlink(RKHotspot* h)
{
    if (h->m_prev)
        h->m_prev->m_next = h->m_next;
    else
        g_RKHotspotList = h->m_next;
    if (h->m_next)
        h->m_next->m_prev = h->m_prev;
    else
        g_RKHotspotTail = h->m_prev;
    // Stepping the cursor back keeps a running walk on a linked hotspot, even if the predecessor
    // is unlinked next.
    if (h == g_RKHotspotCursor) {
        g_RKHotspotRemoved = true;
        g_RKHotspotCursor = h->m_prev;
    }
    // Capture does not survive unlinking, so RKMoveHotspots ends it as well.
    if (h == g_RKCapturedHotspot)
        g_RKCapturedHotspot = nullptr;
    h->m_next = h->m_prev = nullptr;
}

int RegisterOne(RKHotspot* hotspot)
{
    if (hotspot->m_id) {
        // Ids are unique over the whole list, not per group; a duplicate is refused and stays
        // unlinked.
        if (FindById(hotspot->m_id))
            return 0;
    } else {
        // One above the largest id in use: with 5 and 9 registered the new one gets 10, and gaps
        // are not filled.
        std::uint32_t largest = 0;
        for (RKHotspot* h = g_RKHotspotList; h; h = h->m_next) {
            if (h->m_id > largest)
                largest = h->m_id;
        }
        hotspot->m_id = largest + 1;
    }
    hotspot->m_flags |= RKHF_JUST_ADDED;
    g_RKHotspotsAdded = true;
    if (!hotspot->m_buffer)
        hotspot->m_buffer = g_RKCurrentBuffer;

    RKHotspot* before = g_RKHotspotList;
    // Finds the first hotspot that has to come after the new one. In a list of group/id 200/5,
    // 200/1, 100/9 a new 200/3 goes before 200/1. If there is none, before is null and the new one
    // becomes the tail.
    while (before
        && !(before->m_group < hotspot->m_group
            || (before->m_group == hotspot->m_group && before->m_id < hotspot->m_id)))
        before = before->m_next;
    hotspot->m_next = before;
    hotspot->m_prev = before ? before->m_prev : g_RKHotspotTail;
    if (hotspot->m_prev)
        hotspot->m_prev->m_next = hotspot;
    else
        g_RKHotspotList = hotspot;
    if (before)
        before->m_prev = hotspot;
    else
        g_RKHotspotTail = hotspot;
    return 1;
}

bool Inside(const RKHotspot* h)
{
    return h->m_buffer == g_RKMouseBuffer && h->Holds(g_RKMouseX, g_RKMouseY);
}

void DrawOne(RKHotspot* h)
{
    if (h->m_drawCallback)
        h->m_drawCallback(h);
    else
        h->Draw();
}

} // namespace

std::uint32_t RKHotspot::Step(std::uint32_t state)
{
    if (g_RKMouseButtons[0] & RKMB_PRESSED)
        state |= RKHS_NOTIFY;
    return state;
}

// The window's answer replaces the whole state, so RKHS_CONSUMED from the step is lost unless the
// window returns it. Without a buffer or window the state comes back unchanged.
std::uint32_t RKHotspot::Notify(std::uint32_t state)
{
    plat::HWND window = m_buffer ? m_buffer->GetWindow() : nullptr;
    if (!window)
        return state;
    return static_cast<std::uint32_t>(
        plat::SendMessage(window, RKM_NOTIFY, m_id, static_cast<plat::LPARAM>(state)));
}

int RKRegisterHotspot(RKHotspot* hotspot)
{
    int count = 0;
    while (hotspot) {
        // Saved first, since registering rewrites m_next. A refused hotspot does not stop the rest
        // of the chain; it is only missing from the count.
        RKHotspot* rest = hotspot->m_next;
        hotspot->m_next = nullptr;
        hotspot->m_prev = nullptr;
        count += RegisterOne(hotspot);
        hotspot = rest;
    }
    return count;
}

RKHotspot* RKUnregisterHotspots(std::uint32_t id, std::uint32_t group)
{
    RKHotspot* first = nullptr;
    RKHotspot* last = nullptr;
    // Unlink clears both links, so they are free to chain the removed hotspots in list order. The
    // result can go straight back to RKRegisterHotspot, as RKMoveHotspots does.
    auto take = [&](RKHotspot* h) {
        Unlink(h);
        h->m_prev = last;
        if (last)
            last->m_next = h;
        else
            first = h;
        last = h;
    };
    if (id) {
        if (RKHotspot* h = FindById(id))
            take(h);
        return first;
    }
    if (!group)
        return nullptr;
    for (RKHotspot* h = g_RKHotspotList; h;) {
        // Read before take, which reuses m_next for the chain of removed hotspots.
        RKHotspot* next = h->m_next;
        if (h->m_group == group)
            take(h);
        else if (h->m_group < group)
            break;
        h = next;
    }
    return first;
}

RKHotspot* RKFindHotspot(std::uint32_t id, std::uint32_t group)
{
    return ForEach(id, group, [](RKHotspot*) {});
}

namespace {

// Changes the named hotspots; answers what read gave for the first of them
// before the change (0 when none).
template <typename T, typename Read, typename Change>
T ChangeEach(std::uint32_t id, std::uint32_t group, Read read, Change change)
{
    T previous = 0;
    bool first = true;
    ForEach(id, group, [&](RKHotspot* h) {
        if (first)
            previous = read(h);
        first = false;
        change(h);
    });
    return previous;
}

std::uint32_t FlagsOf(const RKHotspot* h)
{
    return h->m_flags;
}

} // namespace

std::uint32_t RKSetHotspotFlags(std::uint32_t flags, std::uint32_t id, std::uint32_t group)
{
    // RKHF_JUST_ADDED belongs to registration and tracking, so callers can neither set nor clear
    // it here.
    flags &= ~RKHF_JUST_ADDED;
    return ChangeEach<std::uint32_t>(id, group, FlagsOf, [flags](RKHotspot* h) { h->m_flags |= flags; });
}

std::uint32_t RKClearHotspotFlags(std::uint32_t flags, std::uint32_t id, std::uint32_t group)
{
    flags &= ~RKHF_JUST_ADDED;
    return ChangeEach<std::uint32_t>(id, group, FlagsOf, [flags](RKHotspot* h) { h->m_flags &= ~flags; });
}

std::int32_t RKSetHotspotRedraw(std::int32_t count, std::uint32_t id, std::uint32_t group)
{
    return ChangeEach<std::int32_t>(
        id, group, [](const RKHotspot* h) { return h->m_redraw; },
        [count](RKHotspot* h) { h->m_redraw = count; });
}

RKHotspot* RKSetHotspotCallbacks(
    std::uint32_t id, RKHotspotDrawFn draw, RKHotspotStepFn step, RKHotspotNotifyFn notify)
{
    // All three are replaced together; a null one brings back the hotspot's virtual method.
    RKHotspot* h = FindById(id);
    if (h) {
        h->m_drawCallback = draw;
        h->m_stepCallback = step;
        h->m_notifyCallback = notify;
    }
    return h;
}

int RKMoveHotspots(std::uint32_t id, std::uint32_t group, std::uint32_t newGroup)
{
    if ((!id && !group) || !newGroup)
        return 0;
    // The group is part of the sort key, so hotspots are taken out, changed and inserted again.
    // This also marks them as just added, which holds them back from tracking until its next call.
    RKHotspot* moved = RKUnregisterHotspots(id, group);
    if (!moved)
        return 0;
    for (RKHotspot* h = moved; h; h = h->m_next)
        h->m_group = newGroup;
    RKRegisterHotspot(moved);
    return 1;
}

RKHotspot* RKCollectHotspots(RKHotspot* start, std::uint32_t group, std::uint32_t flagMask)
{
    RKHotspot* first = nullptr;
    RKHotspot* last = nullptr;
    for (RKHotspot* h = start; h; h = h->m_next) {
        // A group or mask of 0 does not filter, and one matching bit of the mask is enough. The
        // separate m_collected link leaves the list intact, but a later collection overwrites an
        // earlier one.
        if ((group && h->m_group != group) || (flagMask && !(h->m_flags & flagMask)))
            continue;
        h->m_collected = nullptr;
        if (last)
            last->m_collected = h;
        else
            first = h;
        last = h;
    }
    return first;
}

RKHotspot* RKNextHotspotInGroup(std::uint32_t id, std::uint32_t group)
{
    RKHotspot* h = g_RKHotspotList;
    // Starts behind the hotspot with that id, or at the head for id 0; an unknown id gives null.
    if (id) {
        RKHotspot* at = FindById(id);
        h = at ? at->m_next : nullptr;
    }
    if (!group)
        return h;
    for (; h; h = h->m_next) {
        if (h->m_group == group)
            return h;
        if (h->m_group < group)
            return nullptr;
    }
    return nullptr;
}

RKHotspot* RKHotspotAtMouse(RKHotspot* start)
{
    // Flags are not looked at, so a disabled hotspot can be the answer too.
    for (RKHotspot* h = start ? start : g_RKHotspotList; h; h = h->m_next) {
        if (Inside(h))
            return h;
    }
    return nullptr;
}

std::uint32_t RKFireHotspot(std::uint32_t id, std::uint32_t state)
{
    RKHotspot* h = RKFindHotspot(id, 0);
    if (!h)
        return 0;
    // With RKHF_NOTIFY_ONLY the step is skipped, so a notification follows only if the caller's
    // state already has RKHS_NOTIFY.
    if (!(h->m_flags & RKHF_NOTIFY_ONLY))
        state = h->m_stepCallback ? h->m_stepCallback(h, state) : h->Step(state);
    // A step that unregistered the hotspot may have deleted it too.
    if ((state & RKHS_NOTIFY) && !g_RKHotspotRemoved) {
        if (h->m_notifyCallback)
            return h->m_notifyCallback(id, state);
        state = h->Notify(state);
    }
    return state;
}

void RKFireHotspotGroup(std::uint32_t id, std::uint32_t group, std::uint32_t minimumGroup)
{
    WalkState saved;
    // The walk starts in group but can run on into lower ones, down to minimumGroup; tracking
    // passes the same value for both and so stays within one group.
    for (RKHotspot* h = RKNextHotspotInGroup(id, group); h && h->m_group >= minimumGroup; h = WalkNext()) {
        Walk(h);
        if (h->m_flags & RKHF_FIRE_ON_CONSUME)
            RKFireHotspot(h->m_id, 0);
    }
}

void RKTrackHotspots(std::uint32_t minimumGroup)
{
    if (g_RKHotspotsAdded) {
        // Hotspots registered since the last call become eligible now. Those added by callbacks
        // further down keep the flag until the next call.
        for (RKHotspot* h = g_RKHotspotList; h; h = h->m_next)
            h->m_flags &= ~RKHF_JUST_ADDED;
        g_RKHotspotsAdded = false;
    }
    WalkState saved;

    // The captured hotspot goes first, wherever the mouse is and whatever its flags or the button
    // say. If it does not consume the input, the ordinary walk follows and passes over it.
    if (RKHotspot* k = g_RKCapturedHotspot) {
        const bool inside = Inside(k);
        const int cursor = (k->m_cursor == RKC_DEFAULT || k->m_cursor == RKC_QUERY) ? RKC_ARROW : k->m_cursor;
        RKSetCursor(cursor, static_cast<int>(k->m_group));
        Walk(k);
        if (RKFireHotspot(k->m_id, inside ? RKHS_INSIDE : 0) & RKHS_CONSUMED) {
            if (g_RKHotspotCursor)
                RKFireHotspotGroup(0, g_RKHotspotCursor->m_group, g_RKHotspotCursor->m_group);
            return;
        }
    }

    bool requested = false;
    std::uint32_t requestGroup = 0;
    for (RKHotspot* h = g_RKHotspotList; h; h = WalkNext()) {
        // Groups descend, so everything after the first one below the minimum is below it too. A
        // just-added hotspot also ends the walk for those behind it.
        if (h->m_group < minimumGroup || (h->m_flags & RKHF_JUST_ADDED))
            break;
        const bool inside = Inside(h);
        const bool disabled = (h->m_flags & RKHF_DISABLED) != 0;
        Walk(h);
        // Within a group only the first eligible hotspot under the mouse sets a cursor; a lower
        // group may still make its own request.
        if (h->m_cursor && inside && !disabled && !(requested && requestGroup == h->m_group)) {
            RKSetCursor(h->m_cursor, static_cast<int>(h->m_group));
            requested = true;
            requestGroup = h->m_group;
        }
        if (h != g_RKCapturedHotspot && !disabled
            && ((inside && (g_RKMouseButtons[0] & kLeftClicked)) || (h->m_flags & RKHF_EVERY_FRAME))) {
            const std::uint32_t state = RKFireHotspot(h->m_id, inside ? RKHS_INSIDE : 0);
            if (state & RKHS_CONSUMED) {
                // The group is told from behind the cursor on, as the hotspots before it have had
                // their turn in this walk. The cursor is null if the head consumed the input and
                // was unlinked.
                if (RKHotspot* w = g_RKHotspotCursor)
                    RKFireHotspotGroup(w->m_id, w->m_group, w->m_group);
                return;
            }
        }
    }
}

int RKDrawHotspots(std::uint32_t id, std::uint32_t group)
{
    RKBuffer* savedBuffer = g_RKCurrentBuffer;
    WalkState saved;
    const bool pending = !id && !group;
    int count = 0;
    // Going from tail to head paints higher groups over lower ones.
    for (RKHotspot* h = g_RKHotspotTail; h;) {
        const bool match = pending ? (h->m_redraw != 0 || (h->m_flags & RKHF_ALWAYS_DRAW))
                                   : (h->m_id == id || h->m_group == group);
        if (!match) {
            h = h->m_prev;
            continue;
        }
        Walk(h);
        // Counted down before drawing, so a draw callback can ask for more by setting m_redraw. A
        // count of 2 gives two draws, while a negative one stays pending until it is changed.
        if (h->m_redraw > 0)
            --h->m_redraw;
        if (h->m_buffer)
            RKBuffer::SetCurrent(h->m_buffer);
        // Read before the callback, after which the hotspot may no longer exist.
        const std::uint32_t drawnGroup = h->m_group;
        DrawOne(h);
        ++count;
        if (id || drawnGroup < group)
            break;
        // After a removal the cursor already holds the former predecessor, which is the next one
        // in this direction; otherwise m_prev is read only now, so changes made while drawing are
        // seen.
        h = g_RKHotspotRemoved ? g_RKHotspotCursor : h->m_prev;
    }
    RKBuffer::SetCurrent(savedBuffer);
    return count;
}

void RKResetHotspotsForTest()
{
    // The hotspots keep their old links. RKRegisterHotspot follows m_next, so registering one of
    // them again brings along those that came after it.
    g_RKHotspotList = g_RKHotspotTail = nullptr;
    g_RKCapturedHotspot = nullptr;
    g_RKHotspotCursor = nullptr;
    g_RKHotspotRemoved = false;
    g_RKHotspotsAdded = false;
    g_RKNextGroupId = 0;
}
