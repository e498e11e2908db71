#pragma once
// The table view's stores of pictures: the texture cache (the current
// game's named 64 x 64 ball textures, each with a box-blurred copy for the
// ball shaders) and the view images (each camera preset's rendered
// background, kept as a file in the game's data folder so that choosing a
// preset reads a file instead of running the renderer).

#include "game/core/balltexture.h"
#include "game/core/tablelimits.h"
#include "platform/display.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct GameConfig;

inline constexpr int kTextureCacheSize = kMaxCachedTextures;
inline constexpr std::size_t kTextureNameSize = kMaxTextureNameLength + 1;
inline constexpr std::uint32_t kBallTextureSide = 64;
inline constexpr std::uint32_t kBallTextureBits = 24;

struct TextureCacheEntry {
    std::unique_ptr<BallTexture> texture;
    std::unique_ptr<BallTexture> blurred;
};

// Entry i belongs to name i; names are compared without regard to case.
struct TextureCache {
    char names[kTextureCacheSize][kTextureNameSize] = {};
    TextureCacheEntry entries[kTextureCacheSize];
    std::int32_t count = 0;
};

extern TextureCache g_TextureCache;

// A new record with the 7 x 7 box-blurred pixels of a 64 x 64 24-bit
// source, at the source's pixel offset; null for any other source.
std::unique_ptr<BallTexture> MakeBlurredTexture(const BallTexture& source);

// Empties the cache, fills it with the game's textures (from its
// config.ini on disk, else its block of table.dat) and sets the texture
// index of its balls.
void LoadTextureCache(const GameConfig& game);
// The entry of name, loaded and appended when not cached yet; -1 for a
// null name, a name over 31 characters or a full cache. A texture that is
// not 64 x 64 at 24 bits ends the program with kTextOutOfMemory.
int AddTexture(const char* name);
// Releases every entry.
void ClearTextureCache();
// The entry a ball's texture index names; null for an index outside the
// cache (-1 among them).
const TextureCacheEntry* CachedTexture(std::int32_t index);

// View images: 600 rows of 800 pixels, top row first, 5-6-5 in the file
// whatever the table buffer's format.
inline constexpr std::int32_t kViewImageWidth = plat::kDisplayWidth;
inline constexpr std::int32_t kViewImageHeight = plat::kDisplayHeight;
inline constexpr std::uint32_t kViewImagePixels = kViewImageWidth * kViewImageHeight;
inline constexpr std::size_t kViewImageNameSize = 32;

// "qcam%d%d%d%d.raw" of (preset / 10, preset mod 10, 800, 600).
void ViewImageName(int preset, char (&out)[kViewImageNameSize]);
bool ViewImageExists(int preset);
// Stores 800 x 600 pixels of the locked table buffer; nothing for a null
// address or a file that cannot be created.
void WriteViewImage(int preset, const std::uint16_t* pixels);
// Fills the locked table buffer from the preset's image; false (the
// pixels untouched) when the image cannot be opened or read whole, and the
// caller renders the background instead.
bool ReadViewImage(int preset, std::uint16_t* pixels);
