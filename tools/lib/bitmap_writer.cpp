/*
 * Writes bitmap block files and 8-bit .bmp data, and converts between Images and 16-bit pixels.
 * WriteBitmapFile builds the pixel records in memory first, because the offset table in the
 * leading block depends on their sizes; it then writes the blocks in the order in which the
 * offsets were counted. PictureFromImage and ImageFromPicture go through the 5-5-5 conversions
 * pixel by pixel, so a round trip keeps five bits a channel.
 */
#include "tools/lib/bitmap_writer.h"

#include "tools/lib/bfile_writer.h"

#include "rigkit/bitmap.h"

#include <algorithm>

namespace writers {

namespace {

constexpr std::uint32_t kBlockHeader = 8;

// Rounds a row up to a multiple of 4 bytes: 5 pixels of 2 bytes are 10, adding 3 makes 13, and
// clearing the low two bits leaves 12.
std::size_t Stride(int bytesPerPixel, int width)
{
    return static_cast<std::size_t>((bytesPerPixel * width + 3) & ~3);
}

// The pixel record of one bitmap: its size and its rows in a compressed block.
std::vector<std::uint8_t> PixelRecord(const BitmapFile& file, const BitmapPicture& b)
{
    const std::size_t rowBytes = static_cast<std::size_t>(file.bytesPerPixel) * b.width;
    std::vector<std::uint8_t> rows;
    if (file.unpaddedRows) {
        rows = b.pixels;
    } else {
        const std::size_t stride = Stride(file.bytesPerPixel, b.width);
        rows.assign(stride * b.height, 0);
        for (int y = 0; y < b.height; ++y)
            std::copy_n(b.pixels.begin() + static_cast<std::ptrdiff_t>(y * rowBytes), rowBytes,
                rows.begin() + static_cast<std::ptrdiff_t>(y * stride));
    }
    ByteWriter record;
    record.U16(static_cast<std::uint16_t>(b.width)).U16(static_cast<std::uint16_t>(b.height));
    record.Bytes(CompressedBlockBytes(rows.data(), rows.size(), file.method));
    return record.Data();
}

} // namespace

bool WriteBitmapFile(const std::string& hostPath, const BitmapFile& file)
{
    const std::size_t count = file.bitmaps.size();
    std::vector<std::vector<std::uint8_t>> records;
    for (const BitmapPicture& b : file.bitmaps) {
        // PixelRecord relies on this size when it copies rows. Nothing is on disk yet when this
        // returns false.
        if (b.pixels.size() != static_cast<std::size_t>(file.bytesPerPixel) * b.width * b.height)
            return false;
        records.push_back(PixelRecord(file, b));
    }
    // Every pixel record's place, counted from the blocks ahead of it.
    std::uint32_t at = kBlockHeader + 6 + 8 * static_cast<std::uint32_t>(count);
    // Each optional block is counted under the same condition that writes it below; if the two
    // differed, the offsets would point to the wrong bytes.
    if (!file.palette.empty())
        at += kBlockHeader + 1024;
    if (!file.map.empty())
        at += kBlockHeader + 256;
    // Two bitmaps without palette or map make 8 + 6 + 16 = 30 here; the header of "BMP:" takes it
    // to 38, where the first record starts.
    at += kBlockHeader;
    ByteWriter info;
    info.U16(kRKBitmapFileVersion).U16(static_cast<std::uint16_t>(count));
    info.U16(static_cast<std::uint16_t>(file.bytesPerPixel * 8));
    for (const std::vector<std::uint8_t>& r : records) {
        info.U32(at);
        at += static_cast<std::uint32_t>(r.size());
    }
    for (const BitmapPicture& b : file.bitmaps)
        info.U16(static_cast<std::uint16_t>(b.width)).U16(static_cast<std::uint16_t>(b.height));

    BlockFileWriter out;
    out.Open(hostPath);
    out.Leaf("INF:", info);
    if (!file.palette.empty()) {
        ByteWriter pal;
        for (std::size_t i = 0; i < 256; ++i) {
            // Short palettes are filled up with Rgb{} and colours past 256 dropped, so the block
            // has the 1024 bytes counted above.
            const Rgb c = i < file.palette.size() ? file.palette[i] : Rgb{};
            pal.U8(ToByte(c.r)).U8(ToByte(c.g)).U8(ToByte(c.b)).U8(0);
        }
        out.Leaf("PAL:", pal);
    }
    if (!file.map.empty()) {
        std::vector<std::uint8_t> map = file.map;
        map.resize(256);
        out.Leaf("MAP:", map);
    }
    out.Begin("BMP:");
    for (const std::vector<std::uint8_t>& r : records)
        out.Write(r);
    out.End();
    return out.Close();
}

std::vector<std::uint8_t> EncodeBmp8(
    int width, int height, const std::vector<Rgb>& colours, const std::vector<std::uint8_t>& indexes)
{
    const std::size_t stride = Stride(1, width);
    const auto colourBytes = static_cast<std::uint32_t>(4 * colours.size());
    const auto pixelBytes = static_cast<std::uint32_t>(stride * height);
    ByteWriter bmp;
    // The pixels start behind both headers and the colour table: with 256 colours at 14 + 40 +
    // 1024 = 1078.
    bmp.U8('B').U8('M').U32(14 + 40 + colourBytes + pixelBytes).U32(0).U32(14 + 40 + colourBytes);
    bmp.U32(40).I32(width).I32(height).U16(1).U16(8).U32(0).U32(pixelBytes).U32(2835).U32(2835);
    bmp.U32(static_cast<std::uint32_t>(colours.size())).U32(0);
    for (const Rgb& c : colours)
        bmp.U8(ToByte(c.b)).U8(ToByte(c.g)).U8(ToByte(c.r)).U8(0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x)
            bmp.U8(indexes[static_cast<std::size_t>(y) * width + x]);
        for (std::size_t pad = width; pad < stride; ++pad)
            bmp.U8(0);
    }
    return bmp.Data();
}

std::uint16_t ToRgb555(Rgb c)
{
    // Keeps the top five bits of each channel: bytes 255, 128 and 8 become 31, 16 and 1, packed as
    // 0x7E01.
    return static_cast<std::uint16_t>(
        ((ToByte(c.r) & 0xF8) << 7) | ((ToByte(c.g) & 0xF8) << 2) | (ToByte(c.b) >> 3));
}

Rgb FromRgb555(std::uint16_t v)
{
    // The top three bits are repeated below the five so that the range reaches both ends: 31 gives
    // 248 | 7 = 255, 16 gives 128 | 4 = 132.
    auto channel = [](unsigned bits) { return static_cast<float>((bits << 3) | (bits >> 2)); };
    return {channel((v >> 10) & 31), channel((v >> 5) & 31), channel(v & 31)};
}

BitmapPicture PictureFromImage(const Image& image)
{
    BitmapPicture p;
    p.width = image.Width();
    p.height = image.Height();
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const std::uint16_t v = ToRgb555(image.At(x, y));
            p.pixels.push_back(static_cast<std::uint8_t>(v));
            p.pixels.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    return p;
}

Image ImageFromPicture(const BitmapPicture& picture, int bytesPerPixel, const std::vector<Rgb>& palette)
{
    Image image(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // pixels must hold width × height × bytesPerPixel bytes. An 8-bit index past the
            // palette's end leaves the pixel as the Image constructor set it.
            const std::size_t i = (static_cast<std::size_t>(y) * picture.width + x) * bytesPerPixel;
            if (bytesPerPixel == 2)
                image.At(x, y) = FromRgb555(
                    static_cast<std::uint16_t>(picture.pixels[i] | (picture.pixels[i + 1] << 8)));
            else if (picture.pixels[i] < palette.size())
                image.At(x, y) = palette[picture.pixels[i]];
        }
    return image;
}

} // namespace writers
