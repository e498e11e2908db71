#pragma once
// The network state the headless game reads: whether network play is on,
// who hosts, whose turn it is, which player is this machine's, and the
// player slots of the network game. Network play writes it; outside network
// play it stays zero.

#include <cstdint>

// Non-zero while the program is in network play.
extern std::uint8_t g_NetworkMode;
// Non-zero when the local player hosts the network game.
extern std::uint8_t g_NetIsHost;
// The local player's lobby id in the network match.
extern std::uint32_t g_NetLocalPlayerId;
// The lobby id of the player whose turn it is; equal to g_NetLocalPlayerId
// when the local player shoots.
extern std::uint32_t m_turnID;

// Player statuses set by the match code.
inline constexpr std::uint16_t kNetStatusReadyForShot = 3;
inline constexpr std::uint16_t kNetStatusShotUnderWay = 5;
inline constexpr std::uint16_t kNetStatusBallsAtRest = 6;
inline constexpr std::uint16_t kNetStatusNewRack = 7;
inline constexpr std::uint16_t kNetStatusAnswering = 8;
inline constexpr std::uint16_t kNetStatusWaitingAnswer = 9;
inline constexpr std::uint16_t kNetStatusLeaving = 10;
inline constexpr std::uint16_t kNetStatusLeft = 11;

inline constexpr int kNetPlayerSlotCount = 4;
inline constexpr int kNetPlayerNameSize = 20;

struct NetPlayerSlot {
    std::uint32_t playerId = 0; // 0: the slot is empty
    std::uint16_t status = 0;
    std::uint8_t index = 0;
    std::uint8_t away = 0;
    char name[kNetPlayerNameSize] = {};
};
extern NetPlayerSlot g_NetPlayerSlots[kNetPlayerSlotCount];

// Whether the local player is the shooter; outside network play both ids
// are 0, so it is.
bool LocalPlayerShoots();

// The slots that hold a player.
int CountNetPlayers();
// The slot of a lobby id, null for 0 or an id without a slot.
NetPlayerSlot* FindNetPlayer(std::uint32_t id);
