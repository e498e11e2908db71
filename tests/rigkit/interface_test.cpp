/*
 * Follows interface files from writing and loading to drawn pixels and notifications. Most tests
 * build a layout in memory, write it to the fixture's folder, load it into an RKInterface and run
 * frames. They then read the buttons, the picture frame visible at a pixel, or the notices that
 * RecordingProc collected. Animations are found by name at load time, so tests that look at
 * pictures write them before they call Load. A button's animation moves by one picture per Frame,
 * which makes the number of Frame calls part of what is expected. The closing section writes seed
 * files, and only on request.
 */
#include "platform/display.h"
#include "platform/hostfs.h"
#include "platform/path.h"
#include "rigkit/button.h"
#include "rigkit/editbutton.h"
#include "rigkit/file.h"
#include "rigkit/interface.h"
#include "rigkit/lasterror.h"
#include "tests/rigkit/menu_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/bfile_writer.h"
#include "tools/lib/button_art.h"
#include "tools/lib/interface_compiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace plat;
using testsupport::MenuTest;
using writers::InterfaceButton;
using writers::InterfaceLayout;

namespace {

// Fills in the common fields and leaves the rest at the layout's defaults. A tag of 0 means a
// button without a picture, so tests that draw pass a tag.
InterfaceButton Button(std::uint16_t type, std::uint16_t id, std::int16_t x, std::int16_t y,
    std::uint16_t w = 100, std::uint16_t h = 40, std::uint16_t tag = 0)
{
    InterfaceButton b;
    b.type = type;
    b.id = id;
    b.x = x;
    b.y = y;
    b.width = w;
    b.height = h;
    b.tag = tag;
    return b;
}

// The notifications the main window received.
struct Notice {
    // The button's id arrives as the first message parameter and the state bits, among them
    // RKHS_NOTIFY, as the second.
    WPARAM id;
    LPARAM parameter;
};
std::vector<Notice> g_notices;

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == RKM_NOTIFY)
        g_notices.push_back(Notice{wParam, lParam});
    // The message still goes on to the normal procedure after it is recorded, so windows behave as
    // they do without the recorder.
    return RKWindow::WindowProc(hwnd, msg, wParam, lParam);
}

class InterfaceTest : public MenuTest {
protected:
    void SetUp() override
    {
        // The list is global and would otherwise carry the notices of the previous test into this
        // one.
        g_notices.clear();
        MenuTest::SetUp();
        // The base set-up has to run first, because m_main is the window whose procedure is
        // replaced here.
        SetWindowProc(m_main, RecordingProc);
    }
    // Writes the layout and answers the old-form path of the file.
    std::string Write(const InterfaceLayout& layout, const char* name = "test.rki")
    {
        // Writing again under the same name replaces the earlier file, so a test that needs two at
        // once passes a second name.
        std::string error;
        // An EXPECT is used because a fatal assertion cannot stand in a function that returns a
        // value.
        EXPECT_TRUE(writers::WriteInterface(m_dir.File(name), layout, &error)) << error;
        return ToDosPath(m_dir.File(name));
    }
    void Later() { m_clock += 2000; }
    void ClickAt(int x, int y)
    {
        // Time moves on before the click, so it cannot pair with an earlier one into a
        // double-click.
        Later();
        Click(x, y);
    }
};

InterfaceLayout Layout(std::vector<InterfaceButton> buttons)
{
    InterfaceLayout l;
    l.animation = "buttons.rka";
    l.buttons = std::move(buttons);
    return l;
}

TEST_F(InterfaceTest, Load_GivesGroupsOfAHundred)
{
    WriteButtons({{1, 1}});
    const std::string path = Write(Layout({Button(0, 1, 40, 100), Button(1, 2, 200, 140, 100, 40)}));
    RKInterface first;
    RKInterface second;
    // Load answers the group it took, 100 for the first interface and 200 for the next; 0 is kept
    // for failure.
    EXPECT_EQ(first.Load(path.c_str(), 0), 100u);
    const std::string other = Write(Layout({Button(0, 3, 0, 0)}), "other.rki");
    EXPECT_EQ(second.Load(other.c_str(), 0), 200u);
    ASSERT_NE(first.m_anim, nullptr);
    EXPECT_EQ(second.m_anim, first.m_anim) << "one animation, shared by name";
    RKIButton* b = RKFindButton(2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_group, 100u);
    EXPECT_EQ(b->m_interface, &first);
    EXPECT_EQ(b->m_type, 1u);
    EXPECT_NE(b->m_flags & RKHF_BUTTON, 0u);
    // The box encloses both hotspots: x runs from 40 to 300, a width of 260, and y from 100 to
    // 180, a height of 80.
    EXPECT_EQ(first.m_box.m_x, 40);
    EXPECT_EQ(first.m_box.m_width, 260);
    EXPECT_EQ(first.m_box.m_height, 80);

    second.Unload();
    EXPECT_EQ(RKFindButton(3), nullptr);
    EXPECT_EQ(second.m_anim, nullptr);
    EXPECT_EQ(RKResource::Find("buttons.rka"), first.m_anim) << "the first still holds it";
    RKInterface third;
    // Group 200 was the last one handed out, so unloading its interface makes it available again.
    EXPECT_EQ(third.Load(other.c_str(), 0), 200u) << "the last group's ids came back";

    RKBuffer other16(100, 100, 16, false);
    // A new buffer or group reaches the buttons already loaded, not just the interface. SetGroup
    // answers the group that was left.
    first.SetBuffer(&other16);
    EXPECT_EQ(RKFindButton(1)->m_buffer, &other16);
    EXPECT_EQ(first.SetGroup(500), 100u);
    EXPECT_EQ(RKFindButton(1)->m_group, 500u);

    // Unloads while other16 still exists: it is declared after first and so destroyed before it,
    // and the buttons point to it. The animation goes only when its second user has let go as
    // well.
    first.Unload();
    third.Unload();
    EXPECT_EQ(RKResource::Find("buttons.rka"), nullptr) << "the last interface released it";
}

TEST_F(InterfaceTest, LoadToOrigin_MovesTheButtonsToTheBoxCorner)
{
    const std::string path = Write(Layout({Button(0, 1, 40, 100, 60, 20), Button(0, 2, 200, 140, 100, 40)}));
    RKInterface iface;
    // Flag 0x2 subtracts the box corner 40, 100 from each button: the second moves from 200, 140
    // to 160, 40. The size of the box does not change.
    ASSERT_EQ(iface.Load(path.c_str(), 0x2), 100u);
    EXPECT_EQ(iface.m_box.m_x, 0);
    EXPECT_EQ(iface.m_box.m_y, 0);
    EXPECT_EQ(iface.m_box.m_width, 260);
    EXPECT_EQ(iface.m_box.m_height, 80);
    EXPECT_EQ(RKFindButton(1)->m_x, 0);
    EXPECT_EQ(RKFindButton(2)->m_x, 160);
    EXPECT_EQ(RKFindButton(2)->m_y, 40);
}

TEST_F(InterfaceTest, BadFiles_FailWithTheirLastError)
{
    RKInterface iface;
    InterfaceLayout future = Layout({Button(0, 1, 0, 0)});
    future.version = 2004;
    // The last error is cleared before each attempt, so a value left by an earlier failure cannot
    // satisfy the check.
    g_RKLastError = 0;
    EXPECT_EQ(iface.Load(Write(future).c_str(), 0), 0u);
    EXPECT_EQ(g_RKLastError, RKERR_INTERFACE_VERSION);
    EXPECT_EQ(g_RKNextGroupId, 0u) << "no group is taken";

    g_RKLastError = 0;
    // The types run from 0 to 6, so 7 is the first bad one. It sits in the second record to make
    // the load fail halfway.
    EXPECT_EQ(iface.Load(Write(Layout({Button(0, 1, 0, 0), Button(7, 2, 0, 0)})).c_str(), 0), 0u);
    EXPECT_EQ(g_RKLastError, RKERR_BUTTON_TYPE);
    EXPECT_NE(RKFindButton(1), nullptr) << "buttons made before stay";
    // A failed load still leaves its finished buttons listed, so the caller has to unload the
    // interface.
    iface.Unload();
    EXPECT_EQ(RKFindButton(1), nullptr);

    // A file of the wrong form and a path that does not exist end in the same error.
    m_dir.Write("plain.rki", "not a block file");
    g_RKLastError = 0;
    EXPECT_EQ(iface.Load(ToDosPath(m_dir.File("plain.rki")).c_str(), 0), 0u);
    EXPECT_EQ(g_RKLastError, RKERR_FILE);
    g_RKLastError = 0;
    EXPECT_EQ(iface.Load("C:\\no\\such.rki", 0), 0u);
    EXPECT_EQ(g_RKLastError, RKERR_FILE);
}

TEST_F(InterfaceTest, RefusedDuplicate_IsDeletedAndTheLoadFails)
{
    // Leak checking of the sanitizer build sees a button that nobody owns.
    RKInterface iface;
    // Both records use id 5. The first keeps its place, which its type 0 shows, and the refused
    // second makes the whole load fail.
    EXPECT_EQ(iface.Load(Write(Layout({Button(0, 5, 0, 0), Button(1, 5, 10, 10)})).c_str(), 0), 0u);
    EXPECT_EQ(RKFindButton(5)->m_type, 0u);
    iface.Unload();
    EXPECT_EQ(g_RKHotspotList, nullptr);
}

TEST_F(InterfaceTest, OldRecordsAndEditButtons_ReadWhole)
{
    // The old form: "RK" and the header straight inside "ITF:", the
    // records after the skipped table; an edit button's 18 bytes skipped.
    writers::ByteWriter body;
    body.Bytes("RK", 2).U16(1999).CString("").U16(2).U16(0).U16(0);
    // Type 4 and id 8 lead this record, followed further on by position 10, 20 and size 200 by 24.
    body.U16(4).U16(8).I16(0).I16(10).I16(20).U16(200).U16(24).U16(0).U16(0).I16(0).I16(0);
    // The filler is not zero, so reading on from inside it would spoil the next record; button 9
    // with its height of 60 proves the skip has the right length.
    body.Bytes(std::vector<std::uint8_t>(18, 0xEE));
    body.U16(0).U16(9).I16(0).I16(30).I16(40).U16(50).U16(60).U16(0).U16(0).I16(0).I16(0);
    writers::BlockFileWriter file;
    ASSERT_TRUE(file.Open(m_dir.File("old.rki")));
    file.Leaf("ITF:", body);
    ASSERT_TRUE(file.Close());
    RKInterface old;
    ASSERT_EQ(old.Load(ToDosPath(m_dir.File("old.rki")).c_str(), 0), 100u);
    ASSERT_NE(dynamic_cast<RKIEditButton*>(RKFindButton(8)), nullptr);
    ASSERT_NE(RKFindButton(9), nullptr);
    EXPECT_EQ(RKFindButton(9)->m_height, 60);
    EXPECT_EQ(RKFindButton(9)->m_offsetX, 0);
    EXPECT_EQ(old.m_anim, nullptr) << "no animation named";

    InterfaceButton edit = Button(4, 7, 10, 20, 200, 24, 0);
    edit.editStyle = 0x800;
    // Needs 17 bits, so a colour cut to 16 bits on its way through the file would come back as
    // 0x7FFF.
    edit.textColour = 0x10000 | 0x7FFF;
    edit.backColour = 3;
    RKInterface iface;
    // The group is 200 because old is still loaded and holds 100.
    ASSERT_EQ(iface.Load(Write(Layout({edit, Button(0, 6, 0, 0)})).c_str(), 0), 200u);
    auto* e = dynamic_cast<RKIEditButton*>(RKFindButton(7));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_style, 0x800u);
    EXPECT_EQ(e->m_textColour, 0x17FFFu);
    EXPECT_EQ(e->m_backColour, 3u);
    EXPECT_NE(RKFindButton(6), nullptr) << "the record after it is read in step";

    RKInterface names;
    for (std::uint32_t t = 0; t <= 6; ++t) {
        const std::string help = names.TypeHelp(t);
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // help opens with the type's name on a line of its own.
        EXPECT_EQ(help.rfind(std::string(names.TypeName(t)) + "\r\n", 0), 0u) << t;
    }
    EXPECT_EQ(names.TypeName(7), nullptr);
}

// ---- buttons ---------------------------------------------------------------

TEST_F(InterfaceTest, UserButtonStepEveryFrame_CyclesItsTagAndDrawsOncePerStep)
{
    // Each pair is a tag and its number of frames. Tag 9 fills frames 0 to 9, so tag 1 owns 10 to
    // 13; the offset shows up code that counts from the start of the animation instead of from the
    // tag.
    WriteButtons({{9, 10}, {1, 4}});
    InterfaceButton b = Button(0, 1, 500, 500, 50, 50, 1);
    // Makes the button step without a click, so each Frame advances it and draws it once.
    b.flags = RKHF_EVERY_FRAME;
    RKInterface iface;
    ASSERT_EQ(iface.Load(Write(Layout({b})).c_str(), 0), 100u);
    RKIButton* button = RKFindButton(1);
    EXPECT_EQ(button->m_frame, 10u);
    std::vector<std::uint32_t> frames;
    std::vector<int> shown;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Frame(), 1);
        frames.push_back(button->m_frame);
        // Turns the colour at that pixel back into the number of the frame drawn there, which ties
        // the picture on screen to m_frame.
        shown.push_back(FaceAt(505, 505));
    }
    // The first step already leaves frame 10, and after 13 the tag starts over: 11, 12, 13, 10,
    // 11.
    EXPECT_EQ(frames, (std::vector<std::uint32_t>{11, 12, 13, 10, 11}));
    EXPECT_EQ(shown, (std::vector<int>{11, 12, 13, 10, 11})) << "each step drawn on the window's buffer";
}

TEST_F(InterfaceTest, DefaultPush_PressedInsideReleasedOutside_SendsNothing)
{
    WriteButtons({{9, 20}, {1, 3}});
    RKInterface iface;
    ASSERT_EQ(iface.Load(Write(Layout({Button(1, 1, 100, 100, 100, 40, 1)})).c_str(), 0), 100u);
    RKIButton* button = RKFindButton(1);
    Frame();
    Later();
    // The press takes the capture, which keeps the button in charge of the mouse until the
    // release, even when that happens elsewhere.
    Press(120, 110);
    Frame();
    EXPECT_EQ(button->m_frame, 21u);
    EXPECT_EQ(g_RKCapturedHotspot, button);
    Frame();
    EXPECT_EQ(button->m_frame, 22u) << "held on the last frame";
    Frame();
    EXPECT_EQ(button->m_frame, 22u);
    // The pointer leaves before the release, so the button springs back to 20 and frees the
    // capture without counting as a click.
    Move(400, 400);
    Release(400, 400);
    Frame();
    EXPECT_EQ(button->m_frame, 20u);
    EXPECT_EQ(g_RKCapturedHotspot, nullptr);
    EXPECT_TRUE(g_notices.empty());

    ClickAt(120, 110);
    Frame();
    Frame();
    ASSERT_EQ(g_notices.size(), 1u) << "released over it";
    EXPECT_EQ(g_notices[0].id, 1u);
}

TEST_F(InterfaceTest, Toggle_SwitchedOnReachesItsLastFrameAndNotifiesOnce)
{
    WriteButtons({{9, 30}, {2, 5}});
    RKInterface iface;
    ASSERT_EQ(iface.Load(Write(Layout({Button(3, 2, 100, 100, 100, 40, 2)})).c_str(), 0), 100u);
    RKIButton* button = RKFindButton(2);
    Frame();
    // One click starts the animation, which then runs by itself over frames 30 to 34 and stays on
    // the last. The single notice does not repeat while it rests there.
    ClickAt(120, 110);
    std::vector<std::uint32_t> frames;
    for (int i = 0; i < 6; ++i) {
        Frame();
        frames.push_back(button->m_frame);
    }
    EXPECT_EQ(frames, (std::vector<std::uint32_t>{31, 32, 33, 34, 34, 34}));
    ASSERT_EQ(g_notices.size(), 1u);
    // The switched-on state is kept here, and the next click finds it and plays the animation the
    // other way.
    EXPECT_EQ(button->m_startAtEnd, 1);

    ClickAt(120, 110);
    // Four steps lead from 34 back to 30; the fifth shows that the button stops there. Switching
    // off notifies too.
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(button->m_frame, 30u) << "off plays back";
    EXPECT_EQ(g_notices.size(), 2u);
}

TEST_F(InterfaceTest, AutoRepeatHeldDown_NotifiesAtEveryEndOfItsAnimation)
{
    WriteButtons({{9, 40}, {3, 4}});
    RKInterface iface;
    ASSERT_EQ(iface.Load(Write(Layout({Button(5, 3, 100, 100, 100, 40, 3)})).c_str(), 0), 100u);
    Frame();
    Later();
    // The button is never released inside the loop, so the notices counted there come from holding
    // it and not from clicks.
    Press(120, 110);
    std::vector<std::size_t> notices;
    for (int i = 0; i < 7; ++i) {
        Frame();
        notices.push_back(g_notices.size());
    }
    // 41, 42, 43 (the end, held: back to 41 and a repeat), 42, 43 ...
    EXPECT_EQ(notices, (std::vector<std::size_t>{0, 0, 1, 1, 2, 2, 3}));
    // Letting go brings back the resting frame 40 and frees the capture.
    Release(120, 110);
    Frame();
    Frame();
    EXPECT_EQ(RKFindButton(3)->m_frame, 40u);
    EXPECT_EQ(g_RKCapturedHotspot, nullptr);
}

TEST_F(InterfaceTest, MoveWithoutPicture_MovesOnlyTheClickableRectangle)
{
    WriteButtons({{1, 1}});
    InterfaceButton b = Button(0, 1, 100, 100, 50, 50, 1);
    b.offsetX = 5;
    RKInterface iface;
    ASSERT_EQ(iface.Load(Write(Layout({b})).c_str(), 0), 100u);
    RKIButton* button = RKFindButton(1);
    // The picture is drawn at m_x + m_offsetX. Moving the hotspot alone by 10 takes 10 off the
    // offset: 110 - 5 is still 105.
    button->Move(10, 0, false);
    EXPECT_EQ(button->m_x, 110);
    EXPECT_EQ(button->m_offsetX, -5);
    RKRect r;
    ASSERT_TRUE(RKGetButtonRect(1, &r));
    EXPECT_EQ(r.m_x, 105) << "the picture stays";
    Frame();
    EXPECT_EQ(FaceAt(106, 105), 0);
    // This pixel lies beyond a picture that starts at 105 but within one that starts at 110, so it
    // tells the two cases apart.
    EXPECT_EQ(FaceAt(117, 105), -1) << "drawn at 105, not at 110";

    // With no picture to measure, the rectangle of the button falls back to its hotspot, now at
    // 110.
    button->m_tag = 0;
    ASSERT_TRUE(RKGetButtonRect(1, &r));
    EXPECT_EQ(r.m_x, 110) << "without a tag: the hotspot";
    EXPECT_EQ(r.m_width, 50);
}

TEST_F(InterfaceTest, HiddenButtonDrawsNothingDisabledIgnoresClicks)
{
    // Tag 9 has a single frame, so tag 1 starts at frame 1, the number that the stippled face is
    // compared with below.
    WriteButtons({{9, 1}, {1, 2}});
    InterfaceButton hidden = Button(0, 1, 0, 0, 50, 50, 1);
    hidden.flags = RKHF_HIDDEN;
    InterfaceButton disabled = Button(0, 2, 100, 0, 50, 50, 1);
    disabled.flags = RKHF_DISABLED;
    RKInterface iface;
    ASSERT_EQ(iface.Load(Write(Layout({hidden, disabled})).c_str(), 0), 100u);
    Frame();
    int hiddenFaces = 0;
    int stippled = 0;
    // Starts at 1 to stay clear of the rim and covers 8 by 8 pixels, of which the stipple leaves
    // half, 32 of 64. A pixel with nothing drawn on it reads as -1.
    for (int y = 1; y < 9; ++y) {
        for (int x = 1; x < 9; ++x) {
            hiddenFaces += FaceAt(x, y) != -1;
            stippled += FaceAt(100 + x, y) == 1;
        }
    }
    EXPECT_EQ(hiddenFaces, 0);
    EXPECT_EQ(stippled, 32) << "every other pixel of the disabled one's face";
    EXPECT_EQ(m_buffer->m_flags & RKB_STIPPLE, 0u) << "the stipple is put back";
    ClickAt(110, 10);
    Frame();
    EXPECT_TRUE(g_notices.empty());
}

TEST_F(InterfaceTest, Rollover_ShowsItsSecondFrameOverItAndClicksWhenItsAnimationEnds)
{
    WriteButtons({{9, 50}, {1, 4}});
    RKInterface iface;
    ASSERT_EQ(iface.Load(Write(Layout({Button(6, 1, 100, 100, 100, 40, 1)})).c_str(), 0), 100u);
    RKIButton* button = RKFindButton(1);
    // The layout does not ask for this flag; the button type adds it, so that the button is
    // stepped and can follow the pointer without a click.
    EXPECT_NE(button->m_flags & RKHF_EVERY_FRAME, 0u);
    Frame();
    EXPECT_EQ(button->m_frame, 50u);
    Move(120, 110);
    Frame();
    EXPECT_EQ(button->m_frame, 51u) << "hovered";
    Later();
    Press(120, 110);
    Frame();
    EXPECT_EQ(g_RKCapturedHotspot, button);
    // Three more frames are enough to reach 53, the end of frames 50 to 53. The click is held back
    // there as long as the button is down.
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(button->m_frame, 53u) << "held on the last frame while down";
    EXPECT_TRUE(g_notices.empty());
    // Only the release sends the notice. The picture goes back to 50 at once, although the pointer
    // is still over the button.
    Release(120, 110);
    Frame();
    EXPECT_EQ(button->m_frame, 50u);
    EXPECT_EQ(g_RKCapturedHotspot, nullptr);
    ASSERT_EQ(g_notices.size(), 1u);
    Move(400, 400);
    Frame();
    EXPECT_EQ(button->m_frame, 50u);
}

TEST_F(InterfaceTest, AnimatingPush_LoopsFromItsSecondFrameWhileHovered)
{
    WriteButtons({{9, 60}, {1, 3}});
    RKInterface iface;
    ASSERT_EQ(iface.Load(Write(Layout({Button(2, 1, 100, 100, 100, 40, 1)})).c_str(), 0), 100u);
    RKIButton* button = RKFindButton(1);
    Move(120, 110);
    std::vector<std::uint32_t> frames;
    for (int i = 0; i < 4; ++i) {
        Frame();
        frames.push_back(button->m_frame);
    }
    // Frame 60 is the resting picture and stays out of the loop, which runs over 61 and 62 only.
    EXPECT_EQ(frames, (std::vector<std::uint32_t>{61, 62, 61, 62}));
    EXPECT_TRUE(g_notices.empty()) << "hovering alone never clicks";
    ClickAt(120, 110);
    // One frame is enough for the notice here: this type does not wait for its animation to end.
    Frame();
    EXPECT_EQ(g_notices.size(), 1u);
    Move(400, 400);
    Frame();
    EXPECT_EQ(button->m_frame, 60u);
}

TEST_F(InterfaceTest, RedrawBehind_DrawsTheButtonsOfItsGroupUnderTheOldFrame)
{
    // Frame 0 10 x 10, frame 1 a 2 x 2 rim.
    WriteSizedButtons({{1, 1, 10, 10}, {2, 1, 2, 2}});
    // The first two overlap from 105 to 110 in both directions, and the third is far from either,
    // so a redraw that spreads too widely would be seen.
    InterfaceButton back = Button(0, 1, 100, 100, 10, 10, 1);
    InterfaceButton front = Button(0, 2, 105, 105, 10, 10, 1);
    front.flags = RKHF_REDRAW_BEHIND;
    InterfaceButton apart = Button(0, 3, 300, 300, 10, 10, 1);
    RKInterface iface;
    ASSERT_EQ(iface.Load(Write(Layout({back, front, apart})).c_str(), 0), 100u);
    EXPECT_EQ(Frame(), 3);
    // Wipes what the first frame drew, so a face found afterwards must come from the redraw below.
    ClearBuffer();
    RKFindButton(2)->m_frame = 1; // the picture shrinks
    RKSetHotspotRedraw(1, 2, 0);
    // The answer counts only the button that was due; the one behind it is drawn on its behalf and
    // not counted.
    EXPECT_EQ(RKDrawHotspots(0, 0), 1);
    // The point is inside the old 10 by 10 picture of the front button and outside its new 2 by 2
    // one. 102, 102 belongs to the back button but not to that old picture, so it stays blank.
    EXPECT_EQ(FaceAt(107, 107), 0) << "the button behind shows where the old frame was";
    EXPECT_EQ(FaceAt(102, 102), -1) << "only inside the old frame";
    EXPECT_EQ(FaceAt(305, 305), -1) << "the others are left alone";
    // Redrawing behind narrows the clip to the old picture. Left that way it would cut off later
    // drawing, so the full 800 by 600 must be back.
    std::int32_t clip[4];
    m_buffer->GetClipRect(clip);
    EXPECT_EQ(clip[2], 800) << "the clip is put back";
    EXPECT_EQ(clip[3], 600);
}

TEST_F(InterfaceTest, SavedButton_ReadsBackAsAVersion2002Record)
{
    // Built without a file, so the fields are filled in by hand. Several are negative to show that
    // their sign survives the round trip.
    RKIUserButton saved(nullptr, 0, nullptr);
    saved.m_id = 77;
    saved.m_flags = 0x90;
    saved.m_cursor = -4;
    saved.m_x = -3;
    saved.m_y = 9;
    saved.m_width = 20;
    saved.m_height = 30;
    saved.m_tabOrder = 2;
    saved.m_tag = 5;
    saved.m_offsetX = -1;
    saved.m_offsetY = 4;
    saved.m_startAtEnd = 1;
    const std::string path = ToDosPath(m_dir.File("button.bin"));
    {
        RKFile out;
        ASSERT_TRUE(out.Open(path.c_str(), "wb"));
        EXPECT_TRUE(saved.Save(&out));
    }
    RKFile in;
    ASSERT_TRUE(in.Open(path.c_str(), "rb"));
    // The reading constructor takes the record's form from this global. No interface file is
    // loaded here to set it, so the test has to.
    g_RKInterfaceVersion = 2002;
    RKIUserButton read(nullptr, 0, &in);
    EXPECT_EQ(read.m_id, 77u);
    EXPECT_EQ(read.m_flags, 0x90u);
    EXPECT_EQ(read.m_cursor, -4);
    EXPECT_EQ(read.m_x, -3);
    EXPECT_EQ(read.m_height, 30);
    EXPECT_EQ(read.m_tabOrder, 2u);
    EXPECT_EQ(read.m_tag, 5u);
    EXPECT_EQ(read.m_offsetX, -1);
    EXPECT_EQ(read.m_offsetY, 4);
    EXPECT_EQ(read.m_startAtEnd, 1);
    // These two were not set on the saved button: one that has been read starts with one draw due
    // and no frame noted as drawn.
    EXPECT_EQ(read.m_redraw, 1);
    EXPECT_EQ(read.m_lastDrawn, -1);
}

// The whole road: the sample layout compiled against its animation from the
// build's recipe, loaded onto the main window's buffer, driven by host
// events and presented.
TEST_F(InterfaceTest, CompiledSample_IsDrivenByHostEvents)
{
    InterfaceLayout layout;
    std::string error;
    std::string note;
    // The layout and the recipe are the project's own data files, so a change to their ids,
    // positions or tags has to be matched by the numbers below.
    const std::string source = std::string(CLACKTON_SOURCE_DIR) + "/data/ui/sample.layout";
    ASSERT_TRUE(writers::ParseInterfaceLayout(source, &layout, &error)) << error;
    std::vector<writers::ButtonPicturesRecipe> recipes;
    const std::optional<std::string> text
        = ReadWholeFile(std::string(CLACKTON_SOURCE_DIR) + "/data/ui/buttons.txt");
    ASSERT_TRUE(text && writers::ParseButtonPictures(*text, &recipes, &error)) << error;
    // Picks the recipe by the animation that the layout names, since the text may describe
    // several.
    const auto recipe = std::find_if(recipes.begin(), recipes.end(),
        [&](const writers::ButtonPicturesRecipe& r) { return r.anim == layout.animation; });
    ASSERT_NE(recipe, recipes.end()) << "buttons.txt draws " << layout.animation;
    // The pictures go into the fixture's folder first: the layout check reads them from there.
    WriteSizedButtons(recipe->tags, recipe->anim);
    ASSERT_TRUE(writers::CheckInterfaceLayout(source, layout, m_dir.Path(), &error, &note)) << error;
    EXPECT_TRUE(note.empty()) << note;

    // The compiler's refusals: a tag the animation lacks, no animation.
    testsupport::TempDir lacking;
    writers::ButtonPicturesRecipe fewer = *recipe;
    // Without its last tag the animation no longer covers the layout, and the error has to name
    // the tag that is absent.
    fewer.tags.pop_back();
    ASSERT_TRUE(writers::WriteButtonPictures(lacking.Path(), fewer));
    EXPECT_FALSE(writers::CheckInterfaceLayout(source, layout, lacking.Path(), &error, &note));
    EXPECT_NE(error.find("no tag 3"), std::string::npos) << error;
    testsupport::TempDir empty;
    EXPECT_FALSE(writers::CheckInterfaceLayout(source, layout, empty.Path(), &error, &note));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;

    RKInterface iface;
    ASSERT_EQ(iface.Load(Write(layout).c_str(), 0), 100u);
    iface.SetBuffer(m_buffer.get());
    // Compares against both bits together, as a plain non-zero test would pass with only one of
    // them set.
    EXPECT_EQ(RKFindButton(9001)->m_flags & (RKHF_DEFAULT | RKHF_FOCUSABLE), RKHF_DEFAULT | RKHF_FOCUSABLE);
    EXPECT_EQ(RKFindButton(9004)->m_flags & RKHF_CANCEL, RKHF_CANCEL);
    EXPECT_EQ(RKFindButton(9003)->m_tabOrder, 3u);
    // Tags 1, 2 and 3 start at frames 0, 3 and 8.
    EXPECT_EQ(Frame(), 4);
    EXPECT_EQ(FaceAt(60, 110), 0);
    EXPECT_EQ(FaceAt(220, 110), 3);
    EXPECT_EQ(FaceAt(60, 170), 8);

    Move(60, 110);
    Frame();
    EXPECT_EQ(RKShownCursor(), RKC_ARROW) << "hovering the push button";
    Move(700, 500);
    Frame();
    EXPECT_EQ(RKShownCursor(), RKC_DEFAULT);
    // The pointer rests on the rollover now, which moves it from frame 8 to 9. The click on the
    // push button further down takes the pointer away again.
    Move(60, 170);
    Frame();
    EXPECT_EQ(FaceAt(60, 170), 9) << "the rollover shows its second frame";

    ClickAt(60, 110);
    Frame();
    Frame();
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0].id, 9001u);
    EXPECT_EQ(g_notices[0].parameter & RKHS_NOTIFY, RKHS_NOTIFY);

    ClickAt(220, 110);
    // The toggle plays frames 3 to 7, four steps, and notifies at the end; the extra Frame after
    // the check shows that it does not notify again.
    for (int i = 0; i < 5; ++i)
        Frame();
    ASSERT_EQ(g_notices.size(), 2u) << "once, when its animation ends";
    EXPECT_EQ(g_notices[1].id, 9002u);
    Frame();
    EXPECT_EQ(g_notices.size(), 2u);

    // Faces were read from the buffer up to here. Presenting copies it to the display, whose
    // pixels have another format.
    m_buffer->Present(0, 0, 800, 600);
    std::vector<std::uint32_t> frame;
    ASSERT_TRUE(ReadPresentedFrame(frame));
    auto shows = [&](int x, int y, std::uint16_t c555) {
        // Moves each 5-bit channel to the top of its own byte and leaves the low three bits at 0,
        // so 0x7FFF becomes 0xF8F8F8.
        const std::uint32_t rgb
            = (((c555 >> 10) & 31u) << 19) | (((c555 >> 5) & 31u) << 11) | ((c555 & 31u) << 3);
        // Rows are kDisplayWidth pixels apart; the cast keeps the multiplication in an unsigned
        // size.
        return frame[static_cast<std::size_t>(y) * kDisplayWidth + x] == rgb;
    };
    EXPECT_TRUE(shows(60, 110, writers::ButtonFaceColour(0))) << "the push button is up again";
    EXPECT_TRUE(shows(40, 100, writers::kButtonRimColour));
    // Frame 7 is the last of the toggle's tag, where it rests while it is on.
    EXPECT_TRUE(shows(220, 110, writers::ButtonFaceColour(7))) << "the toggle is on";
    EXPECT_TRUE(shows(60, 170, writers::ButtonFaceColour(8))) << "the rollover is left";
    EXPECT_TRUE(shows(250, 170, 0)) << "the user button has no picture";
}

} // namespace

namespace {

// Writes the seed corpus of the interface fuzzer into the folder named by
// CLACKTON_WRITE_INTERFACE_SEEDS; skipped otherwise. Run once when the
// format or the seeds change, and commit the files.
TEST(InterfaceFuzzSeeds, Write)
{
    // With the variable unset the test skips, so an ordinary run writes nothing into the source
    // tree.
    const char* folder = std::getenv("CLACKTON_WRITE_INTERFACE_SEEDS");
    if (folder == nullptr) {
        GTEST_SKIP() << "set CLACKTON_WRITE_INTERFACE_SEEDS to write the seeds";
    }
    std::string error;
    InterfaceLayout sample;
    ASSERT_TRUE(writers::ParseInterfaceLayout(
        std::string(CLACKTON_SOURCE_DIR) + "/data/ui/sample.layout", &sample, &error))
        << error;
    // Takes the layout by value and shares the error text of the test, so each call writes one
    // file and reports its own failure.
    auto write = [&](const char* name, InterfaceLayout layout) {
        EXPECT_TRUE(writers::WriteInterface(std::string(folder) + "/" + name, layout, &error)) << error;
    };
    write("sample.rki", sample);
    InterfaceLayout every = Layout({});
    // Ids start at 1 because 0 has a meaning of its own in the hotspot list. The steps of 30 and
    // 20 are smaller than the 40 by 30 size, so neighbours overlap.
    for (std::uint16_t type = 0; type <= 6; ++type)
        every.buttons.push_back(Button(type, static_cast<std::uint16_t>(type + 1),
            static_cast<std::int16_t>(type * 30), static_cast<std::int16_t>(type * 20), 40, 30, 1));
    write("every_type.rki", every);
    // The same buttons are written in each of the older record forms, which leads the reader
    // through its version branches.
    for (std::uint16_t version : {2000, 2001, 2002}) {
        InterfaceLayout older = every;
        older.version = version;
        write(("v" + std::to_string(version) + ".rki").c_str(), older);
    }
    // Two buttons of different types share id 4, which leads to the refusal of a duplicate.
    InterfaceLayout twins = Layout({Button(1, 4, 0, 0), Button(3, 4, 5, 5)});
    write("duplicate_ids.rki", twins);
    // The good record in front makes the reader fail with a button already made.
    InterfaceLayout bad = Layout({Button(0, 1, 0, 0), Button(9, 2, 0, 0)});
    write("bad_type.rki", bad);
}

} // namespace
