// Interface files from arbitrary bytes: loaded as they are and moved to the
// origin, then a few frames of clicks are tracked and drawn over whatever
// buttons came out, each button measured and redrawn behind, and unloaded;
// nothing may stay on the hotspot list and no group id may be lost. The
// animations the seeds name lie beside the input, so their buttons draw
// real frames.

#include "platform/path.h"
#include "rigkit/buffer.h"
#include "rigkit/button.h"
#include "rigkit/hotspot.h"
#include "rigkit/input.h"
#include "rigkit/interface.h"
#include "tests/fuzz/fuzz_scratch.h"
#include "tools/lib/button_art.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr std::size_t kMaxInput = 1 << 16;

void Drive(std::uint32_t group)
{
    for (int frame = 0; frame < 6; ++frame) {
        g_RKMouseBuffer = g_RKCurrentBuffer;
        g_RKMouseX = 20 + frame * 37;
        g_RKMouseY = 10 + frame * 23;
        g_RKMouseButtons[0]
            = frame % 3 == 0 ? RKMB_DOWN | RKMB_PRESSED : (frame % 3 == 1 ? RKMB_DOWN | RKMB_HELD : 0);
        g_RKMouseClicked = frame % 3 != 1;
        g_RKLastPress = RKMousePoint{g_RKMouseBuffer, g_RKMouseX, g_RKMouseY, 0};
        RKTrackHotspots(group);
        RKDrawHotspots(0, 0);
    }
    for (RKHotspot* h = RKFindHotspot(0, group); h && h->m_group == group; h = h->m_next) {
        RKRect r;
        RKGetButtonRect(h->m_id, &r);
        RKRedrawBehindButton(h->m_id);
    }
}

// The seeds' animations, tags 1-3 of a few frames each, in the scratch
// folder.
bool WriteAnimations(const fuzzsupport::Scratch& scratch)
{
    for (const char* name : {"buttons", "sample"}) {
        writers::ButtonPicturesRecipe recipe;
        recipe.anim = std::string(name) + ".rka";
        recipe.bitmaps = std::string(name) + ".rkb";
        recipe.tags = {{1, 3, 40, 30}, {2, 5, 100, 40}, {3, 4, 12, 8}};
        if (!writers::WriteButtonPictures(scratch.Folder().string(), recipe))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kMaxInput)
        return 0;
    static fuzzsupport::Scratch scratch("interface", "input.rki");
    static const bool animations = WriteAnimations(scratch);
    if (!animations)
        std::abort();
    static RKBuffer buffer(320, 240, 16, true);
    static const std::string home = plat::GetCurrentDir();
    static const std::string folder = plat::ToDosPath(scratch.Folder().string());
    scratch.Write(data, size);
    // Animations are found in the current folder; the fuzzer's own paths
    // are relative to the one it started in.
    plat::SetCurrentDir(folder);
    RKBuffer::SetCurrent(&buffer);
    for (std::uint32_t flags : {0u, 2u}) {
        RKInterface iface;
        const std::uint32_t group = iface.Load(scratch.Dos().c_str(), flags);
        if (iface.m_groupId)
            Drive(iface.m_groupId);
        (void)group;
        iface.Unload();
        if (g_RKHotspotList || g_RKNextGroupId != 0 || g_RKCapturedHotspot)
            std::abort();
    }
    RKInput::ResetForTest();
    plat::SetCurrentDir(home);
    return 0;
}
