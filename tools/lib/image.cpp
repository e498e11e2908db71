/*
 * Turns a float RGB picture into a complete BMP or PNG file in memory, then hands the bytes to an
 * atomic file write. Both encoders answer an unusable size with an empty vector, which WriteBytes
 * turns into false, so a refused picture and a failed write look the same to the caller. Channels
 * stay float until ToByte rounds them as each byte is appended. The PNG path wraps its rows in an
 * uncompressed zlib stream and frames that in checksummed chunks.
 */
#include "tools/lib/image.h"

#include "platform/hostfs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string_view>

namespace writers {

namespace {

// Beyond this a picture is a bug in a recipe, and the file sizes would no
// longer fit the 32-bit fields of either format.
constexpr int kMaxSide = 1 << 14;

// Split by shifts, so the order does not depend on the host: 0x1234 gives 34 12.
void PutU16Le(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32Le(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

// PNG lengths and both checksums are big-endian: 258 gives 00 00 01 02.
void PutU32Be(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

// Built on the first call and kept. Entry n is the byte n after eight shift steps of the reflected
// polynomial, which lets Crc32 take a whole byte per lookup.
const std::array<std::uint32_t, 256>& CrcTable()
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// The length counts the data alone, while the CRC covers type and data; typeAt is therefore taken
// after the length is written.
void PutChunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data)
{
    PutU32Be(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(type[i]));
    out.insert(out.end(), data.begin(), data.end());
    // The CRC is computed before PutU32Be appends, so a reallocation cannot disturb the pointer it
    // reads through.
    PutU32Be(out, Crc32(out.data() + typeAt, out.size() - typeAt));
}

// At the largest size, 16384 x 16384, the pixels take 805,306,368 bytes, which leaves room for
// headers and padding in 32 bits.
bool Encodable(const Image& image)
{
    return image.Width() > 0 && image.Height() > 0 && image.Width() <= kMaxSide && image.Height() <= kMaxSide;
}

// An empty vector means the encoder refused the picture; the path is then not touched.
bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    if (bytes.empty())
        return false;
    return plat::WriteFileAtomic(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace

// If either side is zero the image stays 0 x 0, so Image(5, 0) reports a width of 0 too. The sides
// are widened before multiplying to keep the product out of int.
Image::Image(int width, int height, Rgb fill)
{
    assert(width >= 0 && height >= 0);
    if (width <= 0 || height <= 0)
        return;
    m_width = width;
    m_height = height;
    m_pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
}

// Finds the two neighbours and the weight on each axis, mixes along x in both rows, then mixes the
// rows. With a width of 4, x = 1.25 gives u = 0.75: pixels 0 and 1, with weight 0.75 on pixel 1.
Rgb Image::Sample(float x, float y) const
{
    if (m_width <= 0 || m_height <= 0)
        return {};
    const auto axis = [](float v, int size, int& i0, int& i1, float& t) {
        const float u = v - 0.5f;
        const float f = std::floor(u);
        t = u - f;
        // Far outside, or NaN: the border pixel.
        if (!(f >= 0.0f)) {
            i0 = i1 = 0;
            t = 0;
            return;
        }
        // Catches the last pixel as well, so i0 + 1 below stays inside and f is small enough to
        // convert to int.
        if (f >= static_cast<float>(size - 1)) {
            i0 = i1 = size - 1;
            t = 0;
            return;
        }
        i0 = static_cast<int>(f);
        i1 = i0 + 1;
    };
    int x0, x1, y0, y1;
    float tx, ty;
    axis(x, m_width, x0, x1, tx);
    axis(y, m_height, y0, y1, ty);
    const auto lerp = [](const Rgb& a, const Rgb& b, float t) {
        return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
    };
    return lerp(lerp(At(x0, y0), At(x1, y0), tx), lerp(At(x0, y1), At(x1, y1), tx), ty);
}

std::uint8_t ToByte(float channel)
{
    if (!(channel > 0.0f))
        return 0;
    if (channel >= 255.0f)
        return 255;
    // The tests above leave only values between 0 and 255, so the result fits a byte; halves round
    // up, 127.5 to 128.
    return static_cast<std::uint8_t>(std::lround(static_cast<double>(channel)));
}

// The inversions at both ends cancel between calls, so data can be summed in pieces by passing the
// last result as crc.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc)
{
    const auto& table = CrcTable();
    std::uint32_t c = crc ^ 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The low half is 1 plus the sum of the bytes, the high half the sum of those running sums. The
// single byte 97 gives 98 in both: 0x00620062. An earlier result passed as adler continues the
// sum.
std::uint32_t Adler32(const std::uint8_t* data, std::size_t size, std::uint32_t adler)
{
    constexpr std::uint32_t kMod = 65521;
    std::uint32_t a = adler & 0xFFFF;
    std::uint32_t b = adler >> 16;
    std::size_t i = 0;
    while (i < size) {
        // 5552 bytes is the most that cannot overflow b before the modulo.
        const std::size_t end = std::min(size, i + 5552);
        for (; i < end; ++i) {
            a += data[i];
            b += a;
        }
        a %= kMod;
        b %= kMod;
    }
    return (b << 16) | a;
}

std::vector<std::uint8_t> EncodeBmp24(const Image& image)
{
    std::vector<std::uint8_t> out;
    if (!Encodable(image))
        return out;
    const auto width = static_cast<std::uint32_t>(image.Width());
    const auto height = static_cast<std::uint32_t>(image.Height());
    // Rounds up to a multiple of 4: a width of 5 has 15 bytes of pixels and a row of 16.
    const std::uint32_t rowBytes = (width * 3 + 3) & ~3u;
    const std::uint32_t imageBytes = rowBytes * height;
    // The file header and the info header. Pixels follow directly, so this is also the pixel
    // offset written below.
    constexpr std::uint32_t kHeaders = 14 + 40;
    out.reserve(kHeaders + imageBytes);

    out.push_back('B');
    out.push_back('M');
    PutU32Le(out, kHeaders + imageBytes);
    PutU16Le(out, 0);
    PutU16Le(out, 0);
    PutU32Le(out, kHeaders);

    PutU32Le(out, 40);
    PutU32Le(out, width);
    PutU32Le(out, height); // positive: rows bottom-up
    PutU16Le(out, 1);
    PutU16Le(out, 24);
    PutU32Le(out, 0); // BI_RGB
    PutU32Le(out, imageBytes);
    PutU32Le(out, 2835); // 72 dpi
    PutU32Le(out, 2835);
    PutU32Le(out, 0);
    PutU32Le(out, 0);

    // Row 0 is the top of the image but the last row of the file, and a pixel is stored blue
    // first.
    for (int y = image.Height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.Width(); ++x) {
            const Rgb& p = image.At(x, y);
            out.push_back(ToByte(p.b));
            out.push_back(ToByte(p.g));
            out.push_back(ToByte(p.r));
        }
        for (std::uint32_t pad = width * 3; pad < rowBytes; ++pad)
            out.push_back(0);
    }
    return out;
}

std::vector<std::uint8_t> EncodePng(const Image& image)
{
    std::vector<std::uint8_t> out;
    if (!Encodable(image))
        return out;
    const std::size_t width = static_cast<std::size_t>(image.Width());
    const std::size_t height = static_cast<std::size_t>(image.Height());

    // The filtered scan lines: filter byte 0 (none), then RGB.
    std::vector<std::uint8_t> raw;
    raw.reserve(height * (1 + width * 3));
    for (int y = 0; y < image.Height(); ++y) {
        raw.push_back(0);
        for (int x = 0; x < image.Width(); ++x) {
            const Rgb& p = image.At(x, y);
            raw.push_back(ToByte(p.r));
            raw.push_back(ToByte(p.g));
            raw.push_back(ToByte(p.b));
        }
    }

    // A stored block holds its length in 16 bits.
    constexpr std::size_t kMaxStored = 65535;
    std::vector<std::uint8_t> zlib;
    // Five bytes of header for each block, and six for the zlib header and checksum.
    zlib.reserve(raw.size() + (raw.size() / kMaxStored + 1) * 5 + 6);
    zlib.push_back(0x78); // deflate, 32K window
    zlib.push_back(0x01); // no dictionary, check bits make 0x7801 a multiple of 31
    std::size_t at = 0;
    // Encodable ensures at least one row, so raw is not empty. 70000 bytes become a block of 65535
    // with flag 0 and one of 4465 with flag 1.
    do {
        const std::size_t len = std::min(kMaxStored, raw.size() - at);
        const bool last = at + len == raw.size();
        zlib.push_back(last ? 1 : 0); // BFINAL, BTYPE 00 (stored)
        PutU16Le(zlib, static_cast<std::uint16_t>(len));
        // The format repeats the length with its bits inverted, as a check for the reader.
        PutU16Le(zlib, static_cast<std::uint16_t>(~len & 0xFFFF));
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
            raw.begin() + static_cast<std::ptrdiff_t>(at + len));
        at += len;
    } while (at < raw.size());
    // Taken over the scan lines, not over the block headers between them.
    PutU32Be(zlib, Adler32(raw.data(), raw.size()));

    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    out.assign(std::begin(kSignature), std::end(kSignature));

    std::vector<std::uint8_t> ihdr;
    PutU32Be(ihdr, static_cast<std::uint32_t>(width));
    PutU32Be(ihdr, static_cast<std::uint32_t>(height));
    ihdr.push_back(8); // bit depth
    ihdr.push_back(2); // colour type: RGB
    ihdr.push_back(0); // deflate
    ihdr.push_back(0); // adaptive filtering
    ihdr.push_back(0); // no interlace
    // IHDR has to come first and IEND last.
    PutChunk(out, "IHDR", ihdr);
    PutChunk(out, "IDAT", zlib);
    PutChunk(out, "IEND", {});
    return out;
}

bool WriteBmp24(const std::string& path, const Image& image)
{
    return WriteBytes(path, EncodeBmp24(image));
}

bool WritePng(const std::string& path, const Image& image)
{
    return WriteBytes(path, EncodePng(image));
}

} // namespace writers
