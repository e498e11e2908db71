#include "game/core/balltexture.h"

#include "game/core/catalogue.h"
#include "game/core/errorbox.h"
#include "game/core/match.h"
#include "game/core/textids.h"
#include "game/core/util.h"
#include "rigkit/bfile.h"
#include "rigkit/byteorder.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace {

// Larger than any picture of the game (a 1024 x 1024 table picture is 3
// MiB); a header asking for more is taken as damaged.
constexpr std::uint64_t kMaxPictureBytes = 64u << 20;
constexpr std::uint32_t kMaxPictureSide = 1u << 16;
// Header fields of a bitmap: pixel offset, width, height, bit count.
constexpr std::size_t kBmpPixelOffsetAt = 10;
constexpr std::size_t kBmpWidthAt = 18;
constexpr std::size_t kBmpHeightAt = 22;
constexpr std::size_t kBmpBitCountAt = 28;
constexpr std::size_t kBmpFieldsEnd = 30;
constexpr std::uint32_t kCmpHeaderFields = 5;
constexpr std::size_t kCmpExtensionLength = 4;

bool UsableDepth(std::uint32_t bitCount)
{
    return bitCount >= 8 && bitCount <= 32 && bitCount % 8 == 0;
}

// Header bytes and pixel array of the given fields, or 0 when they are
// beyond any picture.
std::uint64_t PictureBytes(
    std::uint32_t pixelOffset, std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerPixel)
{
    if (width > kMaxPictureSide || height > kMaxPictureSide)
        return 0;
    const std::uint64_t total = static_cast<std::uint64_t>(pixelOffset)
        + static_cast<std::uint64_t>(width) * height * bytesPerPixel;
    return total <= kMaxPictureBytes ? total : 0;
}

void EndOn(PictureRead result)
{
    if (result == PictureRead::NoMemory)
        FatalErrorBoxText(1, LookupText(kTextOutOfMemory));
    else if (result == PictureRead::Damaged)
        FatalErrorBoxText(1, LookupText(kTextFileMissing));
}

} // namespace

const std::uint8_t* TexturePixels(
    const BallTexture& texture, std::uint32_t width, std::uint32_t height, std::uint32_t bitCount)
{
    if (texture.m_width != width || texture.m_height != height || texture.m_bitCount != bitCount)
        return nullptr;
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height * (bitCount / 8);
    if (texture.m_pixelOffset > texture.m_data.size()
        || texture.m_data.size() - texture.m_pixelOffset < pixels)
        return nullptr;
    return texture.m_data.data() + texture.m_pixelOffset;
}

std::uint8_t* TexturePixels(
    BallTexture& texture, std::uint32_t width, std::uint32_t height, std::uint32_t bitCount)
{
    const BallTexture& view = texture;
    return const_cast<std::uint8_t*>(TexturePixels(view, width, height, bitCount));
}

PictureRead DecodeBmpTexture(std::vector<std::uint8_t> file, BallTexture& out)
{
    if (file.size() < kBmpFieldsEnd || file.size() > kMaxPictureBytes)
        return PictureRead::Damaged;
    BallTexture t;
    t.m_pixelOffset = RKLoadU32(file.data() + kBmpPixelOffsetAt);
    t.m_width = RKLoadU32(file.data() + kBmpWidthAt);
    t.m_height = RKLoadU32(file.data() + kBmpHeightAt);
    t.m_bitCount = static_cast<std::uint32_t>(file[kBmpBitCountAt] | file[kBmpBitCountAt + 1] << 8);
    t.m_bytesPerPixel = t.m_bitCount >> 3;
    // The game addresses every pixel the header promises: it must be there.
    const std::uint64_t needed = PictureBytes(t.m_pixelOffset, t.m_width, t.m_height, t.m_bytesPerPixel);
    if (!UsableDepth(t.m_bitCount) || needed == 0 || needed > file.size())
        return PictureRead::Damaged;
    t.m_data = std::move(file);
    out = std::move(t);
    return PictureRead::Ok;
}

PictureRead ReadCmpTexture(RKBFile& file, BallTexture& out)
{
    std::uint8_t header[4 * kCmpHeaderFields];
    if (file.Read(header, sizeof header) != sizeof header)
        return PictureRead::Damaged;
    std::uint32_t fields[kCmpHeaderFields];
    for (std::uint32_t i = 0; i < kCmpHeaderFields; ++i) {
        fields[i] = RKLoadU32(header + 4 * i);
        // The fields are int32: a negative one is no size.
        if (fields[i] > 0x7FFFFFFFu)
            return PictureRead::Damaged;
    }
    BallTexture t;
    t.m_pixelOffset = fields[0];
    t.m_width = fields[1];
    t.m_height = fields[2];
    t.m_bitCount = fields[3];
    t.m_bytesPerPixel = fields[4];
    if (!UsableDepth(t.m_bitCount) || t.m_bytesPerPixel != t.m_bitCount / 8)
        return PictureRead::Damaged;
    const std::uint64_t size = PictureBytes(t.m_pixelOffset, t.m_width, t.m_height, t.m_bytesPerPixel);
    if (size == 0)
        return PictureRead::Damaged;
    try {
        t.m_data.assign(static_cast<std::size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        return PictureRead::NoMemory;
    }
    void* buffer = t.m_data.data();
    // Only the new form carries the unpacked length; what the block does
    // not deliver stays zero.
    if (file.ReadCompressed(&buffer, static_cast<std::uint32_t>(size), false) == 0)
        return PictureRead::Damaged;
    out = std::move(t);
    return PictureRead::Ok;
}

bool LoadCmpTexture(const char* path, BallTexture& out)
{
    const std::size_t length = path ? std::strlen(path) : 0;
    if (length <= kCmpExtensionLength)
        return false;
    const std::string cmp = std::string(path, length - kCmpExtensionLength) + ".cmp";
    RKBFile file;
    if (!file.Open(cmp.c_str(), "rb")) {
        FatalErrorBoxText(1, LookupText(kTextFileMissing));
        return true;
    }
    const PictureRead result = ReadCmpTexture(file, out);
    file.Close();
    EndOn(result);
    return true;
}

void LoadTexture(const char* name, BallTexture& out)
{
    char path[kGamePathSize] = {};
    if (g_CurrentGame) {
        BuildDataPath(path, sizeof path, g_CurrentGame->GetDataFolder(), name);
    } else if (name) {
        std::snprintf(path, sizeof path, "%s", name);
    }
    RKFile file;
    // The volumes hash every component of a path and take none longer than
    // 23 characters, which a program folder on this host may have: the
    // members are also looked for by the name alone.
    const bool opened
        = (path[0] != '\0' && file.Open(path, "rb")) || (g_CurrentGame && name && file.Open(name, "rb"));
    if (!opened) {
        if (!LoadCmpTexture(path, out))
            WarnFileMissing();
        return;
    }
    const int size = file.Size();
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxPictureBytes) {
        EndOn(PictureRead::Damaged);
        return;
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes.assign(static_cast<std::size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        EndOn(PictureRead::NoMemory);
        return;
    }
    const std::uint32_t read = file.Read(bytes.data(), static_cast<std::uint32_t>(size));
    file.Close();
    EndOn(read != static_cast<std::uint32_t>(size) ? PictureRead::Damaged
                                                   : DecodeBmpTexture(std::move(bytes), out));
}
