/*
 * Runs the in-game push buttons: hit tests, clicks, repeats while held, cycling states, number
 * spinners, and the hot controls whose pictures stay standing in the back buffer. A button's
 * Update reads the global mouse state, moves armed, pressed and hover on, calls the virtual Click
 * when due and ends in the virtual Draw, so a subclass can change its looks without touching the
 * click logic. Hot controls add three flags: dirty asks for a draw, latched says the picture
 * stands, covered says another picture lay over it. DrawHot acts on what Track found in the frame
 * before, so the two must alternate, draw first.
 */
#include "game/play/poolbuttons.h"

#include "game/core/hostservices.h"
#include "game/core/inputstate.h"
#include "game/core/logicclock.h"
#include "game/core/pathtests.h"
#include "game/core/soundmgr.h"
#include "game/play/gamescreen.h"
#include "game/play/hotsprite.h"
#include "game/view/blitters.h"
#include "game/view/cursor.h"
#include "game/view/present.h"
#include "game/view/spans.h"

#include <algorithm>

namespace {

// A held button repeats first this long after the press (850 + 150), then
// every 150 ms.
constexpr std::uint32_t kFirstRepeatMs = 850;
constexpr std::uint32_t kRepeatMs = 150;
constexpr std::uint16_t kSpinnerDefaultMax = 255;
constexpr int kValueFont = 1;
// The value's dark grey in the shared colour table.
constexpr std::int32_t kValueColour = 4;

// The extent of a frame's runs: largest end column - smallest start
// column, largest row - smallest row; false when it has no runs.
bool FrameExtent(Sprite* sprite, std::int32_t i, std::int32_t* w, std::int32_t* h)
{
    std::int32_t x0 = 0xFFFF;
    std::int32_t x1 = -1;
    std::int32_t y0 = 0xFFFF;
    std::int32_t y1 = -1;
    ForEachSpriteRun(sprite->GetFrame(i), [&](const SpriteRun& run) {
        x0 = std::min<std::int32_t>(x0, run.x0);
        x1 = std::max<std::int32_t>(x1, run.x1);
        y0 = std::min<std::int32_t>(y0, run.row);
        y1 = std::max<std::int32_t>(y1, run.row);
    });
    // x1 still at its start value means that no run was visited; w and h are then left untouched.
    // Otherwise the extent has no + 1: a run from column 3 to column 10 counts as 7.
    if (x1 < 0)
        return false;
    *w = x1 - x0;
    *h = y1 - y0;
    return true;
}

// A hot button covered: unless it already was, the area under it is
// restored and presented with the next frame.
void RefreshHot(PoolButton& b, const PoolHotZone& z)
{
    // covered still holds the last frame's answer here, because Track sets it after calling
    // Refresh. The area is thus marked on the change from free to covered, and not again while the
    // cover stays.
    if (!z.covered)
        MarkSpriteFrameDirty(b.sprite, 1, b.x, b.y, b.GetFrame());
}

// The hot-zone drawing protocol of a button b with zone z: hovered, the
// standing picture is first restored away (its spans presented with
// restorePresent), then drawn and marked every frame; elsewhere drawn once
// when dirty and left standing; hidden, restored away. drawState(mark)
// adds what the button shows over its face.
template <class DrawStateFn>
void DrawHot(PoolButton& b, PoolHotZone& z, std::uint8_t restorePresent, DrawStateFn drawState)
{
    const std::int32_t f = b.GetFrame();
    if (!b.visible) {
        // Clearing latched makes the removal happen once. dirty is left set so that the button is
        // drawn again when it is shown.
        if (z.latched) {
            MarkSpriteFrameDirty(b.sprite, 1, b.x, b.y, f);
            z.latched = 0;
            z.dirty = 1;
        }
        return;
    }
    if (b.hover) {
        // The first hovered frame just marks the standing picture for removal and draws nothing;
        // with latched at 0, the following frames draw the hover picture. A covered zone skips
        // that step and draws at once.
        if (z.latched && !z.covered) {
            MarkSpriteFrameDirty(b.sprite, restorePresent, b.x, b.y, f);
            z.latched = 0;
        } else {
            b.sprite->Draw(b.x, b.y, b.factor, f, kBlendNormal, 1);
            drawState(1);
        }
        // The marked frames are restored away behind the pointer: when it
        // leaves, the resting picture is drawn again.
        z.dirty = 1;
        return;
    }
    if (!z.dirty)
        return;
    // Drawn unmarked, so that the next restore leaves the picture standing; the separate present
    // mark below brings it to the screen this once.
    b.sprite->Draw(b.x, b.y, b.factor, f, kBlendNormal, 0);
    drawState(0);
    MarkSpriteFramePresent(b.sprite, b.x, b.y, f);
    // Under a cover the picture may not stay: it is marked for restoring as well, and Track keeps
    // setting dirty, so it is redrawn each frame until the zone is free.
    if (z.covered)
        MarkSpriteFrameDirty(b.sprite, 1, b.x, b.y, f);
    z.dirty = 0;
    z.latched = 1;
}

} // namespace

// ---- PoolButton ----

PoolButton::PoolButton(std::int32_t px, std::int32_t py, const char* file, std::int32_t x0, std::int32_t y0,
    std::int32_t x1, std::int32_t y1)
    : hitRect{x0, y0, x1, y1}
    , x(px)
    , y(py)
    , sprite(new Sprite)
{
    sprite->Load(file, 0);
}

PoolButton::~PoolButton()
{
    sprite->Free();
    delete sprite;
}

bool PoolButton::Inside() const
{
    // Both edges count as inside: columns 9 to 42 are 34 whole positions, not 33.
    return static_cast<float>(hitRect[0]) <= g_MousePos.x && g_MousePos.x <= static_cast<float>(hitRect[2])
        && static_cast<float>(hitRect[1]) <= g_MousePos.y && g_MousePos.y <= static_cast<float>(hitRect[3]);
}

std::uint16_t PoolButton::GetFrame()
{
    // Pressed is tested before hover because a pressed button is hovered too. PoolButton::Update
    // clears both for a disabled button, which lets it reach the last line and frame 3.
    if (pressed)
        return frames[2];
    if (hover)
        return frames[1];
    return enabled ? frames[0] : frames[3];
}

void PoolButton::Draw()
{
    if (visible)
        sprite->Draw(x, y, factor, GetFrame(), kBlendNormal, 1);
}

void PoolButton::Click()
{
}

bool PoolButton::Update()
{
    // A button that is hidden or disabled in the middle of a press forgets it. Draw is still
    // called, since a hot button has to take its standing picture away.
    if (!visible || !enabled) {
        armed = pressed = hover = 0;
        Draw();
        return false;
    }
    const bool leftDown = g_MouseLeftDown != 0;
    hover = Inside() ? 1 : 0;
    if (hover) {
        g_CursorShape = 1;
        // Arming needs the mouse button up inside, so a press begun outside and dragged in does
        // not click. Leaving clears armed, so neither does dragging out and back in.
        if (!leftDown)
            armed = 1;
    } else {
        armed = pressed = 0;
    }
    if (!pressed)
        pressed = leftDown && armed ? 1 : 0;
    // A click needs three calls at least: one with the button up inside, one with it down, one
    // with it up again. Click runs before Draw, so a state button already shows its new state in
    // this frame.
    if (!leftDown && pressed) {
        armed = pressed = 0;
        PlayControlSound(kSoundClick);
        Click();
        Draw();
        return true;
    }
    Draw();
    return false;
}

// ---- PoolStateButton ----

PoolStateButton::PoolStateButton(std::int32_t px, std::int32_t py, const char* file, std::int32_t x0,
    std::int32_t y0, std::int32_t x1, std::int32_t y1)
    : PoolButton(px, py, file, x0, y0, x1, y1)
{
}

void PoolStateButton::SetStateCount(std::uint16_t n)
{
    stateCount = n;
    // state itself is kept; ShownState reduces it to the new count when it is read, so 5 with two
    // states shows 1.
    stateSprites.assign(n, nullptr);
    // Frames set for another count would no longer match the states.
    if (!stateFrames.empty())
        stateFrames.assign(static_cast<std::size_t>(n) * 3, 0);
}

void PoolStateButton::SetState(std::int32_t i, Sprite* stateSprite, std::int32_t normal,
    std::int32_t armedFrame, std::int32_t pressedFrame)
{
    if (stateCount == 0)
        return;
    if (stateFrames.empty())
        stateFrames.assign(static_cast<std::size_t>(stateCount) * 3, 0);
    const std::int32_t n = stateCount;
    // Wraps i into 0..n - 1 for negative values too: -1 with n = 3 gives (-1 + 3) % 3 = 2.
    const auto j = static_cast<std::size_t>(((i % n) + n) % n);
    stateSprites[j] = stateSprite;
    stateFrames[j * 3] = normal;
    stateFrames[j * 3 + 1] = armedFrame < 0 ? normal : armedFrame;
    stateFrames[j * 3 + 2] = pressedFrame < 0 ? normal : pressedFrame;
}

void PoolStateButton::NextState()
{
    // Counts on from the reduced state, so a stored -1 of 3 states, shown as 2, moves to 0.
    if (stateCount != 0)
        state = (ShownState() + 1) % stateCount;
}

std::int32_t PoolStateButton::ShownState() const
{
    if (stateCount == 0)
        return 0;
    const std::int32_t n = stateCount;
    return ((state % n) + n) % n;
}

void PoolStateButton::Draw()
{
    if (!visible)
        return;
    PoolButton::Draw();
    DrawState(1);
}

void PoolStateButton::DrawState(std::uint8_t mark)
{
    if (stateCount == 0 || stateFrames.empty())
        return;
    const auto s = static_cast<std::size_t>(ShownState());
    // armed is set by mere hovering with the button up, so the armed frame doubles as the hover
    // look. It stays set during a press, which is why pressed is tested first.
    const std::size_t sub = pressed ? 2 : armed ? 1 : 0;
    const std::int32_t f = stateFrames[s * 3 + sub];
    Sprite* picture = stateSprites[s];
    std::int32_t w = 0;
    std::int32_t h = 0;
    if (!picture || !FrameExtent(picture, f, &w, &h))
        return;
    const std::uint8_t* own = sprite->GetFrame(f);
    if (!own)
        return;
    const SpriteFrameHeader box = ReadSpriteFrameHeader(own);
    // Each half is rounded down by itself: x = 100, a box 50 wide and an extent of 21 give 100 +
    // 25 - 10 = 115.
    const auto px = x + static_cast<std::int32_t>(box.width / 2) - w / 2;
    const auto py = y + static_cast<std::int32_t>(box.height / 2) - h / 2;
    picture->Draw(px, py, factor, f, kBlendNormal, mark);
}

// ---- PoolHoldButton ----

bool PoolHoldButton::Update()
{
    if (!visible) {
        armed = pressed = hover = 0;
        Draw();
        return false;
    }
    const bool leftDown = g_MouseLeftDown != 0;
    const std::uint32_t now = g_LogicClock.m_gameTime;
    hover = Inside() ? 1 : 0;
    if (hover) {
        g_CursorShape = 1;
        if (!leftDown)
            armed = 1;
    } else {
        armed = pressed = 0;
    }
    bool clicked = false;
    if (!pressed) {
        pressed = leftDown && armed ? 1 : 0;
        if (pressed) {
            PlayControlSound(kSoundClick);
            Click();
            nextRepeat = now + kFirstRepeatMs;
            clicked = true;
        }
    } else if (leftDown && now > nextRepeat && now - nextRepeat >= kRepeatMs) {
        // The test now > nextRepeat keeps the unsigned difference from wrapping to a huge value
        // before the time is due. Pressed at 1000, nextRepeat is 1850 and the first repeat comes
        // at 2000.
        Click();
        // Counted from the present moment, so a slow frame delays later repeats instead of causing
        // a burst: a repeat at 2010 puts the next at 2160 or later.
        nextRepeat = now;
        clicked = true;
    }
    // The release ends the hold with a sound but is no click, so a short press counts once.
    if (!leftDown && pressed) {
        armed = pressed = 0;
        PlayControlSound(kSoundClick);
    }
    Draw();
    return clicked;
}

// ---- PoolSpinnerButton ----

PoolSpinnerButton::PoolSpinnerButton(const SpinnerDesc* desc)
{
    if (!desc)
        return;
    const SpinnerDesc& d = *desc;
    up = new PoolHoldButton(d.upX, d.upY, d.upFile, d.upRect[0], d.upRect[1], d.upRect[2], d.upRect[3]);
    down = new PoolHoldButton(
        d.downX, d.downY, d.downFile, d.downRect[0], d.downRect[1], d.downRect[2], d.downRect[3]);
    textX = d.textX;
    textY = d.textY;
    textWidth = d.textWidth;
    // The description's u16 values in their 32-bit slots.
    max = static_cast<std::uint16_t>(d.max) == 0 ? kSpinnerDefaultMax : static_cast<std::uint16_t>(d.max);
    // max has to be set first, because the starting value is cut to it: 20 with a maximum of 11
    // becomes 11.
    value = std::min(static_cast<std::uint16_t>(d.value), max);
}

PoolSpinnerButton::~PoolSpinnerButton()
{
    delete up;
    delete down;
    if (valueText) {
        valueText->Free();
        delete valueText;
    }
}

void PoolSpinnerButton::RebuildText()
{
    if (valueText) {
        valueText->Free();
        delete valueText;
    }
    valueText = MakeTextSprite(kValueFont, "%d", value);
}

bool PoolSpinnerButton::Update()
{
    bool changed = false;
    // Update stands before the limit test, so the half is still tracked and drawn at the maximum;
    // its click then changes nothing.
    if (up && up->Update() && value < max) {
        ++value;
        RebuildText();
        changed = true;
    }
    if (down && down->Update() && value > 0) {
        --value;
        RebuildText();
        changed = true;
    }
    Draw();
    return changed;
}

void PoolSpinnerButton::Draw()
{
    // A null text doubles as the request to rebuild, so code that writes value directly has to
    // free valueText as well.
    if (!valueText)
        RebuildText();
    if (!valueText)
        return;
    const std::uint8_t* frame = valueText->GetFrame(0);
    const std::int32_t w = frame ? static_cast<std::int32_t>(ReadSpriteFrameHeader(frame).width) : 0;
    g_SpriteTint = PaletteColour(kValueColour);
    valueText->Draw(textX + textWidth / 2 - w / 2, textY, 1.0f, 0, kBlendNormal, 1);
}

// ---- PoolHotZone ----

PoolHotZone::PoolHotZone(
    std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, const void* a, const void* b)
    : zoneRect{x0, y0, x1, y1}
    , ownerA(a)
    , ownerB(b)
{
}

void PoolHotZone::Reset()
{
    latched = 0;
    dirty = 1;
}

void PoolHotZone::Latch()
{
    dirty = 1;
    // A standing picture is treated as covered: the next draw also marks it for restoring, then
    // Track finds no overlap, clears covered and asks for one more draw on the clean background.
    covered = latched;
}

const void* PoolHotZone::GetOwner(int which) const
{
    return which == 1 ? ownerA : which == 2 ? ownerB : nullptr;
}

void PoolHotZone::Track(bool force)
{
    if (force) {
        dirty = 1;
        covered = 0;
        return;
    }
    // The columns are passed first and then the rows, hence the index order 0, 2, 1, 3.
    if (SpanRowsOverlap(zoneRect[0], zoneRect[2], zoneRect[1], zoneRect[3], ownerA, ownerB)) {
        // Has to come before covered is set, since Refresh marks the area just while covered is 0.
        Refresh();
        dirty = 1;
        covered = 1;
    } else if (covered) {
        // The cover has gone: one more draw replaces the picture that was marked for restoring.
        covered = 0;
        dirty = 1;
    }
}

// ---- the hot buttons ----

PoolHotButton::PoolHotButton(std::int32_t px, std::int32_t py, const char* file, std::int32_t x0,
    std::int32_t y0, std::int32_t x1, std::int32_t y1)
    : PoolButton(px, py, file, x0, y0, x1, y1)
    , PoolHotZone(x0, y0, x1, y1, sprite, nullptr)
{
}

void PoolHotButton::Refresh()
{
    RefreshHot(*this, *this);
}

void PoolHotButton::Draw()
{
    DrawHot(*this, *this, 0, [](std::uint8_t) {});
}

// The button base is listed first and so is built first, which makes sprite valid when it is
// handed to the zone as ownerA. With the bases swapped, the zone would get an unset pointer and
// count the button's own spans as a cover.
PoolHotStateButton::PoolHotStateButton(std::int32_t px, std::int32_t py, const char* file, std::int32_t x0,
    std::int32_t y0, std::int32_t x1, std::int32_t y1)
    : PoolStateButton(px, py, file, x0, y0, x1, y1)
    , PoolHotZone(x0, y0, x1, y1, sprite, nullptr)
{
}

void PoolHotStateButton::Refresh()
{
    RefreshHot(*this, *this);
}

void PoolHotStateButton::Draw()
{
    // mark is handed on, so the state picture stands or is restored together with the face below
    // it.
    DrawHot(*this, *this, 1, [this](std::uint8_t mark) { DrawState(mark); });
}

// ---- PoolHotScoreIcon ----

PoolHotScoreIcon::PoolHotScoreIcon(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
    Sprite* iconSprite, std::int32_t px, std::int32_t py)
    : PoolHotZone(x0, y0, x1, y1, iconSprite, nullptr)
    , drawX(px)
    , drawY(py)
    , icon(iconSprite)
{
}

void PoolHotScoreIcon::Refresh()
{
    if (!covered && icon)
        MarkSpriteFrameDirty(icon, 1, drawX, drawY, frame);
}

void PoolHotScoreIcon::Reset()
{
    latched = 0;
    dirty = 1;
    if (icon)
        MarkSpriteFrameDirty(icon, 1, drawX, drawY, frame);
}
