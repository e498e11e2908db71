#pragma once
// A menu screen's world for the input, hotspot and button tests: the main
// window with an 800 x 600 window buffer bound to it, clean input and
// hotspot state, host events injected and pumped, and a fresh current
// folder where the writers put the buttons' animations.

#include "platform/hostfs.h"
#include "platform/input.h"
#include "platform/path.h"
#include "platform/window.h"
#include "rigkit/anim.h"
#include "rigkit/hotspot.h"
#include "rigkit/input.h"
#include "rigkit/interface.h"
#include "rigkit/winbuffer.h"
#include "rigkit/window.h"
#include "tests/rigkit/buffer_image.h"
#include "tests/rigkit/window_fixture.h"
#include "tests/support/host_events.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/button_art.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class MenuTest : public RigkitWindowTest {
protected:
    void SetUp() override
    {
        RigkitWindowTest::SetUp();
        // Event times come from this clock: clicks far apart never pair.
        UseSteppedClock(1000);
        ResetState();
        m_oldDir = plat::GetCurrentDir();
        ASSERT_TRUE(plat::SetCurrentDir(plat::ToDosPath(m_dir.Path())));
        m_main = CreateMain();
        ASSERT_NE(m_main, nullptr);
        m_buffer = std::make_unique<RKWinBuffer>(800, 600, 16, true);
        m_buffer->SetWindow(m_main);
        RKBuffer::SetCurrent(m_buffer.get());
        Pump();
    }
    void TearDown() override
    {
        RKResetHotspotsForTest();
        RKBuffer::SetCurrent(&g_RKNullBuffer);
        m_buffer.reset();
        ResetState();
        // A failed test must not leave its animations listed for the next one.
        g_RKResources = nullptr;
        plat::SetCurrentDir(m_oldDir);
        RigkitWindowTest::TearDown();
    }

    // Writes name (and its bitmap file) into the current folder: the tags
    // one after another, given as id and frame count (every frame 10 x 10)
    // or with their sizes; every frame shows its own face colour
    // (writers::ButtonFaceColour) inside a rim.
    void WriteButtons(const std::vector<std::pair<int, int>>& tags, const std::string& name = "buttons.rka")
    {
        std::vector<writers::ButtonTagRecipe> sized;
        for (const auto& [id, frames] : tags)
            sized.push_back(writers::ButtonTagRecipe{id, frames, 10, 10});
        WriteSizedButtons(sized, name);
    }
    void WriteSizedButtons(
        const std::vector<writers::ButtonTagRecipe>& tags, const std::string& name = "buttons.rka")
    {
        writers::ButtonPicturesRecipe recipe;
        recipe.anim = name;
        recipe.bitmaps = name.substr(0, name.find('.')) + ".rkb";
        recipe.tags = tags;
        ASSERT_TRUE(writers::WriteButtonPictures(m_dir.Path(), recipe));
    }
    // The pictures data/ui/buttons.txt draws for the animation anim,
    // written into the current folder.
    void WriteRecipeButtons(const std::string& anim)
    {
        std::vector<writers::ButtonPicturesRecipe> recipes;
        std::string error;
        const std::optional<std::string> text
            = plat::ReadWholeFile(std::string(CLACKTON_SOURCE_DIR) + "/data/ui/buttons.txt");
        ASSERT_TRUE(text && writers::ParseButtonPictures(*text, &recipes, &error)) << error;
        for (const writers::ButtonPicturesRecipe& r : recipes)
            if (r.anim == anim)
                return WriteSizedButtons(r.tags, r.anim);
        FAIL() << "buttons.txt draws no " << anim;
    }
    // The frame whose face shows at (x, y) of the buffer, or -1.
    int FaceAt(int x, int y) const
    {
        const std::uint32_t v = PixelAt(*m_buffer, x, y);
        for (int frame = 0; frame < 56; ++frame)
            if (writers::ButtonFaceColour(frame) == v)
                return frame;
        return -1;
    }
    void ClearBuffer() { m_buffer->Clear(0x10000); }
    static void ResetState()
    {
        RKInput::ResetForTest();
        RKResetHotspotsForTest();
        g_RKInterfaceVersion = 0;
    }

    // Everything queued goes to its window procedure.
    static void Pump()
    {
        plat::Msg m;
        while (plat::PeekMessage(&m, true))
            plat::DispatchMessage(&m);
    }
    static void Inject(const plat::HostEvent& e)
    {
        plat::InjectHostEvent(e);
        Pump();
    }
    static void Move(int x, int y) { Inject(MoveEvent(x, y)); }
    static void Press(int x, int y)
    {
        Inject(ButtonEvent(plat::MouseButton::Left, true, x, y, plat::timeGetTime()));
    }
    static void Release(int x, int y)
    {
        Inject(ButtonEvent(plat::MouseButton::Left, false, x, y, plat::timeGetTime()));
    }
    static void Click(int x, int y)
    {
        Press(x, y);
        Release(x, y);
    }

    // One menu-screen frame: latch, track, draw, apply the cursor, and ask
    // for the default one for the next frame.
    static int Frame(std::uint32_t minimumGroup = 0)
    {
        RKInput::Update();
        RKTrackHotspots(minimumGroup);
        const int drawn = RKDrawHotspots(0, 0);
        RKSetCursor(RKC_PENDING, RKC_APPLY);
        RKSetCursor(RKC_DEFAULT, 0);
        return drawn;
    }

    plat::HWND m_main = nullptr;
    std::unique_ptr<RKWinBuffer> m_buffer;
    testsupport::TempDir m_dir;
    std::string m_oldDir;
};

} // namespace testsupport
