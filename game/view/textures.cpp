/*
 * Keeps the current game's ball textures with their blurred copies, and stores rendered
 * backgrounds as files. LoadTextureCache takes the names and the balls' texture indexes from
 * config.ini or table.dat; both ways, like AddTexture, go through AddName, which loads, blurs and
 * appends a texture. Balls hold plain slot numbers into g_TextureCache, which CachedTexture checks
 * and resolves. View images are packed 5-6-5 pixels on disk and are converted on the way in and
 * out when the table buffer is 5-5-5.
 */
#include "game/view/textures.h"

#include "game/core/balls.h"
#include "game/core/catalogue.h"
#include "game/core/errorbox.h"
#include "game/core/match.h"
#include "game/core/prefs.h"
#include "game/core/textids.h"
#include "game/core/util.h"
#include "game/view/tableobjects.h"
#include "rigkit/bfile.h"
#include "rigkit/rkstring.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

TextureCache g_TextureCache;

namespace {

constexpr const char* kTextureSection = "TextureCache";
// A config.ini may claim any count; names past the cache's room can only
// repeat earlier ones, so a list is read no further than this.
constexpr std::int32_t kMaxListedTextures = 256;
constexpr int kBlurReach = 3; // the 7 x 7 box
constexpr std::uint32_t kViewImageBytes = 2 * kViewImagePixels;
constexpr int kBytesPerTexel = 3;

// The blur's work grids: red, green, blue per cell, y from the picture's top.
std::int32_t s_grid[kBallTextureSide][kBallTextureSide][3];
// Kept apart from s_grid because each sum must read unblurred neighbours. Both grids are shared by
// all calls, so only one blur may run at a time.
std::int32_t s_blurred[kBallTextureSide][kBallTextureSide][3];

// The game data path of name: the program's folder, "data", the game's data
// folder when there is a game and it has one, then name.
bool GameDataPath(char* out, std::size_t size, const GameConfig* game, const char* name)
{
    return BuildDataPath(out, size, game ? game->GetDataFolder() : nullptr, name);
}

// The common step of the list and of AddTexture.
int AddName(const char* listed)
{
    if (!listed || std::strlen(listed) >= kTextureNameSize)
        return -1;
    // The name may sit in a buffer that the loading reuses.
    char name[kTextureNameSize];
    std::snprintf(name, sizeof name, "%s", listed);
    TextureCache& cache = g_TextureCache;
    // Searched before the room check, so a cached name is found even in a full cache. A repeated
    // name takes no new slot: the list "a", "b", "A" fills two slots, and the third call returns
    // 0.
    for (std::int32_t i = 0; i < cache.count; ++i) {
        if (RKStrICmp(cache.names[i], name) == 0)
            return i;
    }
    if (cache.count >= kTextureCacheSize)
        return -1;
    const std::int32_t slot = cache.count;
    // Built outside the cache and moved in only when both pictures exist, so a failure leaves
    // names, entries and count as they were.
    TextureCacheEntry entry;
    entry.texture.reset(new (std::nothrow) BallTexture);
    FatalErrorBoxText(!entry.texture, LookupText(kTextOutOfMemory));
    if (!entry.texture)
        return -1;
    LoadTexture(name, *entry.texture);
    entry.blurred = MakeBlurredTexture(*entry.texture);
    // The shaders address every cached texture as 64 x 64 at 24 bits.
    FatalErrorBoxText(!entry.blurred, LookupText(kTextOutOfMemory));
    if (!entry.blurred)
        return -1;
    std::snprintf(cache.names[slot], kTextureNameSize, "%s", name);
    cache.entries[slot] = std::move(entry);
    cache.count = slot + 1;
    return slot;
}

void ReadListFromConfig(const GameConfig& game, const char* config)
{
    ClearTextureCache();
    const std::int32_t listed = std::min(game.textureCount, kMaxListedTextures);
    char key[24];
    for (std::int32_t i = 0; i < listed; ++i) {
        std::snprintf(key, sizeof key, "cache%d", i);
        AddName(ReadPrefString(key, "", kTextureSection, config));
    }
    const int balls = std::clamp(game.NumBalls, 0, kBallCount);
    for (int i = 0; i < balls; ++i) {
        std::snprintf(key, sizeof key, "index%d", i);
        // A missing key leaves -1, for which CachedTexture returns null.
        g_Balls[i].m_texture = ReadPrefInt(key, -1, kTextureSection, config);
    }
}

// One zero-terminated name, read no further than the cache's name room;
// false at the end of the file. A longer name is passed over whole and
// comes back empty-handed (too long to cache).
bool ReadListedName(RKFile& file, char (&name)[kTextureNameSize], bool& fits)
{
    const std::uint32_t got = file.ReadString(name, kTextureNameSize);
    if (got == 0)
        return false;
    // The last byte read is the zero only if the whole name found room. A name cut off by the end
    // of the file also counts as not fitting.
    fits = name[got - 1] == '\0';
    if (fits)
        return true;
    // The rest is read up to its zero, or the next call would take the tail of this name for a new
    // one.
    char rest[64];
    for (;;) {
        const std::uint32_t more = file.ReadString(rest, sizeof rest);
        if (more == 0 || rest[more - 1] == '\0')
            return true;
    }
}

void ReadListFromTableDat(const GameConfig& game)
{
    RKFile file;
    if (!file.Open("table.dat", "rb")) {
        FatalErrorBoxText(1, LookupText(kTextFileMissing));
        return;
    }
    const int position = game.tablePosition;
    // The position is checked before the cache is cleared, so a bad one leaves the loaded textures
    // alone.
    if (position < 0 || position > file.Size() || file.Seek(position, plat::kSeekSet) != position) {
        FatalErrorBoxText(1, LookupText(kTextFileMissing));
        return;
    }
    ClearTextureCache();
    // Names that do not fit are still read and counted, because the balls' indexes follow directly
    // after the last name.
    for (std::int32_t i = 0; i < game.textureCount; ++i) {
        char name[kTextureNameSize] = {};
        bool fits = false;
        if (!ReadListedName(file, name, fits))
            break;
        if (fits)
            AddName(name);
    }
    const int balls = std::clamp(game.NumBalls, 0, kBallCount);
    for (int i = 0; i < balls; ++i) {
        // Four bytes, lowest first: 5, 0, 0, 0 is index 5, and four bytes of 0xFF are -1. The top
        // byte is widened to unsigned before its shift because it reaches the sign bit. A short
        // read also gives -1.
        std::uint8_t b[4];
        g_Balls[i].m_texture = file.Read(b, 4) == 4 ? static_cast<std::int32_t>(
                                   b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24)
                                                    : -1;
    }
    file.Close();
}

// The table buffer's pixels are 5-5-5 in memory and on a surface with the
// 5-5-5 red mask; the files always hold 5-6-5.
bool TableBufferIs555()
{
    if (g_TableBuffer.m_kind == kViewMemory)
        return true;
    return g_TableBuffer.m_kind == kViewSurface && g_TableBuffer.m_surface
        && g_TableBuffer.m_surface->m_pixelFormat.redMask == kRedMask555;
}

} // namespace

std::unique_ptr<BallTexture> MakeBlurredTexture(const BallTexture& source)
{
    const std::uint8_t* in = TexturePixels(source, kBallTextureSide, kBallTextureSide, kBallTextureBits);
    if (!in)
        return nullptr;
    std::unique_ptr<BallTexture> copy(new (std::nothrow) BallTexture);
    if (!copy)
        return nullptr;
    copy->m_pixelOffset = source.m_pixelOffset;
    copy->m_width = source.m_width;
    copy->m_height = source.m_height;
    copy->m_bitCount = source.m_bitCount;
    copy->m_bytesPerPixel = source.m_bytesPerPixel;
    try {
        // Room for the same offset plus 64 x 64 x 3 = 12288 bytes of pixels. The bytes before the
        // offset stay zero; only the fields copied above describe the picture.
        copy->m_data.assign(source.m_pixelOffset + kBallTextureSide * kBallTextureSide * kBytesPerTexel, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    constexpr int kSide = static_cast<int>(kBallTextureSide);
    // Stored rows run from the bottom of the picture.
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // The top row, y 0, is stored row 63 and starts 63 x 64 x 3 = 12096 bytes in. Texels
            // are stored blue, green, red, while the grid holds red first.
            const std::uint8_t* p = in + ((kSide - 1 - y) * kSide + x) * kBytesPerTexel;
            s_grid[y][x][0] = p[2];
            s_grid[y][x][1] = p[1];
            s_grid[y][x][2] = p[0];
        }
    }
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            std::int32_t sum[3] = {};
            std::int32_t cells = 0;
            // The box is cut off at the picture's border and the sum divided by the cells really
            // visited: 49 inside, 28 beside an edge, 16 in a corner. Dividing by 49 throughout
            // would darken the rim.
            for (int v = std::max(y - kBlurReach, 0); v <= std::min(y + kBlurReach, kSide - 1); ++v) {
                for (int u = std::max(x - kBlurReach, 0); u <= std::min(x + kBlurReach, kSide - 1); ++u) {
                    for (int c = 0; c < 3; ++c)
                        sum[c] += s_grid[v][u][c];
                    ++cells;
                }
            }
            for (int c = 0; c < 3; ++c)
                s_blurred[y][x][c] = sum[c] / cells;
        }
    }
    std::uint8_t* out = copy->m_data.data() + copy->m_pixelOffset;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            std::uint8_t* p = out + ((kSide - 1 - y) * kSide + x) * kBytesPerTexel;
            p[2] = static_cast<std::uint8_t>(s_blurred[y][x][0]);
            p[1] = static_cast<std::uint8_t>(s_blurred[y][x][1]);
            p[0] = static_cast<std::uint8_t>(s_blurred[y][x][2]);
        }
    }
    return copy;
}

void LoadTextureCache(const GameConfig& game)
{
    char config[kGamePathSize];
    // If the path cannot be built or the file is not there, the list comes from table.dat instead.
    if (GameDataPath(config, sizeof config, &game, "config.ini") && RKFileExists(config, true))
        ReadListFromConfig(game, config);
    else
        ReadListFromTableDat(game);
}

int AddTexture(const char* name)
{
    return AddName(name);
}

// Pointers handed out by CachedTexture lead to empty entries afterwards. The balls keep their
// indexes, but with count at 0 each of them resolves to null until textures are added again.
void ClearTextureCache()
{
    for (TextureCacheEntry& entry : g_TextureCache.entries) {
        entry.texture.reset();
        entry.blurred.reset();
    }
    std::memset(g_TextureCache.names, 0, sizeof g_TextureCache.names);
    g_TextureCache.count = 0;
}

const TextureCacheEntry* CachedTexture(std::int32_t index)
{
    // The pointer returned below refers to the cache's own entry, so the caller must not free it.
    if (index < 0 || index >= g_TextureCache.count || !g_TextureCache.entries[index].texture)
        return nullptr;
    return &g_TextureCache.entries[index];
}

void ViewImageName(int preset, char (&out)[kViewImageNameSize])
{
    // Preset 7 gives "qcam07800600.raw" and preset 12 "qcam12800600.raw".
    std::snprintf(
        out, sizeof out, "qcam%d%d%d%d.raw", preset / 10, preset % 10, kViewImageWidth, kViewImageHeight);
}

bool ViewImageExists(int preset)
{
    char name[kViewImageNameSize];
    ViewImageName(preset, name);
    char path[kGamePathSize];
    if (GameDataPath(path, sizeof path, g_CurrentGame, name) && RKFileExists(path, false))
        return true;
    // Games of type 0 may carry their view images in their volumes.
    return g_CurrentGame && g_CurrentGame->GameType == 0 && RKFileExists(name, false);
}

void WriteViewImage(int preset, const std::uint16_t* pixels)
{
    if (!pixels)
        return;
    char name[kViewImageNameSize];
    ViewImageName(preset, name);
    char path[kGamePathSize];
    if (!GameDataPath(path, sizeof path, g_CurrentGame, name))
        return;
    RKBFile file;
    if (!file.Open(path, "wb"))
        return;
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(kViewImageBytes);
    } catch (const std::bad_alloc&) {
        file.Close();
        FatalErrorBox(1, "Failed to allocate temp buffer for raw file");
        return;
    }
    const bool is555 = TableBufferIs555();
    for (std::uint32_t i = 0; i < kViewImagePixels; ++i) {
        // Red and green move up one bit and blue stays: 5-5-5 white, 0x7FFF, is stored as 0xFFDF.
        std::uint16_t p = pixels[i];
        // Green gains a low bit of 0.
        if (is555)
            p = static_cast<std::uint16_t>(((p & 0x7FE0) << 1) | (p & 0x1F));
        // Low byte first, whatever the host's own byte order; ReadViewImage joins the bytes the
        // same way.
        bytes[2 * i] = static_cast<std::uint8_t>(p);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(p >> 8);
    }
    file.WriteCompressed(bytes.data(), kViewImageBytes, kRKPackLZ);
    file.Close();
}

bool ReadViewImage(int preset, std::uint16_t* pixels)
{
    if (!pixels)
        return false;
    char name[kViewImageNameSize];
    ViewImageName(preset, name);
    char path[kGamePathSize];
    RKBFile file;
    // The bare name is tried when the data folder's path cannot be built or opened.
    if ((!GameDataPath(path, sizeof path, g_CurrentGame, name) || !file.Open(path, "rb"))
        && !file.Open(name, "rb"))
        return false;
    // Unpacked into a buffer of its own, so a failed or short read leaves the caller's pixels
    // untouched.
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(kViewImageBytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    void* buffer = bytes.data();
    const std::uint32_t got = file.ReadCompressed(&buffer, kViewImageBytes, false);
    file.Close();
    // Half a picture would leave a background that matches no view.
    if (got != kViewImageBytes)
        return false;
    const bool is555 = TableBufferIs555();
    for (std::uint32_t i = 0; i < kViewImagePixels; ++i) {
        // Undoes the shift made on writing, so a 5-5-5 picture comes back unchanged: 0xFFDF gives
        // 0x7FFF again.
        std::uint16_t p = static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        // Green's low bit is dropped.
        if (is555)
            p = static_cast<std::uint16_t>(((p >> 1) & 0x7FE0) | (p & 0x1F));
        pixels[i] = p;
    }
    return true;
}
