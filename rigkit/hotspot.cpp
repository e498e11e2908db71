#include "rigkit/hotspot.h"

std::uint32_t g_RKNextGroupId = 0;

void RKTrackHotspots(std::uint32_t)
{
}

int RKDrawHotspots(std::uint32_t, std::uint32_t)
{
    return 0;
}
