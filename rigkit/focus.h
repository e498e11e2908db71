#pragma once
// Keyboard focus over the hotspot list: one hotspot holds the focus; Tab
// walks the focusable controls in tab order, the arrows move to the nearest
// control in that direction, Enter presses the default control and Escape
// the cancel control. Moving the focus moves the pointer onto the control
// and tells it (state 0x4), and a key can become a simulated press, so the
// buttons need no keyboard code of their own.

#include <cstdint>

class RKHotspot;

// The focused hotspot's id (0: none); it survives screens, by id only.
extern std::uint32_t g_RKFocusId;

// Navigation flags; the latched key flags come in the low bits.
inline constexpr std::uint32_t RKFN_BACKWARDS = 0x00004; // Shift
inline constexpr std::uint32_t RKFN_ALL_GROUPS = 0x00100;
inline constexpr std::uint32_t RKFN_SAME_TAB = 0x00200; // only the focused control's tab order
inline constexpr std::uint32_t RKFN_WRAP = 0x00400;
inline constexpr std::uint32_t RKFN_MOUSE_FIRST = 0x00800; // the control under the mouse takes the focus
inline constexpr std::uint32_t RKFN_CAPTURED_FIRST = 0x01000;
inline constexpr std::uint32_t RKFN_ACTIVE_WINDOW = 0x02000; // follow the active window's controls
inline constexpr std::uint32_t RKFN_MOVE = 0x04000; // focus the result, pointer on it
inline constexpr std::uint32_t RKFN_CLICK = 0x08000; // then a left press at the pointer
inline constexpr std::uint32_t RKFN_DOUBLE_CLICK = 0x10000;

// Selectors of RKSetFocusControl.
inline constexpr std::uint32_t RKFOCUS_DEFAULT = 0x10;
inline constexpr std::uint32_t RKFOCUS_CANCEL = 0x20;

// Gives the focus to a control by id or selector; with activate a captured
// other control is ended (state 0x2), the pointer goes to the control's
// centre and the control hears state 0x4. Answers the previous focus id; an
// unknown id changes nothing.
std::uint32_t RKSetFocusControl(std::uint32_t idOrSelector, bool activate);
// The control a key designates (keys 1 the focus, 9 Tab, 13 Enter, 27
// Escape, 37-40 the arrows), 0 for none.
std::uint32_t RKFocusNavigate(int key, std::uint32_t flags);
std::uint32_t RKNextFocus(std::uint32_t group, std::uint32_t flags);
// Exactly one of dx, dy is +-1.
std::uint32_t RKFocusDirectional(std::uint32_t group, int dx, int dy, std::uint32_t flags);
// The focusable hotspots of a group (0: all) chained through the collection
// link by group, tab order, then id.
RKHotspot* RKCollectFocusable(std::uint32_t group);
