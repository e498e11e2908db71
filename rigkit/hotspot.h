#pragma once
// The global hotspot list and interfaces. Stand-in until interface files
// land: the list is empty, so tracking and drawing reach nothing.

#include <cstdint>

class RKBuffer;

// The group id handed out last (interfaces are numbered in groups of 100).
extern std::uint32_t g_RKNextGroupId;

void RKTrackHotspots(std::uint32_t minimumGroup);
int RKDrawHotspots(std::uint32_t id, std::uint32_t group);

// One loaded interface file: its hotspots' group and the buffer they lie on.
class RKInterface {
public:
    virtual ~RKInterface() = default;

    std::uint32_t m_groupId = 0; // 0 when nothing is loaded
    RKBuffer* m_buffer = nullptr;
};
