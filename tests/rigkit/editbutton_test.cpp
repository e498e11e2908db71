/*
 * Tests edit buttons, which put a real edit window over a hotspot, first on their own and then in
 * a form compiled from its layout file. Input is injected as events, a frame makes the windows and
 * tracks the pointer, and typed text lands in the buffer the button was given. Ending an edit
 * sends RKM_NOTIFY to the main window, where RecordingProc stores it for the checks. The focus id,
 * the captured hotspot and the stored notices are globals, so the fixture clears them around each
 * test.
 */
#include "rigkit/editbutton.h"

#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/path.h"
#include "platform/window.h"
#include "rigkit/focus.h"
#include "rigkit/font.h"
#include "rigkit/interface.h"
#include "rigkit/textcontrol.h"
#include "tests/rigkit/menu_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/interface_compiler.h"
#include "tools/lib/rkf_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace plat;
namespace usage = testsupport::usage;
using testsupport::KeyEvent;
using testsupport::MenuTest;
using testsupport::TextEvent;

namespace {

// The two parameters of one RKM_NOTIFY: the id that sent it and its value. The defaulted
// comparison lets a whole notice be checked at once.
struct Notice {
    WPARAM id;
    LPARAM parameter;
    bool operator==(const Notice&) const = default;
};
std::vector<Notice> g_notices;

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == RKM_NOTIFY)
        g_notices.push_back(Notice{wParam, lParam});
    return RKWindow::WindowProc(hwnd, msg, wParam, lParam);
}

bool Heard(WPARAM id, LPARAM parameter)
{
    for (const Notice& n : g_notices)
        if (n.id == id && n.parameter == parameter)
            return true;
    return false;
}

class EditButtonTest : public MenuTest {
protected:
    void SetUp() override
    {
        g_notices.clear();
        MenuTest::SetUp();
        SetWindowProc(m_main, RecordingProc);
        g_RKFocusId = 0;
    }
    void TearDown() override
    {
        g_RKFocusId = 0;
        // The captured pointer may refer to one of m_edits, so it is dropped before the buttons
        // are destroyed. They in turn go before the base fixture, whose buffer they point to.
        g_RKCapturedHotspot = nullptr;
        m_edits.clear();
        MenuTest::TearDown();
        g_notices.clear();
    }
    static void Key(int usage)
    {
        Inject(KeyEvent(usage, true));
        Inject(KeyEvent(usage, false));
    }
    // An edit button of 200 x 30 at (100, 300) with a text buffer.
    RKIEditButton* Add(std::uint32_t id, std::uint32_t style = 0, std::uint32_t flags = 0)
    {
        auto e = std::make_unique<RKIEditButton>(nullptr, RKBT_EDIT, nullptr);
        e->m_id = id;
        e->m_group = 100;
        e->m_x = 100;
        e->m_y = 300;
        e->m_width = 200;
        e->m_height = 30;
        e->m_flags = RKHF_BUTTON | RKHF_FOCUSABLE | flags;
        e->m_style = style;
        e->m_buffer = m_buffer.get();
        e->m_text = m_text;
        e->m_limit = sizeof m_text;
        EXPECT_EQ(RKRegisterHotspot(e.get()), 1);
        // The fixture owns the button. The returned pointer stays valid when m_edits grows, since
        // only the unique_ptrs move.
        m_edits.push_back(std::move(e));
        return m_edits.back().get();
    }
    char m_text[8] = "abc";
    std::vector<std::unique_ptr<RKIEditButton>> m_edits;
};

TEST_F(EditButtonTest, TheWindowIsMadeOnceCentredOnTheButtonAndReadOnlyIsDisabled)
{
    RKIEditButton* e = Add(5);
    EXPECT_EQ(e->m_window, nullptr);
    Frame();
    ASSERT_NE(e->m_window, nullptr);
    EXPECT_EQ(GetClassName(e->m_window), "Edit");
    EXPECT_EQ(GetDlgCtrlID(e->m_window), 5);
    EXPECT_EQ(GetParent(e->m_window), m_main);
    EXPECT_EQ(GetWindowText(e->m_window), "abc");
    EXPECT_TRUE(IsWindowEnabled(e->m_window));
    EXPECT_EQ(SendMessage(e->m_window, EM_GETLIMITTEXT, 0, 0), 7) << "the limit counts the zero";
    Rect r;
    GetWindowRect(e->m_window, &r);
    Point p{r.left, r.top};
    ScreenToClient(m_main, &p);
    Rect format;
    SendMessage(e->m_window, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 300 + (30 - format.Height()) / 2) << "the line in the button's middle";

    // Step with 8 takes the window away, and later frames do not bring it back.
    EXPECT_EQ(e->Step(8), 0u);
    EXPECT_EQ(e->m_window, nullptr);
    Frame();
    EXPECT_EQ(e->m_window, nullptr) << "made once only";

    RKIEditButton* readOnly = Add(6, ES_READONLY);
    Frame();
    ASSERT_NE(readOnly->m_window, nullptr);
    EXPECT_FALSE(IsWindowEnabled(readOnly->m_window));
}

TEST_F(EditButtonTest, TypingFillsTheBufferAndEnterEndsTheEdit)
{
    RKIEditButton* e = Add(5);
    Frame();
    // A click into the edit window starts the edit through its set-focus.
    Inject(testsupport::ButtonEvent(MouseButton::Left, true, 150, 315, timeGetTime()));
    Inject(testsupport::ButtonEvent(MouseButton::Left, false, 150, 315, timeGetTime()));
    EXPECT_EQ(GetFocus(), e->m_window);
    EXPECT_EQ(g_RKCapturedHotspot, e);
    Inject(TextEvent("ZYXWVUTS"));
    // abc and four typed characters fill the seven places; V, U, T and S find no room, yet S is
    // still seen as the last key below.
    EXPECT_STREQ(m_text, "abcZYXW") << "at most limit - 1 characters";
    Frame();
    EXPECT_EQ(g_RKKeyChar, 'S') << "the keys reach the input filter too";
    g_notices.clear();
    Key(usage::kEnter);
    EXPECT_EQ(g_RKCapturedHotspot, nullptr);
    EXPECT_EQ(GetFocus(), m_main);
    ASSERT_FALSE(g_notices.empty());
    EXPECT_TRUE(Heard(5, 2)) << "the button's notify with 2";
    EXPECT_EQ(g_notices.back(), (Notice{1, 0})) << "then Enter's 0x2400 (1)";
}

TEST_F(EditButtonTest, EscapeAndAClickElsewhereEndTheEditToo)
{
    RKIEditButton* e = Add(5);
    Frame();
    e->Step(4);
    EXPECT_EQ(GetFocus(), e->m_window);
    // The low word is the start and the high word the end of the selection, so 0 to 3 covers abc.
    EXPECT_EQ(SendMessage(e->m_window, EM_GETSEL, 0, 0), MakeLParam(0, 3)) << "all its text selected";
    Key(usage::kEscape);
    EXPECT_EQ(g_notices.back(), (Notice{2, 0}));

    e->Step(4);
    ASSERT_EQ(g_RKCapturedHotspot, e);
    g_notices.clear();
    m_clock += 2000;
    Click(700, 500);
    Frame();
    EXPECT_EQ(g_RKCapturedHotspot, nullptr);
    bool heard = false;
    for (const Notice& n : g_notices)
        heard = heard || (n.id == 5 && (n.parameter & RKHS_NOTIFY));
    EXPECT_TRUE(heard) << "the click elsewhere ended the edit with a notification";
}

TEST_F(EditButtonTest, ColoursComeFromTheButtonOrFromTheSystem)
{
    RKIEditButton* e = Add(5);
    Frame();
    HDC dc = GetDC(e->m_window);
    // Sent by hand in the way an edit window asks its parent for colours, so that the answer
    // itself can be checked; 0 leaves the choice to the system.
    EXPECT_EQ(SendMessage(m_main, WM_CTLCOLOREDIT, dc, reinterpret_cast<LPARAM>(e->m_window)), 0)
        << "both colours 0: not answered";
    UpdateWindow(e->m_window);
    // Column 199 is the far right of the 200 wide button, well clear of the three letters, so it
    // shows the background.
    EXPECT_EQ(WindowPixelForTest(e->m_window, 199, 0), 0x7FFF) << "the system's white";
    RKSetEditColours(5, 0x7FE0, 0x001F); // yellow on blue
    EXPECT_NE(SendMessage(m_main, WM_CTLCOLOREDIT, dc, reinterpret_cast<LPARAM>(e->m_window)), 0);
    ReleaseDC(e->m_window, dc);
    UpdateWindow(e->m_window);
    EXPECT_EQ(WindowPixelForTest(e->m_window, 199, 0), 0x001F);
    // Which pixels the glyphs cover depends on the font, so one pixel of the text colour near the
    // left is enough.
    bool yellow = false;
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 16; ++y)
            yellow = yellow || WindowPixelForTest(e->m_window, x, y) == 0x7FE0;
    EXPECT_TRUE(yellow) << "the text in the text colour";
}

TEST(ParseNumber, HexadecimalOrDecimal)
{
    struct Case {
        const char* text;
        int value;
    };
    // Digits are read until one does not fit: 0x1AZ stops at Z with 1 * 16 + 10 = 26. No digits
    // after 0x, or no text at all, give 0.
    const Case cases[]
        = {{"0x1A", 26}, {"0x1AZ", 26}, {"42", 42}, {"0x", 0}, {"0X1a", 26}, {"-7", -7}, {nullptr, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(RKParseNumber(c.text), c.value) << (c.text ? c.text : "null");
}

// The keyboard form compiled from its layout, on the main window's buffer.
class KeyboardTest : public EditButtonTest {
protected:
    void SetUp() override
    {
        EditButtonTest::SetUp();
        WriteRecipeButtons("sample.rka");
        std::string error, note;
        const std::string source = std::string(CLACKTON_SOURCE_DIR) + "/data/ui/keyboard.layout";
        ASSERT_TRUE(writers::ParseInterfaceLayout(source, &m_layout, &error)) << error;
        ASSERT_TRUE(writers::CheckInterfaceLayout(source, m_layout, m_dir.Path(), &error, &note)) << error;
        ASSERT_TRUE(writers::WriteInterface(m_dir.File("keyboard.rki"), m_layout, &error)) << error;
        m_file = ToDosPath(m_dir.File("keyboard.rki"));
    }
    // A menu frame whose keys drive the focus.
    static void NavigateFrame(std::uint32_t flags)
    {
        // The order matters: Update latches the key, navigation moves the pointer for it, and
        // tracking then sees the pointer at its new place within the same frame.
        RKInput::Update();
        RKFocusNavigate(g_RKKeyCode, g_RKKeyFlags | flags);
        RKTrackHotspots(0);
        RKDrawHotspots(0, 0);
        RKSetCursor(RKC_PENDING, RKC_APPLY);
        RKSetCursor(RKC_DEFAULT, 0);
    }
    Point Pointer() const
    {
        Point p;
        GetCursorPos(&p);
        ScreenToClient(m_main, &p);
        return p;
    }

    writers::InterfaceLayout m_layout;
    std::string m_file;
};

TEST_F(KeyboardTest, KeysMoveTheFocusPressTheDefaultAndFillTheEditField)
{
    RKInterface iface;
    ASSERT_EQ(iface.Load(m_file.c_str(), 0), 100u);
    iface.SetBuffer(m_buffer.get());
    auto* edit = dynamic_cast<RKIEditButton*>(RKFindButton(9103));
    ASSERT_NE(edit, nullptr);
    // Room for five characters and the zero, so Quenby below is cut to Quenb. The field gets this
    // buffer before the first frame makes its window.
    char name[6] = "";
    edit->m_text = name;
    edit->m_limit = sizeof name;
    // Away from the controls, so that Enter finds nothing under the pointer.
    Move(700, 500);
    Frame();
    ASSERT_NE(edit->m_window, nullptr);

    // Enter with nothing under the pointer presses the default control.
    Key(usage::kEnter);
    NavigateFrame(RKFN_MOVE | RKFN_CLICK);
    Frame();
    EXPECT_EQ(g_notices.size(), 1u);
    EXPECT_TRUE(Heard(9101, RKHS_NOTIFY | RKHS_INSIDE)) << "the default push button clicked";
    EXPECT_EQ(Pointer().x, 100);
    EXPECT_EQ(Pointer().y, 120);

    struct Step {
        int usage;
        std::uint32_t focus;
        int x;
        int y;
    };
    // Each step starts where the last one stopped: from 9101 Tab goes to 9102, Right to 9104, Left
    // back to 9102 and Down to the edit field 9103.
    const Step steps[] = {
        {usage::kTab, 9102, 260, 120},
        {usage::kRight, 9104, 410, 120},
        {usage::kLeft, 9102, 260, 120},
        {usage::kDown, 9103, 180, 215},
    };
    for (const Step& s : steps) {
        Key(s.usage);
        NavigateFrame(RKFN_MOVE | RKFN_WRAP);
        EXPECT_EQ(g_RKFocusId, s.focus) << s.usage;
        EXPECT_EQ(Pointer().x, s.x) << s.usage;
        EXPECT_EQ(Pointer().y, s.y) << s.usage;
        EXPECT_EQ(g_RKMouseX, s.x) << "the same frame's tracking sees the pointer there";
    }
    // The focus on the edit field starts the edit.
    EXPECT_EQ(GetFocus(), edit->m_window);
    EXPECT_EQ(g_RKCapturedHotspot, edit);
    Inject(TextEvent("Quenby"));
    EXPECT_STREQ(name, "Quenb");
    g_notices.clear();
    Key(usage::kEnter);
    Frame();
    EXPECT_TRUE(Heard(9103, 2));
    EXPECT_TRUE(Heard(1, 0));
    EXPECT_EQ(g_RKCapturedHotspot, nullptr);

    // Text without a font, drawn into the buffer and presented.
    m_buffer->SetColor(0x10000 | 0x7FFF);
    m_buffer->DrawString("Ready", 500, 400);
    m_buffer->Present(480, 390, 120, 40);
    std::string error;
    std::vector<std::uint32_t> frame;
    ASSERT_TRUE(ReadPresentedFrame(frame));
    // Counts pixels that are not 0 in a region inside the presented one. The frame is stored row
    // by row, 800 pixels to a row. The threshold shows that something was drawn, not which
    // letters.
    int ink = 0;
    for (int y = 400; y < 420; ++y)
        for (int x = 500; x < 560; ++x)
            ink += frame[static_cast<std::size_t>(y) * 800 + x] != 0 ? 1 : 0;
    EXPECT_GT(ink, 20);

    // A font text control in a font rasterised from DejaVu Sans.
    writers::RkfFont rasterised;
    ASSERT_TRUE(writers::RasteriseRkfFont("DejaVuSans.ttf", 16, "menu", &rasterised, &error)) << error;
    ASSERT_TRUE(writers::WriteRkf(m_dir.File("menu.rkf"), rasterised));
    RKFont* font = RKFont::Load("menu.rkf");
    ASSERT_NE(font, nullptr);
    RKFontTextControl label("Player one", RKTC_MULTILINE | RKTC_CENTRE, font);
    label.m_x = 500;
    label.m_y = 450;
    label.m_width = 200;
    label.m_height = 40;
    // DrawLines takes no target, so the buffer must be made current first; DrawString above was
    // called on the buffer itself.
    RKBuffer::SetCurrent(m_buffer.get());
    label.DrawLines();
    m_buffer->Present(500, 450, 200, 40);
    ASSERT_TRUE(ReadPresentedFrame(frame));
    ink = 0;
    for (int y = 450; y < 490; ++y)
        for (int x = 500; x < 700; ++x)
            ink += frame[static_cast<std::size_t>(y) * 800 + x] != 0 ? 1 : 0;
    EXPECT_GT(ink, 40);
    font->Delete();
    iface.Unload();
}

// A dialog's procedure that drives the focus with the latched key on
// every idle tick; the test types Enter on the first.
int g_ticks = 0;
LRESULT FocusDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == RKM_DIALOG_IDLE) {
        // The counter is raised first, so Enter is typed on the second tick.
        if (++g_ticks == 2) {
            InjectHostEvent(KeyEvent(usage::kEnter, true));
            InjectHostEvent(KeyEvent(usage::kEnter, false));
        }
        if (g_ticks > 100)
            PostMessage(dlg, RKM_NOTIFY, 1, 0); // never hang
        // Runs on every tick with whatever key is latched. The injected Enter takes effect only
        // once the dialog has processed it, so a later tick acts on it.
        RKFocusNavigate(g_RKKeyCode, RKFN_MOVE | RKFN_CLICK);
    }
    return RKWindow::DefaultDialogProc(dlg, msg, wParam, lParam);
}

TEST_F(KeyboardTest, ARunningDialogEndsWithItsDefaultControlWhenEnterIsTyped)
{
    RKWinBuffer dialogBuffer(480, 300, 16, true);
    RKInterface iface;
    ASSERT_EQ(iface.Load(m_file.c_str(), 0), 100u);
    iface.SetBuffer(&dialogBuffer);
    g_ticks = 0;
    // Navigation clicks the default push button, whose notification ends the dialog with its id,
    // 9101; the emergency exit would answer 1.
    EXPECT_EQ(RKWindow::RunDialog(&iface, FocusDialogProc, 0, RK_CENTRE, RK_CENTRE), 9101);
    EXPECT_GT(g_ticks, 2);
    EXPECT_LT(g_ticks, 100);
    iface.Unload();
}

} // namespace
