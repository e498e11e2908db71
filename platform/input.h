#pragma once
// Host input events in a neutral form, and their translation into the
// classic window messages (mouse with MK_ flags and double clicks, keys with
// virtual-key codes and lParam bits, characters as Windows-1252 bytes).

#include "platform/types.h"

#include <cstdint>
#include <vector>

namespace plat {

enum class HostEventType : std::uint8_t {
    None,
    MouseMove,
    MouseButton,
    MouseWheel,
    Key,
    Text,
    FocusGained,
    FocusLost,
    Exposed,
    Close,
    Minimized,
    Restored,
};

enum class MouseButton : std::uint8_t { Left = 1, Middle = 2, Right = 3 };

struct HostEvent {
    HostEventType type = HostEventType::None;
    std::uint32_t time = 0; // timeGetTime() of the event
    int x = 0; // mouse position in the 800 x 600 logical frame
    int y = 0;
    MouseButton button = MouseButton::Left;
    bool down = false; // button or key pressed
    int wheel = 0; // wheel notches, positive away from the user
    int scancode = 0; // USB HID usage id of the key
    bool repeat = false; // key auto-repeat
    char text[32] = {}; // UTF-8 text, zero-terminated
};

// One message produced by the translation. Mouse messages carry their point
// in the logical frame; the window layer picks the target window, adds
// WM_SETCURSOR and converts the point to the target's client coordinates.
struct TranslatedInput {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool isMouse = false;
    Point pt;
};

class InputTranslator {
public:
    // Appends the messages for one event to out. Key-down events of
    // Backspace, Tab, Enter and Escape also give their WM_CHAR (8, 9, 13, 27).
    // FocusLost releases everything held: each held key gives its key-up,
    // the buttons go up silently. The other window events give nothing
    // here, the window layer answers them itself.
    void Translate(const HostEvent& e, std::vector<TranslatedInput>& out);

    // Key state by virtual-key code, as the old key-state calls answer:
    // bit 15 set while down; GetKeyState's bit 0 toggles on each press.
    std::int16_t GetKeyState(int vk) const;
    std::int16_t GetAsyncKeyState(int vk);
    // MK_ flags of the buttons and modifier keys held now.
    WPARAM MouseKeyFlags() const;
    // Forget held keys and buttons (on focus loss, when the host stops telling us).
    void ReleaseAll();

    // Double-click rules: time in ms and distance in pixels.
    static constexpr std::uint32_t kDoubleClickTime = 500;
    static constexpr int kDoubleClickDistance = 4;

private:
    void TranslateButton(const HostEvent& e, std::vector<TranslatedInput>& out);
    void TranslateKey(const HostEvent& e, std::vector<TranslatedInput>& out);
    void TranslateText(const HostEvent& e, std::vector<TranslatedInput>& out);
    // The key-up of every key held.
    void ReleaseHeldKeys(std::uint32_t time, std::vector<TranslatedInput>& out);
    // Records a press or release; the generic modifier codes follow their sides.
    void SetKey(int vk, bool down);
    void SetKeyBits(int vk, bool down);
    bool IsDown(int vk) const { return (m_keys[vk] & 0x80) != 0; }

    std::uint8_t m_keys[256] = {}; // bit 7 down, bit 0 toggle
    std::uint8_t m_pressed[256] = {}; // pressed since last async query
    bool m_buttons[4] = {};
    struct Click {
        std::uint32_t time = 0;
        Point pt;
        MouseButton button = MouseButton::Left;
        bool armed = false; // the last down may start a double click
    } m_lastClick;
};

// Virtual-key code of a USB HID key usage; 0 when the key has none.
// Modifiers give their sided codes (VK_LSHIFT ...); the key messages carry
// the generic ones (VK_SHIFT ...).
int VirtualKeyFromScancode(int scancode);

} // namespace plat
