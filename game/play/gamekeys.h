#pragma once
// The game keyboard: the main window hands every key of a match to these.
// Key-down only marks keys held (the stroke, the controls and the popups
// read the bytes of gamescreen.h each frame, the leave request among them); the actions of Tab, End,
// Delete, S and the function keys happen on key-up.

#include <cstdint>

// Virtual-key codes.
void HandleGameKeyDown(std::uint32_t key);
void HandleGameKeyUp(std::uint32_t key);

// Asks whether to leave the match (when one is in progress and no chat
// entry is open); yes leaves it, resigning a network game first.
void AskLeaveQuestion();

// Whether a key (Shift, Control) counts as held now: by its asynchronous or
// its queued state.
bool KeyHeld(int vk);
