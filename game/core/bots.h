#pragma once
// The computer players: who is one (a configuration file named after the
// player in the gamelogic folder), how well and how fast it plays, and the
// lines a computer player logged in to the lobby chats.

#include "game/core/balls.h"

#include <cstdint>
#include <string>
#include <vector>

// Bits of BotConfig::m_flags.
inline constexpr std::uint32_t kBotHuman = 1u; // no file, not allowed, or "shoots" 0
inline constexpr std::uint32_t kBotShoots = 2u;
inline constexpr std::uint32_t kBotCombos = 4u; // plays combination shots
inline constexpr std::uint32_t kBotBankShots = 8u; // read; every player tries banks

// One player slot's configuration; every field 0 when default-made.
struct BotConfig {
    BotConfig() = default;
    // Reads the file of the player called name (see LoadBots).
    explicit BotConfig(const char* name);

    std::uint32_t m_flags = 0;
    std::uint32_t m_strikeTime = 0; // timeGetTime of the pending stroke, 0 none
    std::uint32_t m_thinkUntil = 0; // timeGetTime before which it does not strike
    float m_aimError = 0.0f; // 1 - skill, scaled by the difficulty; 0..1
    float m_power = 0.0f; // stroke power of shots without a computed one
    float m_breakPower = 0.0f;
    std::int32_t m_shotDelay = 0; // ms of thinking before the stroke is set
    std::int32_t m_strikeDelay = 0; // ms from then to the stroke
    std::int32_t m_speedy = 0; // non-zero: its shots run in fast-forward
};

// One per player slot of the match, null for a human; owned here.
extern BotConfig* g_BotConfigs[kPlayerCount];

// At match set-up: a configuration for every player of the match, and the
// pocket aim points. FreeBots deletes the configurations (set-up, tear-down).
void LoadBots();
void FreeBots();

// Whether name may name a configuration file: non-empty, and none of
// \ / : | * ? (a name from the lobby must not reach another folder).
bool IsBotFileName(const char* name);

// The events a computer player may chat about: the chat types 0..13 of its
// configuration (1 and 3 are loaded but never sent).
enum BotChatKind : int {
    kChatGreeting = 0,
    kChatReply = 2,
    kChatShootAgain = 4,
    kChatOtherShootsAgain = 5,
    kChatRackDecidedHere = 6,
    kChatRackDecidedElsewhere = 7,
    kChatOtherPassesTurn = 8,
    kChatOwnPassesTurn = 9,
    kChatOwnBallOnFloor = 10,
    kChatOtherBallOnFloor = 11,
    kChatOwnMessage = 12,
    kChatOtherMessage = 13,
};
inline constexpr int kBotChatKinds = 14;

struct BotChatTable {
    std::int32_t percent = 0; // chance of speaking
    std::vector<std::string> lines;
};
extern BotChatTable g_BotChat[kBotChatKinds];
// 1 while chat tables are loaded for a chatting computer player.
extern std::uint8_t g_BotChatting;
// The local player of a network game is a computer player (set with the
// chat tables): popups and invitations are answered without asking.
extern std::uint8_t g_LocalPlayerIsBot;
// timeGetTime before which no reply or idle chatter is sent.
extern std::uint32_t g_NextBotChatTime;

// After a lobby log-in: the chat lines of the computer player of that name
// (a name of 5..10 characters ending in "_bot", with computer players on).
void LoadBotChat(const char* name);
// Frees the chat lines; at program shutdown.
void FreeBotChat();
// The lobby screens, once per frame: a whispered greeting to every free
// lobby player not greeted yet.
void GreetNewPlayers();
// A chat line arrived from sender: perhaps a reply, at most every 30 s.
void BotReplyToChat(const char* sender);
// A chatting computer player may say a line of that kind, to one player by
// name or (null) to everybody.
void BotChat(BotChatKind kind, const char* to = nullptr);
