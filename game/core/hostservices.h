#pragma once
// The program's side of the rules plug-in interface: the eighteen host
// services of the match record and the command dispatcher behind
// m_command.
//
// Stand-in until the host services land. What works: every service that
// only reads or writes the record, the balls, the rack places, the head
// string, the pockets, the sound manager's game range and the preferences
// (target ball, next player, bounded formatting, ball in hand, rack-place
// swaps, ball access, random numbers, the head-string test, pocket
// selection, flags, scores), and the commands that do only that: 1, 2 and 13
// (rack over, new rack), 6 (only the record: one rules message per shot and
// its expiry; no message line is drawn), 10, 11, 16 and 17 (the pocket
// choice, without flash, aim or camera), 18, 19, 20, 22 (the looks, without
// the texture cache), 35, 37, 38, 39. What does not: flashes (ShowFlash
// does nothing), questions (3, 4, 5, 15, 27, 29, 34 ask nobody and answer
// 0, the second button), the message popup (28), sounds (7, 8), particles
// and explosions (9, 24, 25, 30, 31), textures (21, 23 answer 0), the panel
// sprite (32), the turn (33), the respot (36 leaves the mask as it is), the
// peer wait (41), computer players (42 answers 0) and the music pause (43).

#include "game/core/balls.h"
#include "game/core/poolmatch.h"

#include <cstddef>
#include <cstdint>

// The shared colour table: indexes 1..10; any other index selects colour 5.
inline constexpr int kPaletteColours = 10;
extern RgbColour g_ColourPalette[kPaletteColours];
const RgbColour& PaletteColour(std::int32_t index);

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
void ShowFlash(std::int32_t id);
std::int32_t SelectPocket(std::int32_t pocket);
void HostStartArrowEffect(std::int32_t player, std::int32_t value, float x, float y, float z);
void HostClearArrowEffects();
void SetGameSoundRange(std::int32_t first, std::int32_t end);
void SetMatchFlags(std::uint32_t bits);
std::uint32_t TestMatchFlags(std::uint32_t bits);
std::uint32_t ClearMatchFlags(std::uint32_t bits);
std::int32_t AddPlayerScore(std::int32_t player, std::int32_t points);
