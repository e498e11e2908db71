#pragma once
// The rectangles of a buffer that changed since it was last shown. Nodes
// come from one pool shared by every list and are never freed.

#include <cstdint>

class RKBuffer;

inline constexpr std::uint32_t RKDIRTY_OUTLINE = 0x04;
inline constexpr std::uint32_t RKDIRTY_MERGE = 0x08;
inline constexpr std::uint32_t RKDIRTY_TRIM = 0x10;
inline constexpr std::uint32_t RKDIRTY_DISABLED = 0x20;
// A new list's flags.
inline constexpr std::uint32_t RKDIRTY_NEW_LIST = 0x09;

struct RKDirtyRect {
    RKDirtyRect* next = nullptr;
    std::int32_t area = 0;
    std::uint32_t flags = 0; // 0x02 on the first node of each pool block
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0; // exclusive
    std::int32_t bottom = 0;
};

struct RKDirtyPool {
    std::int32_t count = 0;
    RKDirtyRect* free = nullptr;
};
extern RKDirtyPool g_RKDirtyPool;

class RKDirty {
public:
    // Grows the pool by n nodes; answers the pool's node count (0 when n < 0
    // or the block cannot be had).
    static int Init(int n);
    // clip: x, y, w, h or null.
    static void Add(RKDirty* list, int x, int y, int w, int h, const std::int32_t* clip);
    static void AddLine(RKDirty* list, int x0, int y0, int x1, int y1, const std::int32_t* clip);
    // Presents each rectangle, newest first, through the buffer (null: the
    // current buffer); the list stays.
    static void Flush(RKDirty* list, RKBuffer* buffer);
    // Every rectangle back to the pool; the flags stay.
    static void Reset(RKDirty* list);

    RKDirtyRect* m_head = nullptr;
    std::int32_t m_totalArea = 0;
    std::uint32_t m_flags = RKDIRTY_NEW_LIST;
    // Bounding box of what was added since the last reset; 0 when empty.
    std::int32_t m_left = 0;
    std::int32_t m_top = 0;
    std::int32_t m_right = 0;
    std::int32_t m_bottom = 0;
};
