// Who is a computer player and how it plays, from the files of a gamelogic
// folder; the chat lines of a computer player in the lobby, and when it
// speaks them.
#include "game/core/bots.h"

#include "game/app/frontendsetup.h"
#include "game/core/botshots.h"
#include "game/core/frontend.h"
#include "game/core/hostservices.h"
#include "game/core/poolmatch.h"
#include "game/core/prefs.h"
#include "game/core/startup.h"
#include "platform/path.h"
#include "platform/time.h"
#include "rigkit/window.h"
#include "tests/support/temp_dir.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The front end hooks and the clock are lambdas without captures, so what they record or read has
// to live outside the fixture. SetUp resets both variables for each test.
std::vector<std::string> s_sent;
std::uint32_t s_now = 1000;

// Gives each test an empty gamelogic folder, a clock that moves only when the test moves it, and a
// chat hook that collects lines instead of sending them. Preferences, front end hooks, bot tables
// and the selected game are globals, so SetUp saves or resets them and TearDown puts them back.
class BotsTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::strcpy(m_savedProgramDir, g_RKProgramDir);
        std::snprintf(g_RKProgramDir, sizeof g_RKProgramDir, "%s", plat::ToDosPath(m_dir.Path()).c_str());
        // The whole structure is saved, so a test may change preferences freely without undoing
        // it.
        m_prefs = g_Prefs;
        // Practice alone is enough for a bot file to count, and mode 1 leaves the aim error
        // unscaled. Tests of the other switches start from here.
        g_Prefs.Practice = 1;
        g_Prefs.AttractDemo = 0;
        g_Prefs.BotsActive = 0;
        g_Prefs.GamePlayMode = 1;
        s_sent.clear();
        s_now = 1000;
        plat::SetClockSourceForTest([] { return s_now; });
        g_FrontEnd.SendChatLine = [](const char* line, const char*) { s_sent.emplace_back(line); };
        // Zero lies before the test clock's 1000, so the first reply of a test is not held back by
        // an earlier one.
        g_NextBotChatTime = 0;
        m_gameId = g_SelectedGameId;
    }
    void TearDown() override
    {
        // Bots and chat tables go first, then the hooks and the clock, since tests install hooks
        // that read their own static data.
        FreeBots();
        LoadBotChat(nullptr);
        g_NextBotChatTime = 0;
        InstallFrontEnd();
        plat::SetClockSourceForTest({});
        g_Prefs = m_prefs;
        g_SelectedGameId = m_gameId;
        std::strcpy(g_RKProgramDir, m_savedProgramDir);
    }

    void WriteBot(const std::string& name, const std::string& text) const
    {
        m_dir.Write("gamelogic/" + name + ".cfg", text);
    }

    // The keys land in the [bot] section because nothing follows them yet; a caller that needs
    // another section must append it after this text.
    static std::string Bot(const std::string& keys) { return "[bot]\nshoots=1\n" + keys; }

    // A chatting player whose every type has one line "type <n>".
    void WriteChattingBot(const std::string& name) const
    {
        // The file counts types from 1 and the spoken text counts from 0, so chatType3 leads to
        // section lines3 and the line "type 2". The number in a sent line is thus the value of the
        // kBotChat kind asked for.
        std::string text = Bot("") + "[chat]\n";
        for (int t = 1; t <= kBotChatKinds; ++t)
            text += "chatType" + std::to_string(t) + "=lines" + std::to_string(t) + "\n";
        // A second loop, because a key belongs to the section above it: starting [lines1] inside
        // the first loop would take the remaining chatType keys out of [chat].
        for (int t = 1; t <= kBotChatKinds; ++t) {
            text += "[lines" + std::to_string(t) + "]\ncount=1\nchat1=type " + std::to_string(t - 1) + "\n";
        }
        WriteBot(name, text);
    }

    testsupport::TempDir m_dir;
    char m_savedProgramDir[sizeof g_RKProgramDir] = {};
    Prefs m_prefs;
    std::uint8_t m_gameId = 0;
};

// Covers a full file, a file with just the shooting key, files that leave the player human, names
// that reach outside the folder, and the preferences that switch computer players on.
TEST_F(BotsTest, Configuration_FromTheFileOrHuman)
{
    WriteBot("Ann",
        Bot("combos=1\nbankshots=1\npower=80\nbreak=200\nshotdelay=300\nstrikedelay=40\n"
            "skill=90\nspeedy=1\n"));
    const BotConfig ann("Ann");
    EXPECT_EQ(ann.m_flags, kBotShoots | kBotCombos | kBotBankShots);
    // Floats are compared exactly, so the expected values repeat the product with 0.01f rather
    // than a rounded literal such as 0.8f, which could differ in the last bit.
    EXPECT_EQ(ann.m_power, 80 * 0.01f);
    EXPECT_EQ(ann.m_breakPower, 200 * 0.01f);
    EXPECT_EQ(ann.m_shotDelay, 300);
    EXPECT_EQ(ann.m_strikeDelay, 40);
    EXPECT_EQ(ann.m_aimError, 1.0f - 90 * 0.01f);
    EXPECT_EQ(ann.m_speedy, 1);

    // A value of 2 still counts as shooting. The remaining keys are absent, so these are the
    // defaults: power 0.5, break 1.5, delays 2000 and 1000.
    WriteBot("Defaults", "[bot]\nshoots=2\n");
    const BotConfig defaults("Defaults");
    EXPECT_EQ(defaults.m_flags, kBotShoots);
    EXPECT_EQ(defaults.m_power, 0.5f);
    EXPECT_EQ(defaults.m_breakPower, 150 * 0.01f);
    EXPECT_EQ(defaults.m_shotDelay, 2000);
    EXPECT_EQ(defaults.m_strikeDelay, 1000);

    // A skill does not make a player: with shoots at 0 the result is the same as for a name
    // without a file.
    WriteBot("Resting", "[bot]\nshoots=0\nskill=90\n");
    EXPECT_EQ(BotConfig("Resting").m_flags, kBotHuman);
    EXPECT_EQ(BotConfig("Nobody").m_flags, kBotHuman);

    // Some folder's file must not make a lobby name a computer player.
    m_dir.Write("Sneaky.cfg", Bot(""));
    // The first two would reach the valid file just written one level above gamelogic; the others
    // hold characters with a meaning in paths or patterns, or nothing at all.
    for (const char* name : {"..\\Sneaky", "../Sneaky", "a:b", "a|b", "a*", "a?", ""})
        EXPECT_EQ(BotConfig(name).m_flags, kBotHuman) << name;

    // Ann's file is unchanged from here on, so just the preferences decide. With all three off she
    // is human; the demo or active bots alone are enough to bring her back.
    g_Prefs.Practice = 0;
    EXPECT_EQ(BotConfig("Ann").m_flags, kBotHuman);
    g_Prefs.AttractDemo = 1;
    EXPECT_EQ(BotConfig("Ann").m_flags & kBotShoots, kBotShoots);
    g_Prefs.AttractDemo = 0;
    g_Prefs.BotsActive = 1;
    EXPECT_EQ(BotConfig("Ann").m_flags & kBotShoots, kBotShoots);
}

// An out-of-range skill falls back to 60, an error of 0.4, which mode 0 scales to 0.36 and mode 2
// to 0.44. Skill 0 in mode 2 would give 1.1 and is held at 1. Power has two different fallbacks: a
// missing key gives 0.5, a value outside the range gives 1.0, and 500 is still inside it.
TEST_F(BotsTest, Configuration_RangesAndDifficulty)
{
    struct Case {
        const char* keys;
        int mode;
        float aimError;
        float power;
    };
    const float fallbackError = 1.0f - 0.6f;
    const Case cases[] = {
        {"skill=150\n", 1, fallbackError, 0.5f},
        {"skill=-5\n", 1, fallbackError, 0.5f},
        {"skill=150\n", 0, fallbackError * 0.9f, 0.5f},
        {"skill=150\n", 2, fallbackError * 1.1f, 0.5f},
        {"skill=0\n", 2, 1.0f, 0.5f}, // capped
        {"skill=100\npower=600\n", 1, 0.0f, 1.0f},
        {"skill=100\npower=500\n", 1, 0.0f, 5.0f},
        {"skill=100\npower=-1\n", 1, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        // One file is rewritten for each case, and the mode is set before the configuration is
        // built, since the scaling is part of m_aimError from then on.
        WriteBot("Case", Bot(c.keys));
        g_Prefs.GamePlayMode = c.mode;
        const BotConfig config("Case");
        EXPECT_EQ(config.m_aimError, c.aimError) << c.keys << " mode " << c.mode;
        EXPECT_EQ(config.m_power, c.power) << c.keys;
    }
}

// A human gets a configuration too, so a non-null entry does not mean a computer player;
// IsComputerPlayer has to look at it. The third name has a bot file but lies beyond the player
// count.
TEST_F(BotsTest, LoadBots_OnePerPlayerOfTheMatch_HostCommand42AsksTheCurrentOne)
{
    WriteBot("Ann", Bot(""));
    std::strcpy(g_PlayerNames[0], "Ben");
    std::strcpy(g_PlayerNames[1], "Ann");
    std::strcpy(g_PlayerNames[2], "Ann");
    // The count must stand before LoadBots, which takes it as the number of names to read.
    g_Match.m_playerCount = 2;
    LoadBots();
    ASSERT_NE(g_BotConfigs[0], nullptr);
    ASSERT_NE(g_BotConfigs[1], nullptr);
    EXPECT_EQ(g_BotConfigs[2], nullptr); // not in this match
    EXPECT_FALSE(IsComputerPlayer(0));
    EXPECT_TRUE(IsComputerPlayer(1));
    // The host command gets no player number, both arguments being 0, so its answer follows
    // m_currentPlayer.
    g_Match.m_currentPlayer = 1;
    EXPECT_EQ(HostCommand(kCmdIsComputerPlayer, 0, 0), 1);
    g_Match.m_currentPlayer = 0;
    EXPECT_EQ(HostCommand(kCmdIsComputerPlayer, 0, 0), 0);
    // Without configurations the query must answer false rather than read a freed entry.
    FreeBots();
    EXPECT_FALSE(IsComputerPlayer(1));
    ResetMatch();
}

// "a_bot" has five characters and "Abcdef_BOT" ten, the two ends of the allowed length, and the
// capitals show that case is ignored. "_bot" has four and "Abcdefg_bot" eleven. The last name has
// a fitting length and ending, so its path characters are what refuses it.
TEST_F(BotsTest, LoadBotChat_OnlyForLobbyNamesOfFiveToTenEndingInBot)
{
    g_Prefs.BotsActive = 1;
    struct Case {
        const char* name;
        bool chats;
    };
    const Case cases[] = {
        {"a_bot", true},
        {"Abcdef_BOT", true},
        {"_bot", false},
        {"Abcdefg_bot", false},
        {"Abcdef_bat", false},
        {"..\\x_bot", false},
    };
    for (const Case& c : cases) {
        // A chat file is written for each name, the refused ones included, so a refusal comes from
        // the name and not from a missing file.
        WriteChattingBot(c.name);
        LoadBotChat(c.name);
        EXPECT_EQ(g_BotChatting, c.chats ? 1 : 0) << c.name;
        EXPECT_EQ(g_LocalPlayerIsBot, c.chats ? 1 : 0) << c.name;
        EXPECT_EQ(g_BotChat[kChatReply].lines.size(), c.chats ? 1u : 0u) << c.name;
    }
    // The reverse: a fitting name without a file. After it comes a fitting name with a file but
    // BotsActive off; Practice is still on from SetUp and does not suffice for chat.
    LoadBotChat("nofile_bot");
    EXPECT_EQ(g_BotChatting, 0);
    WriteChattingBot("a_bot");
    g_Prefs.BotsActive = 0;
    LoadBotChat("a_bot");
    EXPECT_EQ(g_BotChatting, 0);
}

// Type 3 has a gap in its lines, type 5 a count of 0 and type 6 an empty section name. The count
// sets the size of the table, so the missing chat2 keeps its place and chat3 stays at index 2.
TEST_F(BotsTest, ChatTables_SectionsCountsPercentAndLines)
{
    g_Prefs.BotsActive = 1;
    WriteBot("x_bot",
        Bot("")
            + "[chat]\nchatType3=hello\nchatType5=quiet\nchatType6=\n"
              "[hello]\ncount=3\npercent=40\nchat1=Hi there\nchat3=Bye\n"
              "[quiet]\ncount=0\n");
    LoadBotChat("x_bot");
    ASSERT_EQ(g_BotChatting, 1);
    ASSERT_EQ(g_BotChat[kChatReply].lines.size(), 3u);
    EXPECT_EQ(g_BotChat[kChatReply].percent, 40);
    EXPECT_EQ(g_BotChat[kChatReply].lines[0], "Hi there");
    EXPECT_EQ(g_BotChat[kChatReply].lines[1], ""); // a missing key is an empty line
    EXPECT_EQ(g_BotChat[kChatReply].lines[2], "Bye");
    EXPECT_TRUE(g_BotChat[kChatShootAgain].lines.empty());
    EXPECT_TRUE(g_BotChat[kChatOtherShootsAgain].lines.empty());

    // Silent at 0 percent.
    WriteBot("x_bot", Bot("") + "[chat]\nchatType5=a\n[a]\ncount=1\npercent=0\nchat1=Never\n");
    LoadBotChat("x_bot");
    // Whether a line is spoken depends on a percentage, so one silent call would prove little;
    // fifty make a wrong chance very likely to show.
    for (int i = 0; i < 50; ++i)
        BotChat(kChatShootAgain);
    EXPECT_TRUE(s_sent.empty());
}

// The wait is strict: a reply at 1000 blocks one at 31000 and allows one at 31001. The clock is
// moved by hand, so both sides of the limit are tested exactly.
TEST_F(BotsTest, Replies_AtMostEveryThirtySeconds_NeverToBots)
{
    g_Prefs.BotsActive = 1;
    WriteChattingBot("a_bot");
    BotReplyToChat("Ann"); // no chat tables yet
    EXPECT_TRUE(s_sent.empty());
    LoadBotChat("a_bot");

    const std::uint32_t t = s_now;
    BotReplyToChat("Ann");
    ASSERT_EQ(s_sent.size(), 1u);
    EXPECT_EQ(s_sent[0], "type 2");
    s_now = t + 30000;
    BotReplyToChat("Ann");
    EXPECT_EQ(s_sent.size(), 1u);
    s_now = t + 30001;
    // The wait is over by now, so silence here is due to the names. The reply to "_bot" at the
    // same moment confirms that the clock was not the cause and that refused names do not start a
    // new wait.
    BotReplyToChat("Other_Bot");
    BotReplyToChat("x_bot"); // five characters: another computer player
    EXPECT_EQ(s_sent.size(), 1u);
    BotReplyToChat("_bot"); // four: a person's name
    EXPECT_EQ(s_sent.size(), 2u);

    // Not while the local player is in a lobby game.
    s_now += 40000;
    g_FrontEnd.LobbyGameId = [] { return 5u; };
    BotReplyToChat("Ann");
    EXPECT_EQ(s_sent.size(), 2u);
}

// For games 7 and 15 the two turn remarks are dropped while kChatOwnMessage still speaks. Game 1
// then speaks both at one standing clock value, so BotChat is not bound by the thirty seconds
// between replies.
TEST_F(BotsTest, BotChat_TheCardGamesSilenceTurnRemarks)
{
    g_Prefs.BotsActive = 1;
    WriteChattingBot("a_bot");
    LoadBotChat("a_bot");
    for (std::uint8_t game : {std::uint8_t{7}, std::uint8_t{15}}) {
        g_SelectedGameId = game;
        s_sent.clear();
        BotChat(kChatOtherPassesTurn);
        BotChat(kChatOwnPassesTurn);
        BotChat(kChatOwnMessage);
        ASSERT_EQ(s_sent.size(), 1u) << int{game};
        EXPECT_EQ(s_sent[0], "type 12");
    }
    g_SelectedGameId = 1;
    s_sent.clear();
    BotChat(kChatOtherPassesTurn);
    BotChat(kChatOwnPassesTurn);
    EXPECT_EQ(s_sent, (std::vector<std::string>{"type 8", "type 9"}));
}

// GreetNewPlayers is polled and remembers whom it has greeted. The test calls it before the tables
// exist, twice with the same player free, and again after that player has been away.
TEST_F(BotsTest, GreetNewPlayers_EachFreePlayerOnceUntilItLeaves)
{
    // Static so that the lambdas below can reach them without a capture. They keep their contents
    // when the test is repeated in one process, hence the clearing that follows.
    static bool s_free[255];
    static std::vector<std::string> s_to;
    std::fill(std::begin(s_free), std::end(s_free), false);
    s_to.clear();
    // The bound keeps ids past the end of the array from being read; such players simply count as
    // not free.
    g_FrontEnd.IsLobbyPlayerFree = [](std::uint32_t id) { return id < 255 && s_free[id]; };
    g_FrontEnd.LobbyPlayerName = [](std::uint32_t id) { return id == 3 ? "Cy" : "Di"; };
    g_FrontEnd.SendChatLine = [](const char* line, const char* to) {
        s_sent.emplace_back(line);
        s_to.emplace_back(to ? to : "");
    };
    s_free[3] = true;
    // This call must not mark Cy as greeted, as the greeting is still expected once the tables are
    // loaded.
    GreetNewPlayers(); // no chat tables
    EXPECT_TRUE(s_sent.empty());

    g_Prefs.BotsActive = 1;
    WriteChattingBot("a_bot");
    LoadBotChat("a_bot");
    GreetNewPlayers();
    GreetNewPlayers();
    EXPECT_EQ(s_to, (std::vector<std::string>{"Cy"}));
    EXPECT_EQ(s_sent, (std::vector<std::string>{"type 0"}));
    // The call while Cy is busy matters: it is what sees the absence, so the return counts as new.
    // Afterwards ids 3 and 7 are greeted in that order.
    s_free[3] = false; // in a game now
    GreetNewPlayers();
    s_free[3] = true;
    s_free[7] = true;
    GreetNewPlayers();
    EXPECT_EQ(s_to, (std::vector<std::string>{"Cy", "Cy", "Di"}));
}

// g_AskedPlayer counts from 1 with 0 for nobody, so 2 means index 1. IsBotTurn consumes the
// question by setting it to 0, which is why a second call is false; IsComputerPlayer only looks.
TEST_F(BotsTest, IsBotTurn_OnceForAQuestionToAComputerPlayer)
{
    // Placed by hand instead of through a file; FreeBots in TearDown releases it.
    g_BotConfigs[1] = new BotConfig;
    g_BotConfigs[1]->m_flags = kBotShoots;
    g_Match.m_currentPlayer = 1;
    g_AskedPlayer = 2;
    EXPECT_TRUE(IsBotTurn());
    EXPECT_FALSE(IsBotTurn());
    EXPECT_EQ(g_AskedPlayer, 0);
    // The per-frame test clears nothing and holds throughout the turn.
    g_AskedPlayer = 2;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(IsComputerPlayer(g_Match.m_currentPlayer));
    EXPECT_EQ(g_AskedPlayer, 2);
    g_AskedPlayer = 1; // a human is asked
    EXPECT_FALSE(IsBotTurn());
    // The demo answers true repeatedly, even though the question on record was put to a human.
    g_Prefs.AttractDemo = 1;
    EXPECT_TRUE(IsBotTurn());
    EXPECT_TRUE(IsBotTurn());
    // Neither SetUp nor TearDown touches the question or the match, so both are cleared here for
    // later tests.
    g_AskedPlayer = 0;
    ResetMatch();
}

} // namespace
