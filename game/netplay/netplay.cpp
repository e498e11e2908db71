#include "game/netplay/netplay.h"

#include "game/core/poolmatch.h"

#include <algorithm>
#include <iterator>

NetSession g_NetSession;
std::uint8_t g_NetReadyFlags[kNetPlayerSlotCount] = {};
ChatBox* g_ChatBox = nullptr;

namespace {

// A frame without runs measures as this.
constexpr std::uint16_t kNoFirstColumn = 10000;
constexpr std::uint16_t kNoLastColumn = 0xFFFF;

NetCallRecord s_calls;

} // namespace

// There is no lobby: no player exists and the local player is in no game.
const char* NetSession::GetPlayerName(std::uint32_t) const
{
    return "";
}

std::uint32_t NetSession::GetLocalGameId() const
{
    return 0;
}

bool NetSession::IsPlayerFree(std::uint32_t) const
{
    return false;
}

// Without a session there is nobody to tell and nothing to receive, so the
// match operations change nothing.
void SetNetPlayerStatus(std::uint32_t, std::uint16_t)
{
}

void ClearReadyFlags()
{
    std::fill(std::begin(g_NetReadyFlags), std::end(g_NetReadyFlags), std::uint8_t{0});
}

// Nothing is sent without a session; the flag is what the panel reads.
void SetPlayerReady(std::uint32_t index)
{
    if (index < kNetPlayerSlotCount)
        g_NetReadyFlags[index] = 1;
}

bool AllPlayersReady()
{
    const std::int32_t count = std::min<std::int32_t>(g_Match.m_playerCount, kNetPlayerSlotCount);
    for (std::int32_t i = 0; i < count; ++i) {
        if (!g_NetReadyFlags[i])
            return false;
    }
    return true;
}

// No chat box opens without a session.
void UpdateChatKeys()
{
}

void UpdateNetGame()
{
    ++s_calls.updateNetGame;
}

void AdvanceNetTurn()
{
}

void BuildSyncPackets(std::uint32_t)
{
}

void ApplySyncPackets(std::uint32_t)
{
}

void SyncRack()
{
}

void SendBallPlacement(std::uint32_t)
{
}

void SendTargetChoice(std::uint32_t, std::uint8_t)
{
}

void SendPocketChoice(std::uint32_t)
{
}

Vec3 g_NetRemoteAim = {0.0f, 0.0f, 0.0f};

void BuildCueShotPacket(CueStick*, BallState*, const Vec3&, float, float)
{
}

// No peer ever waits, so the cue never has to.
bool SendAllowCue()
{
    return true;
}

void SendAimUpdate(float, float, float)
{
}

void SendGenResponse(std::uint32_t)
{
}

void SendAwayFlag(std::uint8_t away)
{
    ++s_calls.sendAwayFlag;
    s_calls.lastAway = away;
}

void SendResign()
{
}

void SendPass()
{
}

void SendRulesEvent()
{
}

void EndNetGame(std::uint8_t)
{
}

// The program never dials, so there is nothing to hang up.
void HangUpInternet()
{
}

bool SendChatLine(const char*, const char*)
{
    return false;
}

void OpenChatBox(std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t, std::int32_t, std::int32_t)
{
    ++s_calls.openChatBox;
}

void ChatKeyChar(std::int32_t ch)
{
    ++s_calls.chatKeyChar;
    s_calls.lastChatChar = ch;
}

void UpdateChatDisplay()
{
}

// Sprite frames are not readable here yet: every frame measures as one
// without runs.
void MeasureTextWidth(const Sprite*, int, std::uint16_t* firstColumn, std::uint16_t* lastColumn)
{
    if (firstColumn)
        *firstColumn = kNoFirstColumn;
    if (lastColumn)
        *lastColumn = kNoLastColumn;
}

const NetCallRecord& NetCallsForTest()
{
    return s_calls;
}

void ResetNetCallsForTest()
{
    s_calls = {};
}
