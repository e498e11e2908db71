#pragma once
// The shot history: a snapshot of the table before every shot, an undo list
// (newest first), a redo list of the shots taken back, and the instant
// replay of the last shot, which puts the table back as it was when the
// balls stop.

#include "game/core/balls.h"
#include "game/core/vecmath.h"

#include <cstdint>
#include <memory>

inline constexpr int kHistoryPlayers = 4;

// Everything a shot can change, taken just before it is played.
struct ShotSnapshot {
    BallState m_balls[kBallCount] = {};
    Vec3 m_cueAim = {0.0f, 0.0f, 0.0f}; // zero without a cue stick
    std::int32_t m_currentPlayer = 0;
    std::int32_t m_ballInHand = 0;
    Vec3 m_stroke = {0.0f, 0.0f, 0.0f}; // 0 until RecordShot gives it
    float m_tipX = 0.0f;
    float m_tipY = 0.0f;
    std::int32_t m_scores[kHistoryPlayers] = {};
    std::int32_t m_shotCounter = 0;
    std::int32_t m_hintText = 0;
    std::uint32_t m_flags = 0;
    std::int32_t m_rackOver = 0;
    std::int32_t m_countersB[kHistoryPlayers] = {};
    std::int32_t m_groups[kHistoryPlayers] = {};
    std::int32_t m_shots[kHistoryPlayers] = {};
    // A copy of the rules plug-in's own state; null when it keeps none.
    std::unique_ptr<std::uint8_t[]> m_rulesData;
    std::int32_t m_rulesDataSize = 0;
    // The next older snapshot of the same list.
    ShotSnapshot* m_next = nullptr;
};

// The undo and redo lists of the run; both empty when constructed.
class ShotHistory {
public:
    ShotHistory() = default;
    ~ShotHistory();
    ShotHistory(const ShotHistory&) = delete;
    ShotHistory& operator=(const ShotHistory&) = delete;

    // Drops a replay's saved table, then, unless keepUndo, the undo list,
    // then the redo list.
    void Clear(bool keepUndo);

    // Newest first; the play screen tests them for undo, redo and replay.
    ShotSnapshot* m_undoHead = nullptr;
    ShotSnapshot* m_redoHead = nullptr;
};

// Created by start-up and deleted by shutdown; every user tests for null.
extern ShotHistory* g_ShotHistory;

// Fills a snapshot from the current table, match and rules state.
void TakeSnapshot(ShotSnapshot& snapshot);
// Puts a snapshot's state back, the saved player on turn.
void RestoreSnapshot(const ShotSnapshot& snapshot);

// Just before a shot is played: the table goes on the undo list with the
// stroke (when given) and tip offsets; the redo list is dropped.
void RecordShot(const Vec3* stroke, float tipX, float tipY);

// Take the last shot back / play the last taken-back shot again, each after
// its question; true when the table changed.
bool UndoShot();
bool RedoShot();

// Starts the instant replay of the last shot; false when it cannot.
bool StartReplay();
// Steps the instant replay once per loop iteration (and in popup loops).
void UpdateReplay();
// How far the cue is drawn back while the replay draws it, else 0.
std::int32_t ReplayCueStroke();

// Replay states.
inline constexpr std::int32_t kReplayIdle = 0;
inline constexpr std::int32_t kReplayWaiting = 1;
inline constexpr std::int32_t kReplayRolling = 2;
inline constexpr std::int32_t kReplayDrawingBack = 3;
inline constexpr std::int32_t kReplayStriking = 4;

// The replay's state (one of the above).
std::int32_t ReplayState();

// As the program starts a match: no replay under way, both lists empty.
void ResetShotHistory();
