#pragma once
// The global hotspot list: every clickable thing of the library's screens is
// a rectangle on a buffer with an id, a group, a cursor and three behaviours
// (draw, step, notify). The list runs by descending group, then descending
// id, so one group's hotspots are contiguous and higher groups are offered
// the mouse first and drawn last. The list never owns its hotspots.

#include <cstdint>

class RKBuffer;

struct RKRect {
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
};

// Hotspot flags (buttons add their own).
inline constexpr std::uint32_t RKHF_EVERY_FRAME = 0x001; // stepped without a click
inline constexpr std::uint32_t RKHF_JUST_ADDED = 0x002; // a tracking walk stops here
inline constexpr std::uint32_t RKHF_HIDDEN = 0x004;
inline constexpr std::uint32_t RKHF_DISABLED = 0x008;
inline constexpr std::uint32_t RKHF_DEFAULT = 0x010; // Enter
inline constexpr std::uint32_t RKHF_CANCEL = 0x020; // Escape
inline constexpr std::uint32_t RKHF_REDRAW_BEHIND = 0x040;
inline constexpr std::uint32_t RKHF_FOCUSABLE = 0x080;
inline constexpr std::uint32_t RKHF_BUTTON = 0x100;
inline constexpr std::uint32_t RKHF_FIRE_ON_CONSUME = 0x200; // told when its group consumed the input
inline constexpr std::uint32_t RKHF_NOTIFY_ONLY = 0x400;
inline constexpr std::uint32_t RKHF_ALWAYS_DRAW = 0x800;

// The input state word passed through step and notify.
inline constexpr std::uint32_t RKHS_INSIDE = 0x001;
inline constexpr std::uint32_t RKHS_CONSUMED = 0x100;
inline constexpr std::uint32_t RKHS_NOTIFY = 0x200;

class RKHotspot;
using RKHotspotDrawFn = void (*)(RKHotspot* hotspot);
using RKHotspotStepFn = std::uint32_t (*)(RKHotspot* hotspot, std::uint32_t state);
using RKHotspotNotifyFn = std::uint32_t (*)(std::uint32_t id, std::uint32_t state);

class RKHotspot : public RKRect {
public:
    RKHotspot() = default;
    virtual ~RKHotspot() = default;
    RKHotspot(const RKHotspot&) = delete;
    RKHotspot& operator=(const RKHotspot&) = delete;

    virtual void Draw() { }
    // Asks for a notification when the left button went down this frame.
    virtual std::uint32_t Step(std::uint32_t state);
    // Sends RKM_NOTIFY to the window of the buffer; the answer is the state.
    virtual std::uint32_t Notify(std::uint32_t state);

    bool Holds(std::int32_t x, std::int32_t y) const
    {
        return x >= m_x && x < m_x + m_width && y >= m_y && y < m_y + m_height;
    }

    RKHotspot* m_next = nullptr; // before registration: more hotspots to register with it
    RKHotspot* m_prev = nullptr;
    RKHotspot* m_collected = nullptr; // RKCollectHotspots' chain
    std::uint32_t m_id = 0; // 0 before registration: a free id is given
    std::uint32_t m_type = 0;
    std::uint32_t m_group = 0;
    std::int32_t m_cursor = 0; // wanted while the mouse is over it; 0 none
    std::uint32_t m_flags = 0;
    std::int32_t m_redraw = 0; // how many more times RKDrawHotspots (0, 0) draws it
    std::uint32_t m_tabOrder = 0;
    RKBuffer* m_buffer = nullptr;
    RKHotspotDrawFn m_drawCallback = nullptr;
    RKHotspotStepFn m_stepCallback = nullptr;
    RKHotspotNotifyFn m_notifyCallback = nullptr;
};

extern RKHotspot* g_RKHotspotList;
extern RKHotspot* g_RKHotspotTail;
extern RKHotspot* g_RKCapturedHotspot;
// The hotspot a walk is processing, and whether it was unregistered meanwhile.
extern RKHotspot* g_RKHotspotCursor;
extern bool g_RKHotspotRemoved;
extern bool g_RKHotspotsAdded;
// The group id handed out last (interfaces are numbered in groups of 100).
extern std::uint32_t g_RKNextGroupId;

// Id 0 with a group names every hotspot of that group.
int RKRegisterHotspot(RKHotspot* hotspot);
RKHotspot* RKUnregisterHotspots(std::uint32_t id, std::uint32_t group);
RKHotspot* RKFindHotspot(std::uint32_t id, std::uint32_t group);
std::uint32_t RKSetHotspotFlags(std::uint32_t flags, std::uint32_t id, std::uint32_t group);
std::uint32_t RKClearHotspotFlags(std::uint32_t flags, std::uint32_t id, std::uint32_t group);
std::int32_t RKSetHotspotRedraw(std::int32_t count, std::uint32_t id, std::uint32_t group);
RKHotspot* RKSetHotspotCallbacks(
    std::uint32_t id, RKHotspotDrawFn draw, RKHotspotStepFn step, RKHotspotNotifyFn notify);
int RKMoveHotspots(std::uint32_t id, std::uint32_t group, std::uint32_t newGroup);
RKHotspot* RKCollectHotspots(RKHotspot* start, std::uint32_t group, std::uint32_t flagMask);
RKHotspot* RKNextHotspotInGroup(std::uint32_t id, std::uint32_t group);
// From start (the head when null) on, the first under the latched mouse.
RKHotspot* RKHotspotAtMouse(RKHotspot* start = nullptr);
std::uint32_t RKFireHotspot(std::uint32_t id, std::uint32_t state);
void RKFireHotspotGroup(std::uint32_t id, std::uint32_t group, std::uint32_t minimumGroup);

// Once per frame after RKInput::Update.
void RKTrackHotspots(std::uint32_t minimumGroup);
int RKDrawHotspots(std::uint32_t id, std::uint32_t group);

// Empties the list and the walk state (the hotspots are not deleted).
void RKResetHotspotsForTest();
