#pragma once
// The pool button family the in-game pages and the score icons are built
// from: each draws itself from a .kla picture, hit-tests the mouse against
// an inclusive rectangle, reacts when the left button comes up and clicks
// with kSoundClick. The "hot" members are drawn once and left standing in
// the back buffer, outside the dirty lists, and drawn again only when they
// change, when another picture was presented over them, or when the whole
// view was redrawn; their owner calls PoolHotZone::Track for each of them
// once per frame after every other picture was drawn, before the present.

#include "game/view/sprite.h"

#include <cstdint>
#include <vector>

// A push button with four frames: normal, hover, pressed, disabled.
class PoolButton {
public:
    // Loads file into a sprite the button owns.
    PoolButton(std::int32_t x, std::int32_t y, const char* file, std::int32_t x0, std::int32_t y0,
        std::int32_t x1, std::int32_t y1);
    virtual ~PoolButton();
    PoolButton(const PoolButton&) = delete;
    PoolButton& operator=(const PoolButton&) = delete;

    // The frame for the state: pressed, hover, normal or disabled.
    virtual std::uint16_t GetFrame();
    virtual void Draw();
    // What a click does; nothing for a plain button.
    virtual void Click();
    // Once per frame: the mouse and the click, then the drawing; true on a
    // click (a press and release inside, begun with the button up inside).
    virtual bool Update();

    bool Inside() const;

    std::uint8_t armed = 0;
    std::uint8_t pressed = 0;
    std::uint8_t visible = 1;
    std::uint8_t hover = 0;
    std::uint8_t enabled = 1;
    std::int32_t hitRect[4] = {0, 0, 0, 0}; // x0, y0, x1, y1, inclusive
    std::int32_t x = 0;
    std::int32_t y = 0;
    float factor = 1.0f;
    Sprite* sprite = nullptr;
    std::uint16_t frames[4] = {0, 1, 2, 3};
};

// A button that cycles through N states, each shown by its own picture
// centred over the button.
class PoolStateButton : public PoolButton {
public:
    PoolStateButton(std::int32_t x, std::int32_t y, const char* file, std::int32_t x0, std::int32_t y0,
        std::int32_t x1, std::int32_t y1);

    void Draw() override;
    // The click: the next state.
    void Click() override { NextState(); }

    // n states; the state pictures and frames set so far are dropped.
    void SetStateCount(std::uint16_t n);
    // State i (modulo the count) shows frame normal of sprite (not owned),
    // armed and pressed when the button is; a negative armed or pressed
    // stands for normal.
    void SetState(std::int32_t i, Sprite* stateSprite, std::int32_t normal, std::int32_t armedFrame,
        std::int32_t pressedFrame);
    void NextState();
    // Draws the state picture over the button.
    void DrawState(std::uint8_t mark);
    // The state drawn: `state` reduced to 0..count - 1 (owners write it
    // from settings, maybe negative).
    std::int32_t ShownState() const;

    std::uint16_t stateCount = 0;
    std::int32_t state = 0;
    std::vector<std::int32_t> stateFrames; // 3 per state; empty until SetState
    std::vector<Sprite*> stateSprites;
};

// A button that clicks on the press, again 1000 ms later and then every
// 150 ms while held; one half of a spinner.
class PoolHoldButton : public PoolButton {
public:
    using PoolButton::PoolButton;
    bool Update() override;

    std::uint32_t nextRepeat = 0; // game time of the earliest repeat
};

// How a spinner is laid out.
struct SpinnerDesc {
    std::int32_t upX, upY, downX, downY;
    std::int32_t textX, textY, textWidth;
    std::uint32_t value;
    std::uint32_t max; // 0 stands for 255
    const char* upFile;
    const char* downFile;
    std::int32_t upRect[4];
    std::int32_t downRect[4];
};

// A number 0..max with an up and a down hold button and the value's text.
class PoolSpinnerButton {
public:
    // Without a description, an empty spinner.
    explicit PoolSpinnerButton(const SpinnerDesc* desc);
    virtual ~PoolSpinnerButton();
    PoolSpinnerButton(const PoolSpinnerButton&) = delete;
    PoolSpinnerButton& operator=(const PoolSpinnerButton&) = delete;

    // The value's text centred in its field.
    virtual void Draw();
    // Both halves, then the drawing; true when the value changed.
    virtual bool Update();

    PoolHoldButton* up = nullptr;
    PoolHoldButton* down = nullptr;
    Sprite* valueText = nullptr;
    std::uint16_t value = 0;
    std::uint16_t max = 255;
    std::int32_t textWidth = 0;
    std::int32_t textX = 0;
    std::int32_t textY = 0;

private:
    void RebuildText();
};

// A screen rectangle that notices when other pictures are presented over
// it.
class PoolHotZone {
public:
    // ownerA and ownerB: owners of present spans that do not count as
    // covering the zone.
    PoolHotZone(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, const void* ownerA,
        const void* ownerB);
    virtual ~PoolHotZone() = default;

    // Covered: what the zone does to be drawn afresh.
    virtual void Refresh() = 0;
    // Drawn again from scratch at the next draw.
    virtual void Reset();
    // After a change of looks: drawn at once, and, when it stood in the
    // back buffer, its area restored so the next frame redraws it clean.
    virtual void Latch();
    // Once per frame after everything else was drawn: force (the whole view
    // redrawn) or another picture over the zone asks for a redraw.
    void Track(bool force);
    // The span owners that do not cover the zone: 1 the first (the
    // control's own picture), 2 the second; null for anything else.
    const void* GetOwner(int which) const;

    std::uint8_t latched = 0;
    std::uint8_t dirty = 1;
    std::uint8_t covered = 0;
    std::int32_t zoneRect[4] = {0, 0, 0, 0};
    const void* ownerA = nullptr;
    const void* ownerB = nullptr;
};

// A PoolButton drawn once and left standing.
class PoolHotButton : public PoolButton, public PoolHotZone {
public:
    PoolHotButton(std::int32_t x, std::int32_t y, const char* file, std::int32_t x0, std::int32_t y0,
        std::int32_t x1, std::int32_t y1);
    void Draw() override;
    void Refresh() override;
};

// A PoolStateButton drawn once and left standing.
class PoolHotStateButton : public PoolStateButton, public PoolHotZone {
public:
    PoolHotStateButton(std::int32_t x, std::int32_t y, const char* file, std::int32_t x0, std::int32_t y0,
        std::int32_t x1, std::int32_t y1);
    void Draw() override;
    void Refresh() override;
};

// A score icon of the games that keep one per player on the score panel.
class PoolHotScoreIcon : public PoolHotZone {
public:
    PoolHotScoreIcon(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, Sprite* icon,
        std::int32_t drawX, std::int32_t drawY);
    // Unless covered, its frame's area restored and presented next frame.
    void Refresh() override;
    // Drawn from scratch, its area restored covered or not.
    void Reset() override;

    std::int32_t drawX = 0;
    std::int32_t drawY = 0;
    Sprite* icon = nullptr;
    float drawFactor = 1.0f;
    std::int32_t frame = 0;
};
