/*
 * Turns host input events into classic window messages and keeps the key and button state that
 * those messages and the state queries depend on. Translate hands each event to a helper, which
 * appends to the caller's list, so one event may give no message, one or several. The button and
 * key helpers record the new state first and build the message from it, and that order decides the
 * flags. Losing the focus sends releases for the held keys and then clears what is still held.
 */
#include "platform/input.h"

#include "platform/charset.h"
#include "platform/keys.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace plat {

namespace {

// A vk of 0 marks a usage with no key behind it.
struct KeyInfo {
    std::uint8_t vk = 0;
    std::uint8_t scan = 0; // PC set-1 make code
    bool extended = false; // sent with the E0 prefix on a PC keyboard
};

// Indexed by USB HID keyboard usage, the numbering SDL scancodes follow. Usages not set here keep
// vk 0 and are ignored by TranslateKey.
constexpr std::array<KeyInfo, 256> BuildKeyTable()
{
    std::array<KeyInfo, 256> t{};
    auto set = [&t](int usage, int vk, int scan, bool extended = false) {
        t[static_cast<std::size_t>(usage)]
            = {static_cast<std::uint8_t>(vk), static_cast<std::uint8_t>(scan), extended};
    };
    // In the order A to Z; make codes follow a key's place on the board, so they do not rise with
    // the letters.
    constexpr std::uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24,
        0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; ++i)
        set(4 + i, 'A' + i, kLetterScan[i]);
    // Usages 30 to 38 are the digits 1 to 9 with make codes 0x02 to 0x0A. The 0 comes after the 9
    // on the board and so gets its own line.
    for (int i = 0; i < 9; ++i)
        set(30 + i, '1' + i, 0x02 + i);
    set(39, '0', 0x0B);
    set(40, VK_RETURN, 0x1C);
    set(41, VK_ESCAPE, 0x01);
    set(42, VK_BACK, 0x0E);
    set(43, VK_TAB, 0x0F);
    set(44, VK_SPACE, 0x39);
    set(45, VK_OEM_MINUS, 0x0C);
    set(46, VK_OEM_PLUS, 0x0D);
    set(47, VK_OEM_4, 0x1A);
    set(48, VK_OEM_6, 0x1B);
    set(49, VK_OEM_5, 0x2B);
    set(50, VK_OEM_5, 0x2B); // the ISO key left of Enter sits where the US backslash does
    set(51, VK_OEM_1, 0x27);
    set(52, VK_OEM_7, 0x28);
    set(53, VK_OEM_3, 0x29);
    set(54, VK_OEM_COMMA, 0x33);
    set(55, VK_OEM_PERIOD, 0x34);
    set(56, VK_OEM_2, 0x35);
    set(57, VK_CAPITAL, 0x3A);
    for (int i = 0; i < 10; ++i)
        set(58 + i, VK_F1 + i, 0x3B + i);
    set(68, VK_F11, 0x57);
    set(69, VK_F12, 0x58);
    set(70, VK_SNAPSHOT, 0x37, true);
    set(71, VK_SCROLL, 0x46);
    set(72, VK_PAUSE, 0x45);
    set(73, VK_INSERT, 0x52, true);
    set(74, VK_HOME, 0x47, true);
    set(75, VK_PRIOR, 0x49, true);
    set(76, VK_DELETE, 0x53, true);
    set(77, VK_END, 0x4F, true);
    set(78, VK_NEXT, 0x51, true);
    set(79, VK_RIGHT, 0x4D, true);
    set(80, VK_LEFT, 0x4B, true);
    set(81, VK_DOWN, 0x50, true);
    set(82, VK_UP, 0x48, true);
    // Num Lock shares Pause's make code; the old system told them apart by
    // marking Num Lock extended.
    set(83, VK_NUMLOCK, 0x45, true);
    // The keypad always gives its number codes: we ignore Num Lock rather
    // than turn keypad 7 into Home, since the host does not tell us its state.
    set(84, VK_DIVIDE, 0x35, true);
    set(85, VK_MULTIPLY, 0x37);
    set(86, VK_SUBTRACT, 0x4A);
    set(87, VK_ADD, 0x4E);
    set(88, VK_RETURN, 0x1C, true);
    // Indexed by digit. The codes are those of the navigation keys, and only the extended flag
    // tells them apart: 0x47 is keypad 7, and with the flag Home. Usages run from 1 to 9 and then
    // 0, so 0 is set apart.
    constexpr std::uint8_t kPadScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    for (int i = 1; i <= 9; ++i)
        set(88 + i, VK_NUMPAD0 + i, kPadScan[i]);
    set(98, VK_NUMPAD0, kPadScan[0]);
    set(99, VK_DECIMAL, 0x53);
    set(100, VK_OEM_102, 0x56);
    set(101, VK_APPS, 0x5D, true);
    set(224, VK_LCONTROL, 0x1D);
    set(225, VK_LSHIFT, 0x2A);
    set(226, VK_LMENU, 0x38);
    set(227, VK_LWIN, 0x5B, true);
    set(228, VK_RCONTROL, 0x1D, true);
    set(229, VK_RSHIFT, 0x36);
    set(230, VK_RMENU, 0x38, true);
    set(231, VK_RWIN, 0x5C, true);
    return t;
}

// Built at compile time, so a usage past 255 in BuildKeyTable stops the build.
constexpr std::array<KeyInfo, 256> kKeyTable = BuildKeyTable();

constexpr int kPauseUsage = 72;
// Left Control to right GUI; nothing lies above them.
constexpr int kFirstModifierUsage = 224;
constexpr int kLastModifierUsage = 231;

// Messages carry the code without a side, while the state is kept for the left key, the right key
// and the common code.
int GenericKey(int vk)
{
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return vk;
    }
}

// The keys whose press the old system also typed as a control character.
int ControlCharOf(int vk)
{
    switch (vk) {
    case VK_BACK:
        return 8;
    case VK_TAB:
        return 9;
    case VK_RETURN:
        return 13;
    case VK_ESCAPE:
        return 27;
    default:
        return 0;
    }
}

// Guards the index into m_keys and m_pressed.
bool ValidKey(int vk)
{
    return vk >= 0 && vk < 256;
}

TranslatedInput MouseMessage(UINT message, WPARAM wParam, int x, int y)
{
    TranslatedInput m;
    m.message = message;
    m.wParam = wParam;
    m.lParam = MakeLParam(x, y);
    m.isMouse = true;
    m.pt = {x, y};
    return m;
}

} // namespace

// 0 stands for both an out-of-range scancode and one without a key. TranslateKey relies on this
// check before it indexes the table itself.
int VirtualKeyFromScancode(int scancode)
{
    if (scancode < 0 || scancode >= static_cast<int>(kKeyTable.size()))
        return 0;
    return kKeyTable[static_cast<std::size_t>(scancode)].vk;
}

void InputTranslator::Translate(const HostEvent& e, std::vector<TranslatedInput>& out)
{
    switch (e.type) {
    case HostEventType::MouseMove:
        out.push_back(MouseMessage(WM_MOUSEMOVE, MouseKeyFlags(), e.x, e.y));
        break;
    case HostEventType::MouseButton:
        TranslateButton(e, out);
        break;
    case HostEventType::MouseWheel: {
        // A flung wheel could overflow the 16-bit delta; saturate instead.
        long long delta = static_cast<long long>(e.wheel) * 120;
        delta = delta > 32767 ? 32767 : (delta < -32768 ? -32768 : delta);
        // Going through 16 bits keeps a negative delta from spilling into the bits above: one
        // notch back is -120, or 0xFF88, and lands as 0xFF880000.
        const WPARAM high = static_cast<std::uint16_t>(static_cast<std::int16_t>(delta));
        out.push_back(MouseMessage(WM_MOUSEWHEEL, (high << 16) | MouseKeyFlags(), e.x, e.y));
        break;
    }
    case HostEventType::Key:
        TranslateKey(e, out);
        break;
    case HostEventType::Text:
        TranslateText(e, out);
        break;
    case HostEventType::FocusLost:
        // The host tells us nothing about keys released while another
        // program has the focus, so nothing may stay held.
        ReleaseHeldKeys(e.time, out);
        // Must come after ReleaseHeldKeys, which finds its keys by their held state. Mouse buttons
        // are cleared here without a message.
        ReleaseAll();
        break;
    default:
        break;
    }
}

// The press, release and double-click messages of a button are numbered in a row, so base + 1 is
// the release and base + 2 the double click.
void InputTranslator::TranslateButton(const HostEvent& e, std::vector<TranslatedInput>& out)
{
    UINT base = 0;
    int vk = 0;
    switch (e.button) {
    case MouseButton::Left:
        base = WM_LBUTTONDOWN;
        vk = VK_LBUTTON;
        break;
    case MouseButton::Right:
        base = WM_RBUTTONDOWN;
        vk = VK_RBUTTON;
        break;
    case MouseButton::Middle:
        base = WM_MBUTTONDOWN;
        vk = VK_MBUTTON;
        break;
    default:
        return;
    }
    // Recorded before the message is built, so a press carries its own button flag and a release
    // does not.
    m_buttons[static_cast<int>(e.button)] = e.down;
    SetKey(vk, e.down);

    UINT message = base + 1; // up
    if (e.down) {
        // Widened first, so that two far apart positions cannot overflow the difference.
        const long long dx = static_cast<long long>(e.x) - m_lastClick.pt.x;
        const long long dy = static_cast<long long>(e.y) - m_lastClick.pt.y;
        const bool quick = e.time - m_lastClick.time <= kDoubleClickTime; // wraps with the clock
        const bool near = std::llabs(dx) <= kDoubleClickDistance && std::llabs(dy) <= kDoubleClickDistance;
        // Only the last press is remembered, so a quick left, right, left gives three single
        // clicks. The distance is measured from the first press of the pair.
        if (m_lastClick.armed && m_lastClick.button == e.button && quick && near) {
            message = base + 2;
            // The click after a double click starts a new pair.
            m_lastClick.armed = false;
        } else {
            message = base;
            m_lastClick.time = e.time;
            m_lastClick.pt = {e.x, e.y};
            m_lastClick.button = e.button;
            m_lastClick.armed = true;
        }
    }
    out.push_back(MouseMessage(message, MouseKeyFlags(), e.x, e.y));
}

void InputTranslator::TranslateKey(const HostEvent& e, std::vector<TranslatedInput>& out)
{
    int vk = VirtualKeyFromScancode(e.scancode);
    if (vk == 0)
        return;
    const KeyInfo& info = kKeyTable[static_cast<std::size_t>(e.scancode)];
    std::uint32_t scan = info.scan;
    bool extended = info.extended;
    // Control+Pause is the break key; its release still counts as break when
    // Control went up first, or VK_CANCEL would stay held.
    if (e.scancode == kPauseUsage && ((e.down && IsDown(VK_CONTROL)) || (!e.down && IsDown(VK_CANCEL)))) {
        // Replaces the table's codes for this event only; the state is then kept under VK_CANCEL,
        // and VK_PAUSE is left as it was.
        vk = VK_CANCEL;
        scan = 0x46;
        extended = true;
    }

    // Must be read before SetKey, or every first press would look like a repeat.
    const bool wasDown = IsDown(vk);
    SetKey(vk, e.down);
    const int generic = GenericKey(vk);
    // Read after SetKey, so pressing Alt counts as Alt held but releasing the last Alt does not.
    // The test for VK_MENU in the next line keeps that release a system message.
    const bool alt = IsDown(VK_MENU);
    const bool sys = alt || generic == VK_MENU || generic == VK_F10;

    // The low word is a repeat count of 1 and the make code starts at bit 16. A first press of the
    // left arrow, 0x4B and extended, gives 0x014B0001.
    std::uint32_t bits = 1 | (scan << 16);
    if (extended)
        bits |= 1u << 24;
    if (alt)
        bits |= KF_ALTDOWN_BIT;
    // A release always has the key down before it; a press does if our state or the host says it
    // repeats.
    if (!e.down || wasDown || e.repeat)
        bits |= KF_PREVSTATE_BIT;
    if (!e.down)
        bits |= KF_UP_BIT;

    TranslatedInput m;
    m.message = e.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    m.wParam = static_cast<WPARAM>(generic);
    m.lParam = static_cast<LPARAM>(bits);
    out.push_back(m);

    // Only a press types a character. It follows the key message and shares its lParam, and both
    // Enter keys give 13.
    const int ch = e.down ? ControlCharOf(generic) : 0;
    if (ch != 0) {
        TranslatedInput c = m;
        c.message = alt ? WM_SYSCHAR : WM_CHAR;
        c.wParam = static_cast<WPARAM>(ch);
        out.push_back(c);
    }
}

// Each release goes through TranslateKey, so the state is updated as it goes. Usages that share a
// key code, such as the two Enters, give one release, because the first clears the state.
void InputTranslator::ReleaseHeldKeys(std::uint32_t time, std::vector<TranslatedInput>& out)
{
    // Modifiers first, so no other release reads as a combination (Alt and
    // Enter held would switch the display).
    auto release = [&](int usage) {
        const int vk = kKeyTable[static_cast<std::size_t>(usage)].vk;
        // Pause held as break is recorded under VK_CANCEL, so VK_PAUSE alone would miss it.
        if (vk == 0 || !(IsDown(vk) || (usage == kPauseUsage && IsDown(VK_CANCEL))))
            return;
        HostEvent up;
        up.type = HostEventType::Key;
        up.time = time;
        up.scancode = usage;
        TranslateKey(up, out);
    };
    for (int usage = kFirstModifierUsage; usage <= kLastModifierUsage; ++usage)
        release(usage);
    for (int usage = 0; usage < kFirstModifierUsage; ++usage)
        release(usage);
}

void InputTranslator::TranslateText(const HostEvent& e, std::vector<TranslatedInput>& out)
{
    // The array may be full with no closing zero; the search stops at its end and the whole array
    // is then taken.
    const void* end = std::memchr(e.text, 0, sizeof e.text);
    const std::size_t length
        = end ? static_cast<std::size_t>(static_cast<const char*>(end) - e.text) : sizeof e.text;
    const std::string text = Utf8ToCp1252(std::string_view(e.text, length));
    // Right Alt is AltGr on the layouts that type with it (@, euro sign);
    // the old system saw Control+Alt there and typed plain characters.
    const UINT message = IsDown(VK_LMENU) ? WM_SYSCHAR : WM_CHAR;
    for (const char c : text) {
        TranslatedInput m;
        m.message = message;
        // Through unsigned char, so that 0xE9 arrives as 233 and not as a negative number.
        m.wParam = static_cast<unsigned char>(c);
        m.lParam = 1;
        out.push_back(m);
    }
}

// Bit 0x80 means held and bit 0x01 is the toggle, which flips on a fresh press but not on a
// repeat. Caps Lock goes from 0 to 0x81 when pressed, 0x01 when released, then 0x80 and 0 the
// second time.
void InputTranslator::SetKeyBits(int vk, bool down)
{
    std::uint8_t& k = m_keys[vk];
    if (down) {
        if ((k & 0x80) == 0) {
            k ^= 0x01;
            m_pressed[vk] = 1;
        }
        k |= 0x80;
    } else {
        k &= 0x7F;
    }
}

void InputTranslator::SetKey(int vk, bool down)
{
    if (!ValidKey(vk))
        return;
    SetKeyBits(vk, down);
    const int generic = GenericKey(vk);
    if (generic == vk)
        return;
    // The common code stays held while either side is, so letting go of left Shift with right
    // Shift down keeps VK_SHIFT down.
    const bool either = generic == VK_SHIFT ? IsDown(VK_LSHIFT) || IsDown(VK_RSHIFT)
        : generic == VK_CONTROL             ? IsDown(VK_LCONTROL) || IsDown(VK_RCONTROL)
                                            : IsDown(VK_LMENU) || IsDown(VK_RMENU);
    SetKeyBits(generic, either);
}

// The top bit makes the answer negative while the key is held, and the low bit is the toggle:
// 0x8001 is held and toggled on.
std::int16_t InputTranslator::GetKeyState(int vk) const
{
    if (!ValidKey(vk))
        return 0;
    const std::uint16_t state = static_cast<std::uint16_t>((IsDown(vk) ? 0x8000 : 0) | (m_keys[vk] & 0x01));
    return static_cast<std::int16_t>(state);
}

// The low bit tells of a press since the last call, even if the key is up again, and reading
// clears it. A short tap between two calls therefore gives 1 once.
std::int16_t InputTranslator::GetAsyncKeyState(int vk)
{
    if (!ValidKey(vk))
        return 0;
    const std::uint16_t state = static_cast<std::uint16_t>((IsDown(vk) ? 0x8000 : 0) | m_pressed[vk]);
    m_pressed[vk] = 0;
    return static_cast<std::int16_t>(state);
}

WPARAM InputTranslator::MouseKeyFlags() const
{
    WPARAM flags = 0;
    if (m_buttons[static_cast<int>(MouseButton::Left)])
        flags |= MK_LBUTTON;
    if (m_buttons[static_cast<int>(MouseButton::Right)])
        flags |= MK_RBUTTON;
    if (m_buttons[static_cast<int>(MouseButton::Middle)])
        flags |= MK_MBUTTON;
    if (IsDown(VK_SHIFT))
        flags |= MK_SHIFT;
    if (IsDown(VK_CONTROL))
        flags |= MK_CONTROL;
    return flags;
}

// Leaves m_pressed alone, so a press from before still shows in the next GetAsyncKeyState.
void InputTranslator::ReleaseAll()
{
    // Toggle bits (Caps Lock and the like) survive; only "held" is forgotten.
    for (std::uint8_t& k : m_keys)
        k &= 0x7F;
    for (bool& b : m_buttons)
        b = false;
    // A click from before the focus was lost cannot pair with one after it.
    m_lastClick.armed = false;
}

} // namespace plat
