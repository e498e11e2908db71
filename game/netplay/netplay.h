#pragma once
// Network play: the sends that keep the other machines in step, the lobby
// session and the chat. Stand-in until network play lands: network play is never active,
// nothing is sent or received, and every call answers "nothing happened".

#include "game/core/netstate.h"
#include "game/core/vecmath.h"

#include <cstdint>

class CueStick;
class Sprite;
struct BallState;

// The lobby session.
class NetSession {
public:
    // The name of lobby player id 1..255, 0 the local player; "" when no
    // such player exists.
    const char* GetPlayerName(std::uint32_t id) const;
    // The lobby game the local player is in, 0 when none.
    std::uint32_t GetLocalGameId() const;
    // The lobby player exists and is in no game.
    bool IsPlayerFree(std::uint32_t playerId) const;
};
extern NetSession g_NetSession;

// Sets a player's status; the local player's is also broadcast.
void SetNetPlayerStatus(std::uint32_t playerId, std::uint16_t status);
// The per-iteration network update of a match (also on the main window's
// network timer).
void UpdateNetGame();
// After the rules passed the turn: skips empty slots and sets m_turnID.
void AdvanceNetTurn();
// The shooter's side of the ball synchronisation, at logic frame frame.
void BuildSyncPackets(std::uint32_t frame);
// Every other machine's side: applies a stored record for frame frame.
void ApplySyncPackets(std::uint32_t frame);
// The host sends the rack; a client applies one that arrived.
void SyncRack();

void SendBallPlacement(std::uint32_t ballIndex);
void SendTargetChoice(std::uint32_t ball, std::uint8_t flag);
void SendPocketChoice(std::uint32_t pocket);
void SendAimUpdate(float x, float y, float z);
// The aim last received from the shooter's machine; the local cue copies its
// own aim into it when a shot has ended.
extern Vec3 g_NetRemoteAim;
// The local player's shot for the other machines, from ShootCueBall's
// arguments; it is sent a little later.
void BuildCueShotPacket(CueStick* cue, BallState* ball, const Vec3& stroke, float tipX, float tipY);
// Asked every frame after a shot: false until every player has reported the
// end of the shot, and cue input waits until then.
bool SendAllowCue();
// 1 first button, 2 otherwise.
void SendGenResponse(std::uint32_t value);

// The ready hand-shake of a shared results panel: one flag per player
// index. SetPlayerReady also tells the other machines.
extern std::uint8_t g_NetReadyFlags[kNetPlayerSlotCount];
void ClearReadyFlags();
void SetPlayerReady(std::uint32_t index);
// The flags of players 0 .. the match's player count - 1 are all set (true
// for no players).
bool AllPlayersReady();

// The chat entry box while it is open, else null; the chat keys once per
// frame of a network game.
class ChatBox;
extern ChatBox* g_ChatBox;
void UpdateChatKeys();
// 1 while the main window is deactivated; also kept in the local slot.
void SendAwayFlag(std::uint8_t away);

// The local player resigns, passes the turn, or raised the rules' own
// action; sent to the other players.
void SendResign();
void SendPass();
void SendRulesEvent();

// Resets the network match, kills the main window's network timer and,
// with leave set, leaves the lobby game.
void EndNetGame(std::uint8_t leave);
// Hangs up a dial-up connection that the program made, as the preference
// Disconnect says.
void HangUpInternet();

// Sends a chat line to everybody (addressee null) or one player; false when
// nothing was sent.
bool SendChatLine(const char* line, const char* addressee);
// Opens the chat entry box unless one is open.
void OpenChatBox(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::int32_t red, std::int32_t green,
    std::int32_t blue);
// Adds a typed character to the chat entry (CR, Esc and Tab ignored).
void ChatKeyChar(std::int32_t ch);
// Once per drawn frame: new chat lines become pictures and scroll.
void UpdateChatDisplay();

// The smallest first and the largest last column over the frame's runs
// (10000 and 0xFFFF for a frame without runs).
void MeasureTextWidth(
    const Sprite* sprite, int frameIndex, std::uint16_t* firstColumn, std::uint16_t* lastColumn);

// Test seam while network play is a stand-in: the calls the main window
// makes, counted.
struct NetCallRecord {
    int updateNetGame = 0;
    int sendAwayFlag = 0;
    std::uint8_t lastAway = 0;
    int openChatBox = 0;
    int chatKeyChar = 0;
    std::int32_t lastChatChar = 0;
};
const NetCallRecord& NetCallsForTest();
void ResetNetCallsForTest();
