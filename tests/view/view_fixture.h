#pragma once
// The table view's display as the program starts, for each test: no display
// set up, the platform display's fakes dropped, presents unpaced.

#include "game/core/prefs.h"
#include "tests/support/display_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace testsupport {

// Pixel (x, y) of the picture the screen shows, 0x00RRGGBB.
inline std::uint32_t Shown(int x, int y)
{
    std::vector<std::uint32_t> frame;
    if (!plat::ReadPresentedFrame(frame))
        return 0xFFFFFFFFu;
    return frame[static_cast<std::size_t>(y) * plat::kDisplayWidth + x];
}

inline void PutPixel(SurfaceView& view, std::int32_t pitch, int x, int y, std::uint16_t pixel)
{
    std::uint16_t* p = view.Lock();
    ASSERT_NE(p, nullptr);
    p[static_cast<std::ptrdiff_t>(y) * pitch + x] = pixel;
    view.Unlock();
}

inline std::uint16_t GetPixel(SurfaceView& view, std::int32_t pitch, int x, int y)
{
    std::uint16_t* p = view.Lock();
    const std::uint16_t v = p ? p[static_cast<std::ptrdiff_t>(y) * pitch + x] : 0;
    view.Unlock();
    return v;
}

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetDisplayState();
        g_Prefs = Prefs{};
    }
    void TearDown() override
    {
        ResetDisplayState();
        g_Prefs = Prefs{};
    }

    // The hardware display in a window (or full screen), its present chosen
    // and its span lists made, as a match sets it up.
    static void SetupHardware(bool windowed)
    {
        g_Prefs.UseDirectDraw = 1;
        ASSERT_TRUE(SetupDirectDraw(windowed));
        InitPresentSpans();
    }
};

} // namespace testsupport
