/*
 * Keeps the keyboard focus as one id, g_RKFocusId, and turns keys into the hotspot they designate.
 * RKFocusNavigate may first shift the focus according to its flags, then picks a group and hands
 * Tab to RKNextFocus and arrows to RKFocusDirectional, while Enter and Escape look up flagged
 * hotspots. A result can then be activated through RKSetFocusControl and turned into a left press
 * by writing the shared mouse state. Hotspots are looked up again by id, since the handlers fired
 * here may remove them.
 */
#include "rigkit/focus.h"

#include "platform/window.h"
#include "rigkit/buffer.h"
#include "rigkit/hotspot.h"
#include "rigkit/input.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace plat;

std::uint32_t g_RKFocusId = 0;

namespace {

constexpr int kKeyCurrent = 1;
constexpr int kKeyTab = 9;
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyLeft = 37;
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyDown = 40;
constexpr std::uint32_t kFocusState = 0x4;
constexpr std::uint32_t kEndState = 0x2;

bool Focusable(const RKHotspot* h)
{
    return (h->m_flags & RKHF_FOCUSABLE) != 0;
}

// Stricter than Focusable, which alone decides the tab order; disabled controls therefore get into
// the order and RKNextFocus steps over them itself.
bool Usable(const RKHotspot* h)
{
    return Focusable(h) && !(h->m_flags & (RKHF_HIDDEN | RKHF_DISABLED));
}

int CentreX(const RKHotspot* h)
{
    return h->m_x + h->m_width / 2;
}

int CentreY(const RKHotspot* h)
{
    return h->m_y + h->m_height / 2;
}

RKHotspot* Focused()
{
    return g_RKFocusId ? RKFindHotspot(g_RKFocusId, 0) : nullptr;
}

// The first hotspot with a flag, in a group (0: the whole list).
RKHotspot* FirstWithFlag(std::uint32_t flag, std::uint32_t group)
{
    for (RKHotspot* h = g_RKHotspotList; h; h = h->m_next)
        if ((h->m_flags & flag) && (!group || h->m_group == group))
            return h;
    return nullptr;
}

std::vector<RKHotspot*> Order(std::uint32_t group)
{
    std::vector<RKHotspot*> order;
    for (RKHotspot* h = RKCollectFocusable(group); h; h = h->m_collected)
        order.push_back(h);
    return order;
}

} // namespace

RKHotspot* RKCollectFocusable(std::uint32_t group)
{
    std::vector<RKHotspot*> found;
    for (RKHotspot* h = g_RKHotspotList; h; h = h->m_next)
        if (Focusable(h) && (!group || h->m_group == group))
            found.push_back(h);
    // Example with group, tab order, id: (2,0,3), (1,2,7), (1,0,9) come out as ids 9, 7, 3.
    std::stable_sort(found.begin(), found.end(), [](const RKHotspot* a, const RKHotspot* b) {
        if (a->m_group != b->m_group)
            return a->m_group < b->m_group;
        if (a->m_tabOrder != b->m_tabOrder)
            return a->m_tabOrder < b->m_tabOrder;
        return a->m_id < b->m_id;
    });
    for (std::size_t i = 0; i < found.size(); ++i)
        found[i]->m_collected = i + 1 < found.size() ? found[i + 1] : nullptr;
    return found.empty() ? nullptr : found.front();
}

std::uint32_t RKSetFocusControl(std::uint32_t id, bool activate)
{
    const std::uint32_t previous = g_RKFocusId;
    RKHotspot* target = nullptr;
    // The selector value itself serves as the flag to search for, first in the focused control's
    // group, then in the whole list. Ids 16 and 32 are therefore read as selectors, not as
    // controls.
    if (id == RKFOCUS_DEFAULT || id == RKFOCUS_CANCEL) {
        RKHotspot* f = Focused();
        target = f ? FirstWithFlag(id, f->m_group) : nullptr;
        if (!target)
            target = FirstWithFlag(id, 0);
    } else if (id) {
        target = RKFindHotspot(id, 0);
    }
    if (!target)
        return previous;
    const std::uint32_t targetId = target->m_id;
    if (activate) {
        if (g_RKCapturedHotspot && g_RKCapturedHotspot != target)
            RKFireHotspot(g_RKCapturedHotspot->m_id, kEndState);
        // The control may be gone after the captured one ended.
        if ((target = RKFindHotspot(targetId, 0)) != nullptr) {
            // Hotspot coordinates are the buffer's, so the view offset comes off before the window
            // turns them into screen coordinates: a centre at 320 in a view scrolled by 100 lies
            // at 220 in the window.
            Point p{CentreX(target), CentreY(target)};
            if (RKBuffer* b = target->m_buffer) {
                p.x -= b->m_viewX;
                p.y -= b->m_viewY;
                if (HWND w = b->GetWindow())
                    ClientToScreen(w, &p);
            }
            RKSetMousePos(p.x, p.y);
            RKFireHotspot(targetId, kFocusState);
        }
    }
    // Set after the calls above, so a handler hearing state 0x4 still sees the previous focus, and
    // a focus it sets itself is replaced.
    g_RKFocusId = targetId;
    return previous;
}

std::uint32_t RKNextFocus(std::uint32_t group, std::uint32_t flags)
{
    const bool all = (flags & RKFN_ALL_GROUPS) != 0;
    if (!group && !all)
        return 0;
    const std::vector<RKHotspot*> order = Order(all ? 0 : group);
    if (order.empty())
        return 0;
    if (order.size() == 1)
        return order.front()->m_id;
    const int n = static_cast<int>(order.size());
    auto indexOf = [&](const RKHotspot* h) {
        auto it = std::find(order.begin(), order.end(), h);
        return it == order.end() ? -1 : static_cast<int>(it - order.begin());
    };
    int position = -1;
    // A focus that is not in the order lends its place: the next hotspot after it in the list that
    // is in the order becomes the starting point.
    if (RKHotspot* f = Focused()) {
        position = indexOf(f);
        for (RKHotspot* h = f->m_next; position < 0 && h; h = h->m_next)
            if (all || h->m_group == f->m_group)
                position = indexOf(h);
    }
    const bool wrap = (flags & RKFN_WRAP) != 0;
    if (position < 0 && !wrap)
        return 0;
    const bool backwards = (flags & RKFN_BACKWARDS) != 0;
    const std::uint32_t tab = position >= 0 ? order[position]->m_tabOrder : 0;
    int at = position;
    for (int step = 0; step < n; ++step) {
        // With no starting point the walk enters at an end: of 3 controls, 0 going forwards, 2
        // going backwards. From position 2 forwards, 3 is out of range and wraps to 0.
        at = backwards ? (at < 0 ? n - 1 : at - 1) : at + 1;
        if (at < 0 || at >= n) {
            if (!wrap)
                return 0;
            at = at < 0 ? n - 1 : 0;
        }
        if (at == position)
            return 0;
        const RKHotspot* h = order[at];
        if (h->m_flags & RKHF_DISABLED)
            continue;
        if ((flags & RKFN_SAME_TAB) && position >= 0 && h->m_tabOrder != tab)
            continue;
        return h->m_id;
    }
    return 0;
}

std::uint32_t RKFocusDirectional(std::uint32_t group, int dx, int dy, std::uint32_t flags)
{
    if (!group && !(flags & RKFN_ALL_GROUPS))
        return 0;
    RKHotspot* f = Focused();
    if (!f)
        return 0;
    const int cx = CentreX(f), cy = CentreY(f);
    const bool horizontal = dx != 0;
    RKHotspot* best = nullptr;
    std::uint32_t bestDistance = 0;
    for (RKHotspot* h = g_RKHotspotList; h; h = h->m_next) {
        if (h == f || !Focusable(h))
            continue;
        // The value of group is not compared: non-zero means staying in the focused control's own
        // group.
        if (group && h->m_group != f->m_group)
            continue;
        // Positions in different buffers have no common origin, so another group counts only
        // within the same buffer.
        if (h->m_group != f->m_group && h->m_buffer != f->m_buffer)
            continue;
        if ((flags & RKFN_SAME_TAB) && h->m_tabOrder != f->m_tabOrder)
            continue;
        const long long hx = CentreX(h), hy = CentreY(h);
        // Positive means ahead: going left (dx -1) from 200, a centre at 150 gives 50 and one at
        // 260 gives -60, which is dropped below.
        long long d = horizontal ? (hx - cx) * dx : (hy - cy) * dy;
        // Centres level on the chosen axis are judged on the other one, so Right also reaches a
        // control straight below and Left one straight above.
        if (d == 0)
            d = horizontal ? (hy - cy) * dx : (hx - cx) * dy;
        if (d < 0)
            continue; // behind
        // A control whose span misses the focus centre pays its sideways offset squared. Going
        // down, one 20 below but 30 aside costs 20 + 900 = 920 and loses to one 50 below in line.
        if (!horizontal && (h->m_x > cx || h->m_x + h->m_width < cx))
            d += (hx - cx) * (hx - cx);
        if (horizontal && (h->m_y > cy || h->m_y + h->m_height < cy))
            d += (hy - cy) * (hy - cy);
        const auto distance = static_cast<std::uint32_t>(std::min<long long>(d, UINT32_MAX));
        if (!best || distance < bestDistance) {
            best = h;
            bestDistance = distance;
        }
    }
    return best ? best->m_id : 0;
}

std::uint32_t RKFocusNavigate(int key, std::uint32_t flags)
{
    // The usable control under the mouse, within the group of the first
    // hotspot there.
    RKHotspot* underMouse = nullptr;
    if (RKHotspot* first = RKHotspotAtMouse(nullptr)) {
        for (RKHotspot* h = first; h && h->m_group == first->m_group; h = RKHotspotAtMouse(h->m_next)) {
            if (Usable(h)) {
                underMouse = h;
                break;
            }
        }
    }
    // The flags below are applied in turn, and a later one overrides an earlier: mouse, captured
    // control, active window.
    if (underMouse && (flags & RKFN_MOUSE_FIRST))
        g_RKFocusId = underMouse->m_id;
    if ((flags & RKFN_CAPTURED_FIRST) && g_RKCapturedHotspot && Focusable(g_RKCapturedHotspot))
        g_RKFocusId = g_RKCapturedHotspot->m_id;
    if (flags & RKFN_ACTIVE_WINDOW) {
        HWND w = GetActiveWindow();
        if (w && w == GetMainWindow())
            w = GetTopWindow(w);
        bool moved = false;
        for (; w && !moved; w = GetNextWindow(w)) {
            for (RKHotspot* h = g_RKHotspotList; h; h = h->m_next) {
                if (!Usable(h) || !h->m_buffer || h->m_buffer->GetWindow() != w)
                    continue;
                RKHotspot* f = Focused();
                // A focus already in this window's buffer is kept; otherwise the group's default
                // control, its first in tab order, or h itself takes it.
                if (!f || f->m_buffer != h->m_buffer) {
                    RKHotspot* to = FirstWithFlag(RKHF_DEFAULT, h->m_group);
                    if (!to)
                        to = RKCollectFocusable(h->m_group);
                    if (!to)
                        to = h;
                    g_RKFocusId = to->m_id;
                    // Lets Enter act on this control when the mouse is over none.
                    if (!underMouse)
                        underMouse = to;
                }
                moved = true;
                break;
            }
        }
    }
    std::uint32_t group = 0;
    if (RKHotspot* f = Focused())
        group = f->m_group;
    else if (underMouse)
        group = underMouse->m_group;
    else if (g_RKHotspotList)
        group = g_RKHotspotList->m_group;

    std::uint32_t result = 0;
    switch (key) {
    case kKeyCurrent:
        result = g_RKFocusId;
        break;
    case kKeyTab:
        result = RKNextFocus(group, flags);
        break;
    case kKeyEnter:
        if (underMouse)
            result = underMouse->m_id;
        else if (RKHotspot* d = FirstWithFlag(RKHF_DEFAULT, group))
            result = d->m_id;
        break;
    case kKeyEscape:
        if (RKHotspot* c = FirstWithFlag(RKHF_CANCEL, group))
            result = c->m_id;
        break;
    case kKeyLeft:
        result = RKFocusDirectional(group, -1, 0, flags);
        break;
    case kKeyUp:
        result = RKFocusDirectional(group, 0, -1, flags);
        break;
    case kKeyRight:
        result = RKFocusDirectional(group, 1, 0, flags);
        break;
    case kKeyDown:
        result = RKFocusDirectional(group, 0, 1, flags);
        break;
    default:
        break;
    }
    if (result && (flags & RKFN_MOVE)) {
        RKSetFocusControl(result, true);
        if (RKHotspot* h = RKFindHotspot(result, 0)) {
            // This frame's tracking sees the pointer on the control already.
            g_RKMouseX = CentreX(h);
            g_RKMouseY = CentreY(h);
            // The coordinates above belong to this buffer and carry no view offset, unlike the
            // screen point RKSetFocusControl computes.
            g_RKMouseBuffer = h->m_buffer;
        }
    }
    // Only a key that designates a control becomes a press: a click every
    // frame at wherever the mouse rests would press what lies under it.
    if (result && (flags & (RKFN_CLICK | RKFN_DOUBLE_CLICK))) {
        g_RKMouseButtons[0] |= RKMB_PRESSED | ((flags & RKFN_DOUBLE_CLICK) ? RKMB_DOUBLE : 0);
        g_RKLastPress = RKMousePoint{g_RKMouseBuffer, g_RKMouseX, g_RKMouseY, g_RKMouseTime};
        g_RKMouseClicked = true;
    }
    // The focus follows the result even without RKFN_MOVE; a key that finds nothing leaves it.
    if (result)
        g_RKFocusId = result;
    return result;
}
