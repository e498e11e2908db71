// Damaged sprite files: the input loaded as a .kla sprite, whole and frame
// by frame, as a loose file and through a mounted folder, then every frame
// drawn (whole, clipped, blended) into a back buffer in memory and its spans
// recorded and restored, without a crash or a read or write outside.
#include "game/view/blitters.h"
#include "game/view/spans.h"
#include "game/view/sprite.h"
#include "game/view/surface.h"
#include "game/view/tableobjects.h"
#include "platform/msgbox.h"
#include "platform/path.h"
#include "rigkit/volume.h"
#include "tests/fuzz/fuzz_scratch.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr std::uint32_t kFolderPriority = 15;
// Enough frames to reach every kind of damage; a long table is all alike.
constexpr std::int32_t kMostFramesDrawn = 64;

std::vector<std::uint16_t> s_back(kWidth* kHeight);
std::vector<std::uint16_t> s_background(kWidth* kHeight, 0x1234);

void BindScreen(bool is565)
{
    g_RenderTarget = SurfaceView{};
    g_RenderTarget.m_kind = kViewMemory;
    g_RenderTarget.AttachMemory(s_back.data(), kWidth, 16);
    if (is565) {
        g_RenderTarget.m_pack = Pack565;
        g_RenderTarget.m_unpack = Unpack565;
    }
    g_TableBuffer = SurfaceView{};
    g_TableBuffer.m_kind = kViewMemory;
    g_TableBuffer.AttachMemory(s_background.data(), kWidth, 16);
}

void DrawEveryFrame(Sprite& sprite, const std::uint8_t* data, std::size_t size)
{
    const std::int32_t frames = static_cast<std::int32_t>(sprite.m_frameCount);
    // Positions and modes from the input's first bytes, so the fuzzer also
    // reaches the edges of the screen.
    const std::int32_t x = size > 0 ? static_cast<std::int8_t>(data[size - 1]) * 7 : 0;
    const std::int32_t y = size > 1 ? static_cast<std::int8_t>(data[size - 2]) * 5 : 0;
    for (std::int32_t i = 0; i < frames && i < kMostFramesDrawn; ++i) {
        const std::uint8_t mode = static_cast<std::uint8_t>(i % 3);
        sprite.Draw(x, y, 1.0f, i, mode, 1);
        sprite.Draw(x + 790, y + 590, 0.5f, i, mode, 1);
        sprite.DrawClipped(x - 3, y - 3, 10, 20, 700, 500, 0.75f, i, mode, 1);
        sprite.GetFrame(-i - 1);
    }
    RestoreDirtySpans();
}

void LoadAndDraw(const char* name, const std::uint8_t* data, std::size_t size)
{
    for (const std::uint8_t stream : {0, 1}) {
        plat::PushScriptedMessageBoxAnswer(plat::IDYES);
        Sprite sprite;
        sprite.Load(name, stream);
        DrawEveryFrame(sprite, data, size);
        plat::ResetMessageBoxesForTest();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzzsupport::Scratch scratch("kla", "input.kla");
    scratch.Write(data, size);
    BindScreen(size > 2 && (data[size - 3] & 1));
    InitDirtySpans();

    LoadAndDraw(scratch.Dos().c_str(), data, size);
    const std::string folder = plat::ToDosPath(scratch.Folder().string());
    if (RKMountVolume(folder.c_str(), kFolderPriority) == 0) {
        LoadAndDraw("input.kla", data, size);
        RKUnmountVolumes(kFolderPriority);
    }

    FreeDirtySpans();
    return 0;
}
