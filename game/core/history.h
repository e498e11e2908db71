#pragma once
// The shot history: undo, redo and the instant replay. Stand-in until the
// history lands: it keeps no snapshots and the replay never runs.

#include "game/core/vecmath.h"

// The undo and redo lists of the run; both empty while nothing is recorded.
class ShotHistory {
public:
    ShotHistory() = default;
    ~ShotHistory();
    ShotHistory(const ShotHistory&) = delete;
    ShotHistory& operator=(const ShotHistory&) = delete;

    // Empties the redo list and, unless keepUndo, the undo list.
    void Clear(bool keepUndo);
};

// Created by start-up and deleted by shutdown; every user tests for null.
extern ShotHistory* g_ShotHistory;

// Keeps the shot about to be played (its stroke and the cue's tip offsets)
// for undo, redo and the replay; the stand-in keeps nothing.
void RecordShot(const Vec3& stroke, float tipX, float tipY);

// Steps the instant replay once per loop iteration.
void UpdateReplay();
