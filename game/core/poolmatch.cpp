#include "game/core/poolmatch.h"

#include "game/core/bots.h"
#include "game/core/errorbox.h"
#include "game/core/flashes.h"
#include "game/core/hostservices.h"
#include "game/core/logicdll.h"
#include "game/core/match.h"
#include "game/core/netstate.h"
#include "game/core/prefs.h"
#include "game/core/textids.h"
#include "game/core/util.h"
#include "rigkit/text.h"
#include "rigkit/window.h"

#include <algorithm>

namespace {

constexpr const char* kRulesTextsFile = "logic.rkt";
constexpr std::uint32_t kLogicMissingText = 7005;
constexpr int kDefaultPlayers = 2;

bool s_rulesTextsLoaded = false;

// Before main: all fields 0, every host service but the next-player index
// filled, so the program may call them outside a match.
PoolMatch StaticMatch()
{
    PoolMatch match{};
    FillHostServices(match);
    return match;
}

void ReleaseRulesTexts()
{
    if (s_rulesTextsLoaded)
        RKText::Release(kRulesTextBase);
    s_rulesTextsLoaded = false;
}

// Once the library is freed the rule slots would point into nothing: they
// are cleared so that no caller can reach it.
void ClearRuleSlots(PoolMatch& m)
{
    m.m_queryRules = nullptr;
    m.m_rackBalls = nullptr;
    m.m_nextPlayer = nullptr;
    m.m_onBallContact = nullptr;
    m.m_onBallPocketed = nullptr;
    m.m_onShotStart = nullptr;
    m.m_onShotEnd = nullptr;
    m.m_onCushionHit = nullptr;
}

std::int32_t CountPlayers()
{
    const int count = g_NetworkMode ? CountNetPlayers() : ReadPrefInt("NumPlayers", kDefaultPlayers);
    // The preference is text anyone may edit; the rules divide by it.
    return std::clamp(count, 1, kMatchPlayers);
}

} // namespace

PoolMatch g_Match = StaticMatch();

void ResetMatch()
{
    g_Match.Teardown();
    g_Match = StaticMatch();
}

void PoolMatch::Setup()
{
    // Whatever the previous match left goes first.
    Teardown();

    s_rulesTextsLoaded = RKText::Load(kRulesTextBase, kRulesTextsFile, 0) != nullptr;
    FillHostServices(*this);
    m_playerCount = CountPlayers();

    m_hintText = 0;
    m_ballInHand = 0;
    m_state = 0;
    m_messageExpiry = 0;
    m_flashStart = 0;
    m_calledPocket = 0;
    m_targetBall = 0;
    m_flags = 0;
    m_pocketSteps = 0;
    m_rackOver = 0;
    m_breakingPlayer = 0;
    m_shotBits = 0;
    m_scoreDisplay = 1;
    std::fill(std::begin(m_scores), std::end(m_scores), 0);
    std::fill(std::begin(m_countersA), std::end(m_countersA), 0);
    FillNextPlayerIndex(*this);

    const char* name = g_CurrentGame ? g_CurrentGame->Dllname : "";
    if (!LoadLogicDll(name)) {
        FatalErrorBoxText(1, LookupText(kLogicMissingText), "%s", name);
        return;
    }
    if (!CallConfigureLogic(this)) {
        // A library without the export ends the program without a word,
        // but not as a success.
        if (g_RKExitCode == 0)
            g_RKExitCode = kFatalExitCode;
        RKAppShutdown();
    }
    LoadBots();
}

void PoolMatch::Teardown()
{
    m_currentPlayer = 0;
    FreeFlashSprite();
    FreeLogicDll();
    ClearRuleSlots(*this);
    ReleaseRulesTexts();
    FreeBots();
}

bool PoolMatch::TestShotBit(int n) const
{
    return n >= 0 && n < kShotBitCount && (m_shotBits & (1u << n)) != 0;
}

void PoolMatch::SetShotBit(int n)
{
    if (n >= 0 && n < kShotBitCount)
        m_shotBits = static_cast<std::uint8_t>(m_shotBits | (1u << n));
}
