// Damaged animations: one that loads has its tags and frames asked for,
// every frame's commands run (drawn into a 16-bit and an 8-bit buffer) and
// preloaded, and its bitmap tables (which it names itself, beside it) read.
#include "rigkit/anim.h"
#include "rigkit/bitmap.h"
#include "rigkit/buffer.h"
#include "tests/fuzz/fuzz_scratch.h"
#include "tests/fuzz/resource_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzzsupport::Scratch scratch("rka", "a.rka");
    if (!fuzzsupport::NamesReady())
        return 0;
    scratch.Write(data, size);
    RKAnim* anim = RKAnim::Load(scratch.Dos().c_str());
    if (!anim)
        return 0;
    int x = 0, y = 0, w = 0, h = 0;
    anim->GetFrameRect(kRKAnimAllFrames, &x, &y, &w, &h);
    std::uint32_t sum = static_cast<std::uint32_t>(x + y + w + h);
    for (std::int32_t id = -1; id < 4; ++id)
        sum += static_cast<std::uint32_t>(anim->TagFirstFrame(id) + anim->TagFrameCount(id));
    static RKBuffer deep(96, 64, 16, true);
    static RKBuffer indexed(96, 64, 8, true);
    for (std::int32_t frame = -1; frame <= anim->FrameCount() && frame < 64; ++frame) {
        anim->GetFrameRect(frame, &x, &y, &w, &h);
        for (RKBuffer* b : {&deep, &indexed}) {
            RKBuffer* previous = RKBuffer::SetCurrent(b);
            anim->DrawFrame(frame, 10, 10, frame & 3);
            RKBuffer::SetCurrent(previous);
        }
        anim->Preload(frame);
        anim->Unload(frame);
    }
    anim->Preload(kRKAnimAllFrames);
    for (std::int32_t id = 1; id < anim->m_tableCount; ++id)
        if (anim->m_tables[id])
            fuzzsupport::VisitTable(anim->m_tables[id], 0);
    anim->Unload(kRKAnimAllFrames);
    fuzzsupport::g_resourceSink = sum;
    anim->Delete();
    return 0;
}
