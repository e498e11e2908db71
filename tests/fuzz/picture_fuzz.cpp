// Damaged pictures: the input read as a .bmp file's bytes and as a .cmp
// file, without a crash or an overread; every pixel a picture that reads
// promises is then visited.
#include "game/core/balltexture.h"
#include "rigkit/bfile.h"
#include "tests/fuzz/fuzz_scratch.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

volatile std::uint32_t g_sink;

void VisitPixels(const BallTexture& t)
{
    const std::uint8_t* pixels = TexturePixels(t, t.m_width, t.m_height, t.m_bitCount);
    if (!pixels)
        return;
    std::uint32_t sum = 0;
    const std::size_t bytes = static_cast<std::size_t>(t.m_width) * t.m_height * (t.m_bitCount / 8);
    for (std::size_t i = 0; i < bytes; ++i)
        sum += pixels[i];
    g_sink = sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzzsupport::Scratch scratch("picture", "p.cmp");
    BallTexture bmp;
    if (DecodeBmpTexture(std::vector<std::uint8_t>(data, data + size), bmp) == PictureRead::Ok)
        VisitPixels(bmp);
    scratch.Write(data, size);
    RKBFile file;
    if (file.Open(scratch.Dos().c_str(), "rb")) {
        BallTexture cmp;
        if (ReadCmpTexture(file, cmp) == PictureRead::Ok)
            VisitPixels(cmp);
        file.Close();
    }
    return 0;
}
