#pragma once
// The hot controls of the game screen (cue ball, stick, camera, cue
// rotation, help): an animated picture at a screen position that opens when
// the mouse rests on it (or, for a click control, when it is clicked),
// closes when the mouse leaves, hides while the player drags on the table
// and keeps itself visible over pictures that pass across it. What each
// control does is up to the three handlers the game screen installs.

#include "game/view/sprite.h"

#include <cstdint>

class HotSprite;

// Phase 1 runs before the open and close logic (false ends the update);
// phase 0 after the control was drawn (its answer is not used).
using HotSpriteStep = bool (*)(HotSprite* control, int phase);
// Adds the control's bits to *hover when the mouse is over it.
using HotSpriteHitTest = void (*)(HotSprite* control, std::uint32_t* hover);
// Takes the control's extra pictures off the screen with it.
using HotSpriteHide = void (*)(HotSprite* control);

// The sounds of a control opening and closing (a click is kSoundClick).
inline constexpr std::int32_t kSoundControlOpen = 3021;
inline constexpr std::int32_t kSoundControlClose = 3022;

class HotSprite : public Sprite {
public:
    // Loads the .kla (streamed when asked); frame and closed frame 0, the
    // open frame the last. The caller sets position, rectangle, timing,
    // bit, keep mask and handlers.
    HotSprite(const char* fileName, bool streamed);

    // Per frame, with the hover word.
    void Update(std::uint32_t hover);
    // Per frame after everything else was drawn: a forced redraw, or the
    // overlap test against other pictures' present spans (ignored: a
    // picture that does not count as covering the control).
    void Refresh(bool force, const Sprite* ignored);
    // Erases the control's picture when it is on the screen.
    void TakeOffScreen();
    // Draws frame i at the control's position, opaque, marked.
    void DrawMarked(std::int32_t i);

    std::uint16_t frameTime = 0; // ms per frame of the animation; 0 none
    std::uint8_t animating = 0;
    std::uint8_t open = 0;
    std::int32_t drawX = 0;
    std::int32_t drawY = 0;
    std::uint32_t controlBit = 0;
    std::uint8_t drawn = 0;
    std::uint8_t redraw = 1;
    std::uint8_t overlapped = 0;
    std::uint8_t enabled = 1;
    std::uint8_t armed = 0;
    std::uint8_t clickToOpen = 0;
    std::uint8_t pressArmed = 0;
    float idleFactor = 1.0f;
    std::int32_t hitRect[4] = {0, 0, 0, 0}; // left, top, right, bottom, inclusive
    std::int32_t frame = 0;
    std::int32_t openFrame = 0;
    std::int32_t closedFrame = 0;
    std::uint32_t keepMask = 0;
    std::uint32_t animStart = 0;
    std::uint32_t lastHover = 0;
    HotSpriteStep step = nullptr;
    HotSpriteHitTest hitTest = nullptr;
    HotSpriteHide hide = nullptr;
};

// Whether the local player may act on the controls: outside a network game
// always, in one on the local player's turn.
bool LocalPlayerMayAct();
// A hot control's sound, when there is a sound manager.
void PlayControlSound(std::int32_t id);
