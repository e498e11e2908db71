#pragma once
// The program's side of the rules plug-in interface: the eighteen host
// services of the match record, the command dispatcher behind m_command and
// the match operations the play screen and the computer players share (the
// pocket marker, the players' names and places).

#include "game/core/balls.h"
#include "game/core/poolmatch.h"

#include <cstddef>
#include <cstdint>

// Ball index 0..15, player index 0..3.
bool IsBallIndex(std::intptr_t n);
bool IsPlayerIndex(std::intptr_t n);

// The shared colour table: indexes 1..10; any other index selects colour 5.
inline constexpr int kPaletteColours = 10;
extern RgbColour g_ColourPalette[kPaletteColours];
const RgbColour& PaletteColour(std::int32_t index);

// Index + 1 of the player the question on screen asks, 0 before any.
extern std::int32_t g_AskedPlayer;

// Fills every host-service slot of the record but m_nextPlayerIndex, which
// the match set-up fills after it has counted the players.
void FillHostServices(PoolMatch& match);
void FillNextPlayerIndex(PoolMatch& match);

// The services, as the slots hold them.
void SetTargetBall(std::int32_t ball, std::int32_t notify);
std::int32_t NextPlayerIndex();
std::int32_t FormatText(char* buffer, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
std::int32_t IsBallInHand();
void SwapRackPlaces(std::int32_t a, std::int32_t b);
BallState* GetBall(std::int32_t ball);
std::uint32_t HostRandom();
std::intptr_t HostCommand(std::int32_t code, std::intptr_t a, std::intptr_t b);
std::int32_t IsBehindHeadString(float x, float y, float z);
// Calls pocket 1..pocket count and marks it; any other number does nothing
// and answers the pocket count.
std::int32_t SelectPocket(std::int32_t pocket);
void HostStartArrowEffect(std::int32_t player, std::int32_t value, float x, float y, float z);
void HostClearArrowEffects();
void SetGameSoundRange(std::int32_t first, std::int32_t end);
void SetMatchFlags(std::uint32_t bits);
std::uint32_t TestMatchFlags(std::uint32_t bits);
std::uint32_t ClearMatchFlags(std::uint32_t bits);
std::int32_t AddPlayerScore(std::int32_t player, std::int32_t points);

// With a pocket called and no shot under way, marks it again.
void RefreshPocketMarker();
void CallClearArrowEffects();
// The message list of a kind: 0 with bit 0, else 1 with bit 1, else 2.
int MessageSlotOfKind(std::uint32_t flags);

// The buffer a rules text is formatted into.
inline constexpr std::size_t kRulesTextSize = 256;
// Text id formatted with count (1..3) of the names. The text is data: it is
// used as the format only when its conversions are exactly count "%s", else
// (and for count 0) it is copied as it stands; "" when no table holds it.
void FormatRulesText(char (&out)[kRulesTextSize], std::uint32_t id, int count, const char* n1 = "",
    const char* n2 = "", const char* n3 = "");

// The network status of the local player's slot (0 when no slot holds the
// local lobby id), and setting it.
std::uint16_t LocalNetStatus();
void SetLocalNetStatus(std::uint16_t status);

// Whether player index (0..3) is a computer player that plays its turns:
// its configuration says it shoots. The play screen's per-frame test.
bool IsComputerPlayer(std::int32_t player);
// Whether player index is the one at this machine: always outside network
// play; in it, when the player's network slot holds the local lobby id.
bool IsLocalPlayer(std::int32_t player);
// The player's name, "" outside 0..3.
const char* PlayerName(std::int32_t player);
