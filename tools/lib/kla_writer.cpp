/*
 * Encodes sprite frames as runs of 16-bit pixels and validates such files. Each picture is cut
 * into horizontal runs, opaque pixels in one section and partly covered ones in a second, while
 * absent pixels are not stored. Whole and placed pictures both become KlaFrame values and meet in
 * EncodeKlaFrames, which encodes the frames before the offset table because the offsets depend on
 * their sizes. ValidateKla walks the same layout from the bytes, so a change to the format has to
 * be made on both sides.
 */
#include "tools/lib/kla_writer.h"

#include "tools/lib/bfile_writer.h"

#include <algorithm>
#include <cstddef>

namespace writers {

namespace {

constexpr std::uint32_t kBitsPerPixel = 16;
// Seven 32-bit fields. Section offsets count from the frame's start, so the first section lies at
// 28.
constexpr std::uint32_t kFrameHeaderSize = 28;
constexpr std::uint32_t kColourFrame = kKlaColourFrame;
constexpr std::uint32_t kTintFrame = kKlaTintFrame;
// Coverage from which a pixel counts as opaque, and below which as absent.
constexpr float kOpaque = 254.5f / 255.0f;
// Both limits sit half a byte step from the end: a coverage of 0.001 is 0.255 as a byte and
// absent, 0.5 is 127.5 and partial.
constexpr float kAbsent = 0.5f / 255.0f;

// Keeps the top five bits of each channel, red highest: (255, 128, 0) becomes 31, 16, 0, or
// 0x7E00.
std::uint16_t Colour555(const Rgb& c)
{
    return static_cast<std::uint16_t>(
        (ToByte(c.r) >> 3) << 10 | (ToByte(c.g) >> 3) << 5 | (ToByte(c.b) >> 3));
}

// The runs of one section: rows top to bottom, runs left to right, each a
// stretch of neighbouring pixels that all belong to the section.
std::vector<KlaRun> Section(const SpriteFrameImage& f, bool opaque)
{
    std::vector<KlaRun> runs;
    const int w = f.colour.Width();
    const int h = f.colour.Height();
    auto belongs = [&](int x, int y) {
        // Coverage is stored row by row like the colours, so alpha needs width x height entries.
        const float a = f.alpha[static_cast<std::size_t>(y) * w + x];
        return opaque ? a >= kOpaque : (a > kAbsent && a < kOpaque);
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w;) {
            if (!belongs(x, y)) {
                ++x;
                continue;
            }
            // The end is inclusive. A row with coverage 0, 1, 1, 0.5 gives the opaque run 1..2 and
            // the partial run 3..3.
            int end = x;
            while (end + 1 < w && belongs(end + 1, y))
                ++end;
            // Two bytes for an opaque pixel, three for a partial one with its coverage last.
            // EncodeKlaPlaced and ValidateKla count on these sizes.
            ByteWriter pixels;
            for (int i = x; i <= end; ++i) {
                pixels.U16(Colour555(f.colour.At(i, y)));
                if (!opaque)
                    pixels.U8(ToByte(f.alpha[static_cast<std::size_t>(y) * w + i] * 255.0f));
            }
            // Positions are stored in 16 bits, so a side may be at most 65536 pixels.
            runs.push_back({static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(x),
                static_cast<std::uint16_t>(end), pixels.Data()});
            x = end + 1;
        }
    }
    return runs;
}

// An empty section still writes its count of 0, because a reader expects a count at each section
// offset.
std::vector<std::uint8_t> EncodeSection(const std::vector<KlaRun>& runs)
{
    ByteWriter out;
    out.U32(static_cast<std::uint32_t>(runs.size()));
    for (const KlaRun& r : runs)
        out.U16(r.row).U16(r.x0).U16(r.x1).Bytes(r.pixels);
    return out.Data();
}

// Does no bounds check; the caller must know that four bytes exist at this place.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8
        | static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

} // namespace

// Coverage starts at 0, so a frame left undrawn encodes as two empty sections.
SpriteFrameImage BlankSpriteFrame(int width, int height)
{
    return {Image(width, height), std::vector<float>(static_cast<std::size_t>(width) * height, 0.0f)};
}

std::vector<std::uint8_t> EncodeKla(const std::vector<SpriteFrameImage>& frames)
{
    std::vector<KlaFrame> runs;
    for (const SpriteFrameImage& f : frames)
        runs.push_back({kColourFrame, static_cast<std::uint32_t>(f.colour.Width()),
            static_cast<std::uint32_t>(f.colour.Height()), Section(f, true), Section(f, false)});
    return EncodeKlaFrames(runs);
}

// Cuts runs in the picture's own coordinates, then shifts them by the frame's x and y and clips
// them to the width x height box that all frames share.
std::vector<std::uint8_t> EncodeKlaPlaced(const std::vector<PlacedFrame>& frames, int width, int height)
{
    auto place = [&](std::vector<KlaRun> runs, const PlacedFrame& f, bool opaque) {
        std::vector<KlaRun> out;
        const std::size_t bytes = opaque ? 2 : 3;
        for (KlaRun& r : runs) {
            const int row = r.row + f.y;
            // A run 0..9 moved by -3 into a width of 5 covers -3..6 and is clipped to 0..4: three
            // pixels are skipped and five kept, which is 6 and 10 bytes when opaque.
            const int x0 = std::max(r.x0 + f.x, 0);
            const int x1 = std::min(r.x1 + f.x, width - 1);
            // Drops runs wholly outside. It must precede the sizes below, which would wrap if x0
            // were past x1.
            if (row < 0 || row >= height || x0 > x1)
                continue;
            const std::size_t skip = static_cast<std::size_t>(x0 - (r.x0 + f.x)) * bytes;
            const std::size_t keep = static_cast<std::size_t>(x1 - x0 + 1) * bytes;
            out.push_back({static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(x0),
                static_cast<std::uint16_t>(x1),
                std::vector<std::uint8_t>(r.pixels.begin() + static_cast<std::ptrdiff_t>(skip),
                    r.pixels.begin() + static_cast<std::ptrdiff_t>(skip + keep))});
        }
        return out;
    };
    std::vector<KlaFrame> runs;
    for (const PlacedFrame& f : frames)
        runs.push_back({kColourFrame, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
            place(Section(f.picture, true), f, true), place(Section(f.picture, false), f, false)});
    return EncodeKlaFrames(runs);
}

std::vector<std::uint8_t> EncodeKlaFrames(const std::vector<KlaFrame>& frames)
{
    std::vector<std::vector<std::uint8_t>> encoded;
    for (const KlaFrame& f : frames) {
        const std::vector<std::uint8_t> one = EncodeSection(f.section1);
        const std::vector<std::uint8_t> two = EncodeSection(f.section2);
        ByteWriter w;
        // The second section starts right after the first; an empty first section takes 4 bytes
        // and puts it at 32.
        w.U32(kBitsPerPixel)
            .U32(kFrameHeaderSize)
            .U32(kFrameHeaderSize + static_cast<std::uint32_t>(one.size()));
        // The field at offset 12 is written as 0, and ValidateKla does not look at it.
        w.U32(0).U32(f.width).U32(f.height);
        w.U32(f.type).Bytes(one).Bytes(two);
        encoded.push_back(w.Data());
    }
    ByteWriter file;
    file.U32(static_cast<std::uint32_t>(encoded.size()));
    // Offsets count from the start of the file, past the count and the table: with two frames the
    // first is at 12.
    std::uint32_t offset = 4 + 4 * static_cast<std::uint32_t>(encoded.size());
    for (const auto& e : encoded) {
        file.U32(offset);
        offset += static_cast<std::uint32_t>(e.size());
    }
    for (const auto& e : encoded)
        file.Bytes(e);
    return file.Data();
}

// Returns at the first problem, so each check can rely on those before it to keep its reads inside
// the buffer.
bool ValidateKla(const std::vector<std::uint8_t>& b, std::string* error)
{
    auto fail = [error](const std::string& why) {
        *error = why;
        return false;
    };
    if (b.size() < 4)
        return fail("shorter than its frame count");
    const std::uint32_t n = Le32(b, 0);
    // Dividing the size avoids the overflow that multiplying a huge count could cause, and it also
    // limits the vector below.
    if (n == 0 || n > (b.size() - 4) / 4)
        return fail("frame count " + std::to_string(n) + " does not fit the file");
    std::vector<std::uint32_t> offsets(n);
    for (std::uint32_t i = 0; i < n; ++i)
        offsets[i] = Le32(b, 4 + 4 * static_cast<std::size_t>(i));
    if (offsets[0] != 4 + 4 * n)
        return fail("the first frame does not follow the offset table");
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::size_t start = offsets[i];
        // A frame ends where the next begins, the last at the end of the file, so offsets that run
        // backwards fail below.
        const std::size_t end = i + 1 < n ? offsets[i + 1] : b.size();
        const std::string where = "frame " + std::to_string(i) + ": ";
        if (end > b.size() || start > end || end - start < kFrameHeaderSize)
            return fail(where + "outside the file or shorter than its header");
        if (Le32(b, start) != kBitsPerPixel)
            return fail(where + "not 16 bits per pixel");
        const std::uint32_t type = Le32(b, start + 24);
        if (type != kColourFrame && type != kTintFrame)
            return fail(where + "unknown frame type");
        const std::uint32_t width = Le32(b, start + 16);
        const std::uint32_t height = Le32(b, start + 20);
        const std::uint32_t sections[2] = {Le32(b, start + 4), Le32(b, start + 8)};
        for (int s = 0; s < 2; ++s) {
            std::size_t at = start + sections[s];
            // An offset under 28 would point into the header, and the run count needs four bytes.
            if (sections[s] < kFrameHeaderSize || at + 4 > end)
                return fail(where + "section outside the frame");
            const std::uint32_t runs = Le32(b, at);
            at += 4;
            // Colour frames use the sizes Section writes. A tint frame has no pixel bytes in its
            // first section and one per pixel in its second.
            const std::size_t perPixel = type == kColourFrame ? (s == 0 ? 2 : 3) : (s == 0 ? 0 : 1);
            // Each turn uses at least 6 bytes, so an inflated count runs into the frame's end and
            // fails.
            for (std::uint32_t r = 0; r < runs; ++r) {
                if (at + 6 > end)
                    return fail(where + "run header outside the frame");
                const std::uint16_t row = Le16(b, at);
                const std::uint16_t x0 = Le16(b, at + 2);
                const std::uint16_t x1 = Le16(b, at + 4);
                // Ruling out x0 > x1 here keeps the length below from wrapping.
                if (x0 > x1 || x1 >= width || row >= height)
                    return fail(where + "run outside its box");
                // In the first section of a colour frame, a run 3..5 takes 6 + 2 * 3 = 12 bytes.
                at += 6 + perPixel * (static_cast<std::size_t>(x1 - x0) + 1);
                if (at > end)
                    return fail(where + "run pixels outside the frame");
            }
        }
    }
    return true;
}

} // namespace writers
