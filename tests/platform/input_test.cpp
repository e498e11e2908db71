/*
 * Checks how host events become Windows-style input messages: key messages with their lParam bits,
 * characters, mouse moves, buttons, double clicks and the wheel, along with the key state calls
 * and the release of held input when the focus is lost. One InputTranslator per test carries state
 * from event to event, so the order of the calls in a test matters: a key sent earlier counts as
 * held and changes the message, flags or state that later events give. Send returns the messages
 * of a single event. The table at the end tests the scancode mapping alone, without a translator.
 */
#include "platform/input.h"
#include "platform/keys.h"
#include "tests/support/host_events.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace plat;

// USB HID usage ids used below.
constexpr int kUsageA = 4;
constexpr int kUsageQ = 20;
constexpr int kUsageReturn = 40;
constexpr int kUsageEscape = 41;
constexpr int kUsageBackspace = 42;
constexpr int kUsageTab = 43;
constexpr int kUsageCapsLock = 57;
constexpr int kUsageF10 = 67;
constexpr int kUsagePause = 72;
constexpr int kUsageRight = 79;
constexpr int kUsageNumLock = 83;
constexpr int kUsageKeypadEnter = 88;
constexpr int kUsageKeypad7 = 95;
constexpr int kUsageLCtrl = 224;
constexpr int kUsageLShift = 225;
constexpr int kUsageLAlt = 226;
constexpr int kUsageRCtrl = 228;
constexpr int kUsageRShift = 229;
constexpr int kUsageRAlt = 230;

using testsupport::ButtonEvent;
using testsupport::KeyEvent;
using testsupport::TextEvent;

class InputTranslatorTest : public ::testing::Test {
protected:
    // Starts with an empty vector, so the result holds just what this event produced, while m_in
    // remembers held keys, buttons and the last click.
    std::vector<TranslatedInput> Send(const HostEvent& e)
    {
        std::vector<TranslatedInput> out;
        m_in.Translate(e, out);
        return out;
    }
    std::vector<TranslatedInput> Key(int usage, bool down, bool repeat = false)
    {
        return Send(KeyEvent(usage, down, repeat));
    }
    std::vector<TranslatedInput> Move(int x, int y) { return Send(testsupport::MoveEvent(x, y)); }

    InputTranslator m_in;
};

// --- Key messages -----------------------------------------------------------

struct KeyCase {
    const char* name;
    std::vector<int> held; // pressed before the event, in order
    int usage;
    bool down;
    bool repeat;
    UINT message;
    WPARAM wParam;
    // Bits 0 to 15 hold the repeat count, 16 to 23 the scan code, 24 the extended flag, 29 the Alt
    // context, 30 whether the key was down before, and 31 whether this is a release.
    std::uint32_t lParam;
};

class KeyMessageTest : public InputTranslatorTest, public ::testing::WithParamInterface<KeyCase> { };

TEST_P(KeyMessageTest, GivesMessageAndLParamBits)
{
    const KeyCase& c = GetParam();
    // These events only build up the held state; their messages are dropped.
    for (int usage : c.held)
        Key(usage, true);
    const std::vector<TranslatedInput> out = Key(c.usage, c.down, c.repeat);
    // Only the first message is compared, as keys such as Return add a character message after it.
    // The check for an empty result keeps the indexing below valid.
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].message, c.message);
    EXPECT_EQ(out[0].wParam, c.wParam);
    EXPECT_EQ(static_cast<std::uint32_t>(out[0].lParam), c.lParam) << std::hex << out[0].lParam;
    EXPECT_FALSE(out[0].isMouse);
}

// Alt+Q going up reads 0xE0100001: release, was down and Alt context make 0xE0000000, scan code
// 0x10 adds 0x00100000, and the count is 1. Alt's own release has no context bit, because Alt is
// no longer down by then. NumLock and Pause share scan code 0x45 and differ only in the extended
// bit. Left and right modifiers are reported under the generic code, so Shift is told apart by
// scan code and Control and Alt by the extended bit.
INSTANTIATE_TEST_SUITE_P(InputTranslator, KeyMessageTest,
    ::testing::Values(KeyCase{"LetterDown_Scan1E", {}, kUsageA, true, false, WM_KEYDOWN, 'A', 0x001E0001},
        KeyCase{"LetterRepeat_PreviousState", {kUsageA}, kUsageA, true, true, WM_KEYDOWN, 'A', 0x401E0001},
        KeyCase{"LetterDownWhileDown_PreviousState", {kUsageA}, kUsageA, true, false, WM_KEYDOWN, 'A',
            0x401E0001},
        KeyCase{"LetterUp_PreviousAndUpBits", {kUsageA}, kUsageA, false, false, WM_KEYUP, 'A', 0xC01E0001},
        KeyCase{"AltLetterDown_SysKeyWithContext", {kUsageLAlt}, kUsageQ, true, false, WM_SYSKEYDOWN, 'Q',
            0x20100001},
        KeyCase{"AltLetterUp_SysKeyUp", {kUsageLAlt, kUsageQ}, kUsageQ, false, false, WM_SYSKEYUP, 'Q',
            0xE0100001},
        KeyCase{"RightAltEnterUp_SysKeyUp", {kUsageRAlt, kUsageReturn}, kUsageReturn, false, false,
            WM_SYSKEYUP, VK_RETURN, 0xE01C0001},
        KeyCase{"AltItselfDown_SysKeyWithContext", {}, kUsageLAlt, true, false, WM_SYSKEYDOWN, VK_MENU,
            0x20380001},
        KeyCase{"AltItselfUp_SysKeyUpWithoutContext", {kUsageLAlt}, kUsageLAlt, false, false, WM_SYSKEYUP,
            VK_MENU, 0xC0380001},
        KeyCase{"RightAltDown_Extended", {}, kUsageRAlt, true, false, WM_SYSKEYDOWN, VK_MENU, 0x21380001},
        KeyCase{
            "F10Down_SysKeyWithoutContext", {}, kUsageF10, true, false, WM_SYSKEYDOWN, VK_F10, 0x00440001},
        KeyCase{"F10Up_SysKeyUp", {kUsageF10}, kUsageF10, false, false, WM_SYSKEYUP, VK_F10, 0xC0440001},
        KeyCase{"ArrowDown_Extended", {}, kUsageRight, true, false, WM_KEYDOWN, VK_RIGHT, 0x014D0001},
        KeyCase{"LeftShiftDown_Generic", {}, kUsageLShift, true, false, WM_KEYDOWN, VK_SHIFT, 0x002A0001},
        KeyCase{"RightShiftDown_Generic", {}, kUsageRShift, true, false, WM_KEYDOWN, VK_SHIFT, 0x00360001},
        KeyCase{"LeftControlDown_Generic", {}, kUsageLCtrl, true, false, WM_KEYDOWN, VK_CONTROL, 0x001D0001},
        KeyCase{
            "RightControlDown_Extended", {}, kUsageRCtrl, true, false, WM_KEYDOWN, VK_CONTROL, 0x011D0001},
        KeyCase{"KeypadEnter_ExtendedReturn", {}, kUsageKeypadEnter, true, false, WM_KEYDOWN, VK_RETURN,
            0x011C0001},
        KeyCase{"Keypad7_NumberCode", {}, kUsageKeypad7, true, false, WM_KEYDOWN, VK_NUMPAD7, 0x00470001},
        KeyCase{
            "NumLock_ExtendedPauseCode", {}, kUsageNumLock, true, false, WM_KEYDOWN, VK_NUMLOCK, 0x01450001},
        KeyCase{"PauseDown_Plain", {}, kUsagePause, true, false, WM_KEYDOWN, VK_PAUSE, 0x00450001},
        KeyCase{"ControlPause_Cancel", {kUsageLCtrl}, kUsagePause, true, false, WM_KEYDOWN, VK_CANCEL,
            0x01460001}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Unmapped and out-of-range codes, negative ones included, must be dropped before they are used
// for a lookup.
TEST_F(InputTranslatorTest, UnknownScancode_NoMessage)
{
    EXPECT_TRUE(Key(0, true).empty());
    EXPECT_TRUE(Key(102, true).empty());
    EXPECT_TRUE(Key(-3, true).empty());
    EXPECT_TRUE(Key(4096, true).empty());
}

// Control turned the press into VK_CANCEL. The release has to carry the same code although Control
// is already up; sending VK_PAUSE instead would leave VK_CANCEL held for good.
TEST_F(InputTranslatorTest, BreakReleasedAfterControl_CancelNotLeftHeld)
{
    Key(kUsageLCtrl, true);
    Key(kUsagePause, true);
    Key(kUsageLCtrl, false);
    const std::vector<TranslatedInput> up = Key(kUsagePause, false);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].wParam, static_cast<WPARAM>(VK_CANCEL));
    EXPECT_GE(m_in.GetKeyState(VK_CANCEL), 0);
}

// Alt is looked up at the time of the release, so a key pressed as a system key can come up as a
// plain one, with no context bit.
TEST_F(InputTranslatorTest, AltReleasedBeforeKey_PlainKeyUp)
{
    Key(kUsageLAlt, true);
    Key(kUsageA, true);
    Key(kUsageLAlt, false);
    const std::vector<TranslatedInput> up = Key(kUsageA, false);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].message, WM_KEYUP);
    EXPECT_EQ(up[0].lParam & KF_ALTDOWN_BIT, 0);
}

// The generic code is down while at least one side is down, so releasing the right Shift alone
// must not clear it. A negative state means down, since the top bit is the sign of the short.
TEST_F(InputTranslatorTest, SidedModifiers_GenericFollowsEitherSide)
{
    Key(kUsageLShift, true);
    Key(kUsageRShift, true);
    EXPECT_LT(m_in.GetKeyState(VK_LSHIFT), 0);
    EXPECT_LT(m_in.GetKeyState(VK_RSHIFT), 0);
    Key(kUsageRShift, false);
    EXPECT_GE(m_in.GetKeyState(VK_RSHIFT), 0);
    EXPECT_LT(m_in.GetKeyState(VK_SHIFT), 0) << "left Shift still held";
    Key(kUsageLShift, false);
    EXPECT_GE(m_in.GetKeyState(VK_SHIFT), 0);

    Key(kUsageRAlt, true);
    EXPECT_LT(m_in.GetKeyState(VK_RMENU), 0);
    EXPECT_GE(m_in.GetKeyState(VK_LMENU), 0);
    EXPECT_LT(m_in.GetKeyState(VK_MENU), 0);
}

// --- Characters -------------------------------------------------------------

struct ControlCharCase {
    // A key that yields a character of its own, without a text event.
    const char* name;
    int usage;
    WPARAM ch;
};

class ControlCharTest : public InputTranslatorTest, public ::testing::WithParamInterface<ControlCharCase> { };

// The character follows its key message and carries the same lParam, so a receiver can tell a
// repeat from a first press by the previous-state bit. The release adds no character.
TEST_P(ControlCharTest, DownAndRepeatGiveChar_UpGivesNone)
{
    const ControlCharCase& c = GetParam();
    const std::vector<TranslatedInput> down = Key(c.usage, true);
    ASSERT_EQ(down.size(), 2u);
    EXPECT_EQ(down[0].message, WM_KEYDOWN);
    EXPECT_EQ(down[1].message, WM_CHAR);
    EXPECT_EQ(down[1].wParam, c.ch);
    EXPECT_EQ(down[1].lParam, down[0].lParam);

    const std::vector<TranslatedInput> repeat = Key(c.usage, true, true);
    ASSERT_EQ(repeat.size(), 2u);
    EXPECT_EQ(repeat[1].wParam, c.ch);
    EXPECT_NE(repeat[1].lParam & KF_PREVSTATE_BIT, 0);

    EXPECT_EQ(Key(c.usage, false).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(InputTranslator, ControlCharTest,
    ::testing::Values(ControlCharCase{"Backspace", kUsageBackspace, 8}, ControlCharCase{"Tab", kUsageTab, 9},
        ControlCharCase{"Return", kUsageReturn, 13}, ControlCharCase{"KeypadEnter", kUsageKeypadEnter, 13},
        ControlCharCase{"Escape", kUsageEscape, 27}),
    [](const ::testing::TestParamInfo<ControlCharCase>& info) { return std::string(info.param.name); });

// With Alt held, both the key message and the character switch to their system forms.
TEST_F(InputTranslatorTest, AltEnter_SysChar)
{
    Key(kUsageLAlt, true);
    const std::vector<TranslatedInput> out = Key(kUsageReturn, true);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].message, WM_SYSKEYDOWN);
    EXPECT_EQ(out[1].message, WM_SYSCHAR);
    EXPECT_EQ(out[1].wParam, 13u);
}

TEST_F(InputTranslatorTest, LetterKey_NoCharOfItsOwn)
{
    // Letters are typed through text events; the key alone must not double them.
    EXPECT_EQ(Key(kUsageA, true).size(), 1u);
}

struct TextCase {
    const char* name;
    const char* utf8;
    std::vector<WPARAM> bytes;
};

class TextCharTest : public InputTranslatorTest, public ::testing::WithParamInterface<TextCase> { };

// The UTF-8 text is turned into one message for each Windows-1252 byte. The two bytes C3 A9 become
// the single character 0xE9, and the three bytes of the euro sign become 0x80. The lParam is a
// bare repeat count of 1, because text events have no scan code.
TEST_P(TextCharTest, OneCharPerWindows1252Byte)
{
    const TextCase& c = GetParam();
    const std::vector<TranslatedInput> out = Send(TextEvent(c.utf8));
    ASSERT_EQ(out.size(), c.bytes.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].message, WM_CHAR);
        EXPECT_EQ(out[i].wParam, c.bytes[i]) << "char " << i;
        EXPECT_EQ(out[i].lParam, 1);
    }
}

// Characters outside the code page are left out without a substitute, so the letters around an
// emoji close up. The literal is split before the b because a hex escape would otherwise take it
// as another digit.
INSTANTIATE_TEST_SUITE_P(InputTranslator, TextCharTest,
    ::testing::Values(TextCase{"Ascii", "ab", {'a', 'b'}}, TextCase{"Latin1", "\xC3\xA9", {0xE9}},
        TextCase{"Euro", "\xE2\x82\xAC", {0x80}},
        TextCase{"EmojiBetween_Dropped",
            "a\xF0\x9F\x98\x80"
            "b",
            {'a', 'b'}},
        TextCase{"OnlyEmoji_Nothing", "\xF0\x9F\x98\x80", {}}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST_F(InputTranslatorTest, TextWithLeftAlt_SysChar)
{
    Key(kUsageLAlt, true);
    const std::vector<TranslatedInput> out = Send(TextEvent("x"));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, WM_SYSCHAR);
}

// Right Alt is AltGr on many keyboards and is needed just to type signs such as the euro. Such
// text must stay WM_CHAR, or an edit field would not receive it as ordinary typing.
TEST_F(InputTranslatorTest, TextWithRightAlt_PlainCharAsAltGr)
{
    Key(kUsageRAlt, true);
    const std::vector<TranslatedInput> out = Send(TextEvent("\xE2\x82\xAC"));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, WM_CHAR);
    EXPECT_EQ(out[0].wParam, 0x80u);
}

// The text field may be full with no closing zero, so its size has to bound the loop; one message
// for each byte shows that it stops there.
TEST_F(InputTranslatorTest, TextFillingWholeBuffer_NoOverread)
{
    HostEvent e;
    e.type = HostEventType::Text;
    std::memset(e.text, 'z', sizeof e.text); // no terminator
    const std::vector<TranslatedInput> out = Send(e);
    EXPECT_EQ(out.size(), sizeof e.text);
}

// --- Mouse ------------------------------------------------------------------

TEST_F(InputTranslatorTest, MouseMove_PointAndModifierFlags)
{
    // A position left of the window is negative, so the coordinates must be read back from the
    // lParam as signed 16-bit values: -5 is stored as 0xFFFB.
    std::vector<TranslatedInput> out = Move(-5, 599);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, WM_MOUSEMOVE);
    EXPECT_TRUE(out[0].isMouse);
    EXPECT_EQ(out[0].wParam, 0u);
    EXPECT_EQ(GetXLParam(out[0].lParam), -5);
    EXPECT_EQ(GetYLParam(out[0].lParam), 599);
    EXPECT_EQ(out[0].pt.x, -5);
    EXPECT_EQ(out[0].pt.y, 599);

    Key(kUsageLShift, true);
    EXPECT_EQ(Move(1, 1)[0].wParam, MK_SHIFT);
    // The flags do not tell sides apart, so the right Control sets the same MK_CONTROL as the left
    // would.
    Key(kUsageRCtrl, true);
    EXPECT_EQ(Move(1, 1)[0].wParam, MK_SHIFT | MK_CONTROL);
    Key(kUsageLShift, false);
    Key(kUsageRCtrl, false);
    EXPECT_EQ(Move(1, 1)[0].wParam, 0u);
}

// A button message reports the buttons as they are after the event: a press includes its own flag,
// and a release no longer does. Buttons still held from earlier steps stay in the flags, as do
// held modifier keys.
TEST_F(InputTranslatorTest, Buttons_FlagsAfterTheChange)
{
    std::vector<TranslatedInput> out = Send(ButtonEvent(MouseButton::Left, true, 10, 20, 0));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(out[0].wParam, MK_LBUTTON);
    EXPECT_EQ(out[0].lParam, MakeLParam(10, 20));

    out = Send(ButtonEvent(MouseButton::Right, true, 10, 20, 1000));
    EXPECT_EQ(out[0].message, WM_RBUTTONDOWN);
    EXPECT_EQ(out[0].wParam, MK_LBUTTON | MK_RBUTTON);
    EXPECT_EQ(Move(11, 20)[0].wParam, MK_LBUTTON | MK_RBUTTON);

    out = Send(ButtonEvent(MouseButton::Left, false, 10, 20, 1100));
    EXPECT_EQ(out[0].message, WM_LBUTTONUP);
    EXPECT_EQ(out[0].wParam, MK_RBUTTON);

    Key(kUsageLCtrl, true);
    out = Send(ButtonEvent(MouseButton::Middle, true, 10, 20, 3000));
    EXPECT_EQ(out[0].message, WM_MBUTTONDOWN);
    EXPECT_EQ(out[0].wParam, MK_RBUTTON | MK_MBUTTON | MK_CONTROL);
    EXPECT_EQ(m_in.MouseKeyFlags(), MK_RBUTTON | MK_MBUTTON | MK_CONTROL);
}

// The time is in milliseconds and unsigned, so it may wrap around between two clicks.
struct Click {
    MouseButton button;
    std::uint32_t time;
    int x;
    int y;
};

struct ClickCase {
    const char* name;
    std::vector<Click> clicks; // each a down and, 30 ms later, an up
    std::vector<UINT> messages;
};

class DoubleClickTest : public InputTranslatorTest, public ::testing::WithParamInterface<ClickCase> { };

// Collects the messages of the whole sequence in one list, so an extra or missing message fails as
// surely as a wrong one.
TEST_P(DoubleClickTest, GivesClassicOrder)
{
    std::vector<UINT> got;
    for (const Click& c : GetParam().clicks) {
        for (const TranslatedInput& m : Send(ButtonEvent(c.button, true, c.x, c.y, c.time)))
            got.push_back(m.message);
        for (const TranslatedInput& m : Send(ButtonEvent(c.button, false, c.x, c.y, c.time + 30)))
            got.push_back(m.message);
    }
    EXPECT_EQ(got, GetParam().messages);
}

constexpr MouseButton kL = MouseButton::Left;
constexpr MouseButton kR = MouseButton::Right;
constexpr MouseButton kM = MouseButton::Middle;
constexpr UINT kLD = WM_LBUTTONDOWN;
constexpr UINT kLU = WM_LBUTTONUP;
constexpr UINT kLDbl = WM_LBUTTONDBLCLK;

// The time runs from press to press, and 500 ms still counts: 600 - 100 pairs up, 601 - 100 does
// not. Four pixels on each axis are allowed and five are not. A double click uses up the pair, so
// the third click starts afresh and the fourth completes a new one. A press of another button in
// between breaks the pair. In the wrap case 0x64 - 0xFFFFFF00 is 0x164, or 356 ms, in unsigned
// arithmetic.
INSTANTIATE_TEST_SUITE_P(InputTranslator, DoubleClickTest,
    ::testing::Values(
        ClickCase{"QuickPair_DownUpDblclkUp", {{kL, 100, 50, 50}, {kL, 300, 50, 50}}, {kLD, kLU, kLDbl, kLU}},
        ClickCase{"AtTimeLimit_Dblclk", {{kL, 100, 50, 50}, {kL, 600, 50, 50}}, {kLD, kLU, kLDbl, kLU}},
        ClickCase{"TooSlow_TwoClicks", {{kL, 100, 50, 50}, {kL, 601, 50, 50}}, {kLD, kLU, kLD, kLU}},
        ClickCase{"AtDistanceLimit_Dblclk", {{kL, 100, 50, 50}, {kL, 200, 54, 46}}, {kLD, kLU, kLDbl, kLU}},
        ClickCase{"TooFarAcross_TwoClicks", {{kL, 100, 50, 50}, {kL, 200, 55, 50}}, {kLD, kLU, kLD, kLU}},
        ClickCase{"TooFarDown_TwoClicks", {{kL, 100, 50, 50}, {kL, 200, 50, 45}}, {kLD, kLU, kLD, kLU}},
        ClickCase{"OtherButtonBetween_NoDblclk", {{kL, 100, 50, 50}, {kR, 150, 50, 50}, {kL, 200, 50, 50}},
            {kLD, kLU, WM_RBUTTONDOWN, WM_RBUTTONUP, kLD, kLU}},
        ClickCase{"ThirdClick_StartsOver", {{kL, 100, 50, 50}, {kL, 200, 50, 50}, {kL, 300, 50, 50}},
            {kLD, kLU, kLDbl, kLU, kLD, kLU}},
        ClickCase{"FourthClick_SecondPair",
            {{kL, 100, 50, 50}, {kL, 200, 50, 50}, {kL, 300, 50, 50}, {kL, 400, 50, 50}},
            {kLD, kLU, kLDbl, kLU, kLD, kLU, kLDbl, kLU}},
        ClickCase{
            "ClockWraps_Dblclk", {{kL, 0xFFFFFF00u, 50, 50}, {kL, 0x64, 50, 50}}, {kLD, kLU, kLDbl, kLU}},
        ClickCase{"RightPair_RightDblclk", {{kR, 100, 9, 9}, {kR, 200, 9, 9}},
            {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_RBUTTONUP}},
        ClickCase{"MiddlePair_MiddleDblclk", {{kM, 100, 9, 9}, {kM, 200, 9, 9}},
            {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, WM_MBUTTONUP}}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST_F(InputTranslatorTest, Wheel_DeltaInHighWordFlagsInLow)
{
    HostEvent e;
    e.type = HostEventType::MouseWheel;
    e.x = 400;
    e.y = 300;
    e.wheel = 1;
    std::vector<TranslatedInput> out = Send(e);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, WM_MOUSEWHEEL);
    EXPECT_TRUE(out[0].isMouse);
    // One wheel step is 120, kept in the high word as a signed value, so two steps the other way
    // read as -240.
    EXPECT_EQ(static_cast<std::int16_t>(HiWord(out[0].wParam)), 120);
    EXPECT_EQ(LoWord(out[0].wParam), 0u);
    EXPECT_EQ(out[0].pt.x, 400);
    EXPECT_EQ(GetYLParam(out[0].lParam), 300);

    Send(ButtonEvent(MouseButton::Left, true, 400, 300, 0));
    e.wheel = -2;
    out = Send(e);
    EXPECT_EQ(static_cast<std::int16_t>(HiWord(out[0].wParam)), -240);
    EXPECT_EQ(LoWord(out[0].wParam), MK_LBUTTON);

    e.wheel = 1000; // saturates rather than wrapping to the other direction
    // 1000 steps would be 120000, far above the 32767 that fits. Cut to 16 bits it would read as
    // -11072, a turn in the opposite direction.
    EXPECT_GT(static_cast<std::int16_t>(HiWord(Send(e)[0].wParam)), 0);
}

// --- Key state ----------------------------------------------------------------

TEST_F(InputTranslatorTest, GetKeyState_DownBitAndToggleOnEachPress)
{
    EXPECT_EQ(m_in.GetKeyState(VK_CAPITAL), 0);
    Key(kUsageCapsLock, true);
    // The top bit means down, and the low bit flips with each new press: the first press gives
    // 0x8001, its release leaves 1, the second press gives 0x8000 and its release leaves 0.
    EXPECT_EQ(static_cast<std::uint16_t>(m_in.GetKeyState(VK_CAPITAL)), 0x8001);
    Key(kUsageCapsLock, true, true); // auto-repeat is no new press
    EXPECT_EQ(static_cast<std::uint16_t>(m_in.GetKeyState(VK_CAPITAL)), 0x8001);
    Key(kUsageCapsLock, false);
    EXPECT_EQ(m_in.GetKeyState(VK_CAPITAL), 1);
    Key(kUsageCapsLock, true);
    EXPECT_EQ(static_cast<std::uint16_t>(m_in.GetKeyState(VK_CAPITAL)), 0x8000);
    Key(kUsageCapsLock, false);
    EXPECT_EQ(m_in.GetKeyState(VK_CAPITAL), 0);

    // Codes outside 0 to 255 answer 0 instead of reaching past the state table.
    EXPECT_EQ(m_in.GetKeyState(-1), 0);
    EXPECT_EQ(m_in.GetKeyState(256), 0);
}

// The low bit reports a press since the last query, and asking clears it. The second call
// therefore gives 0x8000 while the key is still down, and after the release nothing is left to
// report.
TEST_F(InputTranslatorTest, GetAsyncKeyState_PressedSincePreviousQuery)
{
    Key(kUsageA, true);
    EXPECT_EQ(static_cast<std::uint16_t>(m_in.GetAsyncKeyState('A')), 0x8001);
    EXPECT_EQ(static_cast<std::uint16_t>(m_in.GetAsyncKeyState('A')), 0x8000);
    Key(kUsageA, false);
    EXPECT_EQ(m_in.GetAsyncKeyState('A'), 0);

    // A tap between two queries is still seen once.
    Key(kUsageA, true);
    Key(kUsageA, false);
    EXPECT_EQ(m_in.GetAsyncKeyState('A'), 1);
    EXPECT_EQ(m_in.GetAsyncKeyState('A'), 0);
    EXPECT_EQ(m_in.GetAsyncKeyState(1000), 0);
}

// The mouse buttons have virtual key codes as well, and they follow button events, not key events.
TEST_F(InputTranslatorTest, MouseButtonCodes_AnswerKeyStateCalls)
{
    Send(ButtonEvent(MouseButton::Left, true, 1, 1, 0));
    EXPECT_LT(m_in.GetKeyState(VK_LBUTTON), 0);
    EXPECT_LT(m_in.GetAsyncKeyState(VK_LBUTTON), 0);
    EXPECT_EQ(m_in.GetAsyncKeyState(VK_RBUTTON), 0);
    EXPECT_GE(m_in.GetKeyState(VK_MBUTTON), 0);
    Send(ButtonEvent(MouseButton::Left, false, 1, 1, 10));
    EXPECT_GE(m_in.GetKeyState(VK_LBUTTON), 0);
}

// Losing the focus means the real releases will go to another window, so the held keys have to be
// released here. The left click that was completed first and the right button still down prepare
// the checks on double clicks and button flags further on.
TEST_F(InputTranslatorTest, FocusLost_EveryHeldKeyGoesUpModifiersFirstButtonsSilently)
{
    Key(kUsageCapsLock, true);
    Key(kUsageA, true);
    Key(kUsageLShift, true);
    Send(ButtonEvent(MouseButton::Left, true, 5, 5, 100));
    Send(ButtonEvent(MouseButton::Left, false, 5, 5, 110));
    Send(ButtonEvent(MouseButton::Right, true, 5, 5, 120));

    HostEvent lost;
    lost.type = HostEventType::FocusLost;
    const std::vector<TranslatedInput> ups = Send(lost);
    // Three keys give three messages; the held right button is let go without one.
    ASSERT_EQ(ups.size(), 3u);
    // Shift first: what it was held with must not read as Shift+A.
    EXPECT_EQ(ups[0].wParam, static_cast<WPARAM>(VK_SHIFT));
    // A comes before Caps Lock although Caps Lock was pressed first, so the releases do not follow
    // the order of pressing.
    EXPECT_EQ(ups[1].wParam, static_cast<WPARAM>('A'));
    EXPECT_EQ(ups[2].wParam, static_cast<WPARAM>(VK_CAPITAL));
    for (const TranslatedInput& up : ups) {
        EXPECT_EQ(up.message, WM_KEYUP);
        EXPECT_FALSE(up.isMouse);
        EXPECT_EQ(static_cast<std::uint32_t>(up.lParam) & (KF_UP_BIT | KF_PREVSTATE_BIT),
            KF_UP_BIT | KF_PREVSTATE_BIT);
    }

    EXPECT_EQ(m_in.MouseKeyFlags(), 0u);
    EXPECT_GE(m_in.GetKeyState(VK_SHIFT), 0);
    EXPECT_GE(m_in.GetKeyState(VK_LSHIFT), 0);
    EXPECT_GE(m_in.GetKeyState('A'), 0);
    EXPECT_GE(m_in.GetKeyState(VK_RBUTTON), 0);
    EXPECT_EQ(m_in.GetKeyState(VK_CAPITAL), 1) << "toggles survive";
    // Nothing counts as held any more, and no click is waiting for its pair.
    EXPECT_EQ(Key(kUsageA, true)[0].lParam & KF_PREVSTATE_BIT, 0);
    // This press comes 100 ms after the earlier left click at the same point and would be a double
    // click if that click were still remembered.
    EXPECT_EQ(Send(ButtonEvent(MouseButton::Left, true, 5, 5, 200))[0].message, WM_LBUTTONDOWN);
}

// Alt and Enter held as the focus goes: Alt goes up first, so the Enter
// that follows is a plain one and switches nothing; the break key held goes
// up as the break key.
TEST_F(InputTranslatorTest, FocusLost_AltGoesUpBeforeWhatItWasHeldWith)
{
    Key(kUsageReturn, true);
    Key(kUsageLAlt, true);
    HostEvent lost;
    lost.type = HostEventType::FocusLost;
    std::vector<TranslatedInput> ups = Send(lost);
    // Neither release adds a character, so there is exactly one message for each key.
    ASSERT_EQ(ups.size(), 2u);
    EXPECT_EQ(ups[0].message, WM_SYSKEYUP);
    EXPECT_EQ(ups[0].wParam, static_cast<WPARAM>(VK_MENU));
    EXPECT_EQ(ups[1].message, WM_KEYUP);
    EXPECT_EQ(ups[1].wParam, static_cast<WPARAM>(VK_RETURN));

    Key(kUsageLCtrl, true);
    Key(kUsagePause, true);
    // Control goes up first here too, yet Pause keeps the VK_CANCEL code it was pressed under.
    // Looking it up again at this point would give VK_PAUSE and leave VK_CANCEL held.
    ups = Send(lost);
    ASSERT_EQ(ups.size(), 2u);
    EXPECT_EQ(ups[0].wParam, static_cast<WPARAM>(VK_CONTROL));
    EXPECT_EQ(ups[1].wParam, static_cast<WPARAM>(VK_CANCEL));
    EXPECT_GE(m_in.GetKeyState(VK_CANCEL), 0);
    EXPECT_TRUE(Send(lost).empty()) << "nothing is left to release";
}

// The direct call returns no messages, so only the state can be checked: button flags and the
// sided Control code are both cleared.
TEST_F(InputTranslatorTest, ReleaseAll_SameAsFocusLoss)
{
    Key(kUsageRCtrl, true);
    Send(ButtonEvent(MouseButton::Middle, true, 0, 0, 0));
    m_in.ReleaseAll();
    EXPECT_EQ(m_in.MouseKeyFlags(), 0u);
    EXPECT_GE(m_in.GetKeyState(VK_RCONTROL), 0);
}

// --- Scancode table -----------------------------------------------------------

struct ScancodeCase {
    const char* name;
    int usage;
    int vk;
};

// The lookup is a free function that depends on no held keys, so this suite does without the
// translator fixture.
class ScancodeTest : public ::testing::TestWithParam<ScancodeCase> { };

// The table gives sided codes such as VK_LSHIFT; the generic VK_SHIFT seen in key messages is
// worked out later by the translator.
TEST_P(ScancodeTest, GivesVirtualKey)
{
    EXPECT_EQ(VirtualKeyFromScancode(GetParam().usage), GetParam().vk);
}

// The rows take both ends of the runs: 4 to 29 are A to Z, and 30 to 39 are the digits with 0
// last, as on the keyboard. The keypad likewise starts at 1 with 89 and ends at 0 with 98. Zero, a
// gap, a negative number and one far too large all give 0, which stands for no key.
INSTANTIATE_TEST_SUITE_P(InputTranslator, ScancodeTest,
    ::testing::Values(ScancodeCase{"FirstLetter", 4, 'A'}, ScancodeCase{"LastLetter", 29, 'Z'},
        ScancodeCase{"Digit1", 30, '1'}, ScancodeCase{"Digit0", 39, '0'}, ScancodeCase{"Space", 44, VK_SPACE},
        ScancodeCase{"Minus", 45, VK_OEM_MINUS}, ScancodeCase{"Slash", 56, VK_OEM_2},
        ScancodeCase{"F1", 58, VK_F1}, ScancodeCase{"F12", 69, VK_F12}, ScancodeCase{"PageDown", 78, VK_NEXT},
        ScancodeCase{"Up", 82, VK_UP}, ScancodeCase{"KeypadDivide", 84, VK_DIVIDE},
        ScancodeCase{"Keypad1", 89, VK_NUMPAD1}, ScancodeCase{"Keypad0", 98, VK_NUMPAD0},
        ScancodeCase{"KeypadPoint", 99, VK_DECIMAL}, ScancodeCase{"NonUsBackslash", 100, VK_OEM_102},
        ScancodeCase{"Application", 101, VK_APPS}, ScancodeCase{"LeftShift_Sided", 225, VK_LSHIFT},
        ScancodeCase{"RightAlt_Sided", 230, VK_RMENU}, ScancodeCase{"RightGui", 231, VK_RWIN},
        ScancodeCase{"Zero_None", 0, 0}, ScancodeCase{"Unmapped_None", 150, 0},
        ScancodeCase{"Negative_None", -1, 0}, ScancodeCase{"Huge_None", 1 << 20, 0}),
    [](const ::testing::TestParamInfo<ScancodeCase>& info) { return std::string(info.param.name); });

} // namespace
