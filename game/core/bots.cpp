/*
 * Turns a player's name into a computer player. LoadBots builds one BotConfig per match slot from
 * a configuration file named after the player, and the shot search reads skill, powers and delays
 * from it. LoadBotChat does the same for a lobby log-in: it fills g_BotChat and sets the two chat
 * flags, without which the chat functions return at once. Greetings, replies and game events then
 * pass through BotChat, which filters them, to Speak, which rolls the chance and picks a line.
 */
#include "game/core/bots.h"

#include "game/core/botshots.h"
#include "game/core/catalogue.h"
#include "game/core/frontend.h"
#include "game/core/netstate.h"
#include "game/core/poolmatch.h"
#include "game/core/prefs.h"
#include "game/core/startup.h"
#include "platform/time.h"
#include "rigkit/file.h"
#include "rigkit/random.h"

#include <cctype>
#include <cstdio>
#include <cstring>

BotConfig* g_BotConfigs[kPlayerCount] = {};
BotChatTable g_BotChat[kBotChatKinds];
std::uint8_t g_BotChatting = 0;
std::uint8_t g_LocalPlayerIsBot = 0;
std::uint32_t g_NextBotChatTime = 0;

namespace {

constexpr const char* kBotFolder = "gamelogic";
constexpr const char* kBotSection = "bot";
constexpr const char* kChatSection = "chat";
constexpr std::size_t kPathSize = 512;
constexpr std::size_t kSectionNameMax = 39;
constexpr std::size_t kChatLineMax = 254;
constexpr std::uint32_t kChatInterval = 30000;
constexpr int kLobbyIds = 255;
// The card games, whose turns pass too often to remark on.
constexpr std::uint8_t kQuietGameA = 7;
constexpr std::uint8_t kQuietGameB = 15;

// Indexed by lobby id. A mark lasts while that player stays free, so someone who leaves or becomes
// busy is greeted again on return.
std::uint8_t s_greeted[kLobbyIds] = {};

// The configuration file of name: false when the name may not name one or
// the path does not fit.
bool BotFilePath(const char* name, char (&path)[kPathSize])
{
    if (!IsBotFileName(name))
        return false;
    char file[kPathSize];
    // snprintf returns the length it wanted to write, so a result of the buffer size or more means
    // the name was cut; a cut name could open another player's file.
    if (std::snprintf(file, sizeof file, "%s.cfg", name) >= static_cast<int>(sizeof file))
        return false;
    LocateFile(path, sizeof path, file, kBotFolder);
    return path[0] != '\0';
}

bool BotFileExists(const char* name, char (&path)[kPathSize])
{
    return BotFilePath(name, path) && RKFileExists(path, true);
}

// Ends in "_bot", without regard to case.
bool EndsInBot(const char* name, std::size_t length)
{
    static constexpr char kSuffix[] = "_bot";
    constexpr std::size_t n = sizeof kSuffix - 1;
    if (length < n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        // tolower is undefined for negative values, which a plain char above 127 may be; hence the
        // unsigned step.
        const auto c = static_cast<unsigned char>(name[length - n + i]);
        if (std::tolower(c) != kSuffix[i])
            return false;
    }
    return true;
}

// A string of the file, cut to max characters.
std::string ReadCut(const char* key, const char* section, const char* path, std::size_t max)
{
    const char* s = ReadPrefString(key, "", section, path);
    std::string out = s ? s : "";
    if (out.size() > max)
        out.resize(max);
    return out;
}

// The file holds hundredths: 150 becomes 1.5. A value out of range is replaced by the fallback,
// not clamped, so a power of 600 (6.0, above 5.0) plays as 1.0.
float ScaledInRange(int value, float low, float high, float fallback)
{
    const float v = static_cast<float>(value) * 0.01f;
    return v < low || v > high ? fallback : v;
}

void ClearChat()
{
    for (BotChatTable& table : g_BotChat)
        table = BotChatTable{};
}

// Speaks one line of a type, perhaps.
void Speak(BotChatKind kind, const char* to)
{
    const BotChatTable& table = g_BotChat[kind];
    if (table.lines.empty())
        return;
    // The roll is 0..99, so 100 percent speaks on every call and 0 percent never does.
    if (static_cast<std::int32_t>(RKRandom() % 100) >= table.percent)
        return;
    const std::string& line = table.lines[RKRandom() % table.lines.size()];
    g_FrontEnd.SendChatLine(line.c_str(), to);
}

} // namespace

bool IsBotFileName(const char* name)
{
    return name && name[0] != '\0' && std::strpbrk(name, "\\/:|*?") == nullptr;
}

BotConfig::BotConfig(const char* name)
{
    char path[kPathSize];
    const bool allowed = g_Prefs.Practice || g_Prefs.AttractDemo || g_Prefs.BotsActive;
    // BotFileExists also fills path, which every read below uses. On this early return the numeric
    // fields keep their default 0.
    if (!allowed || !BotFileExists(name, path)) {
        m_flags = kBotHuman;
        return;
    }
    m_flags |= ReadPrefInt("shoots", 0, kBotSection, path) != 0 ? kBotShoots : kBotHuman;
    if (ReadPrefInt("combos", 0, kBotSection, path) != 0)
        m_flags |= kBotCombos;
    if (ReadPrefInt("bankshots", 0, kBotSection, path) != 0)
        m_flags |= kBotBankShots;
    m_power = ScaledInRange(ReadPrefInt("power", 50, kBotSection, path), 0.0f, 5.0f, 1.0f);
    m_breakPower = ScaledInRange(ReadPrefInt("break", 150, kBotSection, path), 0.0f, 5.0f, 1.0f);
    m_shotDelay = ReadPrefInt("shotdelay", 2000, kBotSection, path);
    m_strikeDelay = ReadPrefInt("strikedelay", 1000, kBotSection, path);
    const float skill = ScaledInRange(ReadPrefInt("skill", 70, kBotSection, path), 0.0f, 1.0f, 0.6f);
    m_speedy = ReadPrefInt("speedy", 0, kBotSection, path);
    m_aimError = 1.0f - skill;
    // Skill 70 gives an error of 0.3, which mode 0 lowers to 0.27 and mode 2 raises to 0.33. Skill
    // 0 in mode 2 would reach 1.1, hence the cap below.
    if (g_Prefs.GamePlayMode == 0)
        m_aimError *= 0.9f;
    else if (g_Prefs.GamePlayMode == 2)
        m_aimError *= 1.1f;
    if (m_aimError > 1.0f)
        m_aimError = 1.0f;
}

void LoadBots()
{
    // The slots own their configurations, so the old ones go before the pointers are overwritten.
    // This also resets the shot search, whose state belongs to the previous match.
    FreeBots();
    // In network play the flag set at lobby log-in has to survive match set-up, so only a local
    // match clears it.
    if (!g_NetworkMode)
        g_BotChatting = 0;
    const std::int32_t players = g_Match.m_playerCount;
    for (std::int32_t i = 0; i < players && i < kPlayerCount; ++i)
        g_BotConfigs[i] = new BotConfig(g_PlayerNames[i]);
    g_BotThinkingShown = ReadPrefInt("ThinkingBots", 0) != 0 ? 1 : 0;
    ComputePocketAims();
}

void FreeBots()
{
    for (BotConfig*& config : g_BotConfigs) {
        delete config;
        config = nullptr;
    }
    ResetBotThinking();
}

void LoadBotChat(const char* name)
{
    g_BotChatting = 0;
    g_LocalPlayerIsBot = 0;
    ClearChat();
    const std::size_t length = name ? std::strlen(name) : 0;
    // With the suffix taking four characters, a length of at least 5 leaves one or more in front
    // of it.
    if (!g_Prefs.BotsActive || length < 5 || length > 10 || !EndsInBot(name, length))
        return;
    char path[kPathSize];
    if (!BotFileExists(name, path))
        return;
    g_BotChatting = 1;
    g_LocalPlayerIsBot = 1;
    // Keys in the file count from 1 while the tables count from 0: chatType1 names the section of
    // the greeting, kind 0. A kind without a section keeps an empty table, and Speak stays silent
    // for it.
    for (int t = 0; t < kBotChatKinds; ++t) {
        char key[24];
        std::snprintf(key, sizeof key, "chatType%d", t + 1);
        const std::string section = ReadCut(key, kChatSection, path, kSectionNameMax);
        if (section.empty())
            continue;
        BotChatTable& table = g_BotChat[t];
        const int count = ReadPrefInt("count", 0, section.c_str(), path);
        table.percent = ReadPrefInt("percent", 100, section.c_str(), path);
        for (int j = 1; j <= count; ++j) {
            std::snprintf(key, sizeof key, "chat%d", j);
            table.lines.push_back(ReadCut(key, section.c_str(), path, kChatLineMax));
        }
    }
}

void FreeBotChat()
{
    TraceStartup("FreeBotChat");
    // The chat flags stay as they are; with every table empty, Speak returns before it picks a
    // line.
    ClearChat();
}

void GreetNewPlayers()
{
    if (!g_BotChatting)
        return;
    for (int id = 0; id < kLobbyIds; ++id) {
        const auto lobbyId = static_cast<std::uint32_t>(id);
        if (lobbyId == g_NetLocalPlayerId || !g_FrontEnd.IsLobbyPlayerFree(lobbyId)) {
            s_greeted[id] = 0;
            continue;
        }
        if (s_greeted[id])
            continue;
        // The name is copied: the lookup's buffer may be reused by the send.
        const std::string name = g_FrontEnd.LobbyPlayerName(lobbyId);
        // The mark is set even when the roll in Speak keeps quiet, so each arrival gets one chance
        // of a greeting and not one per frame.
        BotChat(kChatGreeting, name.c_str());
        s_greeted[id] = 1;
    }
}

void BotReplyToChat(const char* sender)
{
    if (!g_BotChatting)
        return;
    const std::size_t length = sender ? std::strlen(sender) : 0;
    // Other computer players get no answer; otherwise two of them could keep replying to each
    // other.
    if (length > 4 && EndsInBot(sender, length))
        return;
    if (g_FrontEnd.LobbyGameId() != 0)
        return;
    const std::uint32_t now = plat::timeGetTime();
    if (now <= g_NextBotChatTime)
        return;
    // The wait starts before the roll, so a reply that Speak drops still uses up the 30 seconds.
    // Idle chatter in UpdateBots shares this time.
    g_NextBotChatTime = now + kChatInterval;
    BotChat(kChatReply);
}

void BotChat(BotChatKind kind, const char* to)
{
    // The kind indexes g_BotChat directly in Speak, so it is bounded here.
    if (!g_BotChatting || kind < 0 || kind >= kBotChatKinds)
        return;
    const bool quietGame = g_SelectedGameId == kQuietGameA || g_SelectedGameId == kQuietGameB;
    if (quietGame && (kind == kChatOtherPassesTurn || kind == kChatOwnPassesTurn))
        return;
    Speak(kind, to);
}
