#pragma once
// Interface buttons: hotspots made from the button records of an interface
// file and drawn as the frames of one tag of the interface's animation. The
// menu screens derive their own controls from RKIButton, so its virtual
// operations, in this order, are a fixed interface.

#include "platform/types.h"
#include "rigkit/hotspot.h"

#include <cstdint>

class RKAnim;
class RKFile;
class RKInterface;

// Button types of the interface file.
inline constexpr std::uint32_t RKBT_USER = 0;
inline constexpr std::uint32_t RKBT_PUSH = 1;
inline constexpr std::uint32_t RKBT_ANIMATING = 2;
inline constexpr std::uint32_t RKBT_TOGGLE = 3;
inline constexpr std::uint32_t RKBT_EDIT = 4;
inline constexpr std::uint32_t RKBT_AUTO_REPEAT = 5;
inline constexpr std::uint32_t RKBT_ROLLOVER = 6;

// A property page for an interface editor.
struct RKIButtonPage {
    const char* templateName = nullptr;
    const char* iconName = nullptr;
    plat::DLGPROC proc = nullptr;
    class RKIButton* button = nullptr;
};

class RKIButton : public RKHotspot {
public:
    // With a file, reads the button record that follows the type.
    RKIButton(RKInterface* iface, std::uint32_t type, RKFile* file);
    ~RKIButton() override = default;

    void Draw() override;
    std::uint32_t Step(std::uint32_t state) override;
    std::uint32_t Notify(std::uint32_t parameter) override;
    // Deletes the object when bit 0 is set; never unregisters it.
    virtual void Delete(std::uint32_t flags);
    virtual void Move(std::int32_t dx, std::int32_t dy, bool movePicture);
    virtual void Resize(std::int32_t dw, std::int32_t dh, std::uint32_t reserved);
    // The frame's rectangle (the tag's first for frame 0) into out, or into
    // the button's own rectangle when out is null; false without animation.
    virtual bool GetFrameRect(std::int32_t frame, RKRect* out);
    virtual void Enable(bool enable);
    virtual bool GetClassInfo(RKIButtonPage* page);
    // The version-2002 record without its type.
    virtual bool Save(RKFile* file);

    RKAnim* Anim() const;
    std::uint32_t LastFrame() const { return m_frameCount ? m_firstFrame + m_frameCount - 1 : m_firstFrame; }

    RKInterface* m_interface = nullptr;
    std::uint32_t m_tag = 0;
    std::uint32_t m_firstFrame = 0;
    std::uint32_t m_frameCount = 0;
    std::int32_t m_lastDrawn = -1;
    std::uint32_t m_frame = 0;
    std::int32_t m_offsetX = 0;
    std::int32_t m_offsetY = 0;
    std::int32_t m_startAtEnd = 0; // the toggle's on/off state
};

class RKIUserButton : public RKIButton {
public:
    using RKIButton::RKIButton;
};

// Types 1 (default), 2 (animating), 5 (auto-repeat) and 6 (rollover).
class RKIPushButton : public RKIButton {
public:
    RKIPushButton(RKInterface* iface, std::uint32_t type, RKFile* file);

    std::uint32_t Step(std::uint32_t state) override;
    bool GetClassInfo(RKIButtonPage* page) override;
    static plat::LRESULT PropertyProc(
        plat::HWND page, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);

private:
    std::uint32_t StepDefault(std::uint32_t state, bool inside);
    std::uint32_t StepAnimating(std::uint32_t state, bool inside);
    std::uint32_t StepAutoRepeat(std::uint32_t state, bool inside);
    std::uint32_t StepRollover(std::uint32_t state, bool inside);
    void ShowFrame(std::uint32_t frame);
};

class RKIToggleButton : public RKIButton {
public:
    using RKIButton::RKIButton;
    std::uint32_t Step(std::uint32_t state) override;
};

// Whether the pushed default or rollover button was let go over itself.
extern bool g_RKPushReleasedInside;

RKIButton* RKFindButton(std::uint32_t id);
bool RKGetButtonRect(std::uint32_t id, RKRect* out);
// Redraws the buttons of the same group and buffer that lie behind the
// frame the button drew last.
void RKRedrawBehindButton(std::uint32_t id);
