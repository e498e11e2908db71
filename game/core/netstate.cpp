/*
 * Holds the network state the match code shares and finds players by lobby id, with 0 marking an
 * empty slot.
 */
#include "game/core/netstate.h"

std::uint8_t g_NetworkMode = 0;
std::uint8_t g_NetIsHost = 0;
std::uint32_t g_NetLocalPlayerId = 0;
std::uint32_t m_turnID = 0;
NetPlayerSlot g_NetPlayerSlots[kNetPlayerSlotCount];

bool LocalPlayerShoots()
{
    return m_turnID == g_NetLocalPlayerId;
}

int CountNetPlayers()
{
    int count = 0;
    for (const NetPlayerSlot& slot : g_NetPlayerSlots) {
        if (slot.playerId != 0)
            ++count;
    }
    return count;
}

NetPlayerSlot* FindNetPlayer(std::uint32_t id)
{
    // Without this test, id 0 would match the first empty slot.
    if (id == 0)
        return nullptr;
    for (NetPlayerSlot& slot : g_NetPlayerSlots)
        if (slot.playerId == id)
            return &slot;
    return nullptr;
}
