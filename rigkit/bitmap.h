#pragma once
// The bitmap record shared by the bitmap tables, the buffers' draws and the
// text controls, and the bitmap tables: the bitmaps of one bitmap block file
// or Windows .bmp, shared by name and read lazily.

#include "rigkit/resource.h"

#include <cstdint>

class RKBFile;
class RKPalette;

struct RKBitmap {
    std::int16_t width = 0; // pixels
    std::int16_t height = 0; // rows
    std::int16_t bytesPerPixel = 0; // 1 or 2
    // Bytes per row: bytes per pixel times width, rounded up to 4.
    std::int16_t stride = 0;
    // Rows top to bottom; null while the pixels are not read.
    std::uint8_t* pixels = nullptr;
    // For 8-bit bitmaps the palette's 5-5-5 table, so they can be drawn into
    // 16-bit buffers; null when the table has no palette.
    const std::uint16_t* remap = nullptr;
};

// Creation flags of a bitmap table.
inline constexpr std::uint32_t kRKBitmapOnDemand = 0x001; // a request reads that bitmap only
inline constexpr std::uint32_t kRKBitmapReadAll = 0x002; // every bitmap read at creation
inline constexpr std::uint32_t kRKBitmapApplyMap = 0x004; // 8-bit pixels through "MAP:"
inline constexpr std::uint32_t kRKBitmapNoPalette = 0x008;
inline constexpr std::uint32_t kRKBitmapIgnoreMap = 0x010;
inline constexpr std::uint32_t kRKBitmapNoOffsets = 0x020; // on-demand offsets from the file
inline constexpr std::uint32_t kRKBitmapKeepRel = 0x040;
inline constexpr std::uint32_t kRKBitmapReadHeader = 0x080; // fails without bitmaps
inline constexpr std::uint32_t kRKBitmapKeepOpen = 0x100; // only with kRKBitmapOnDemand

// Bitmap block file versions the tables read.
inline constexpr std::uint16_t kRKBitmapFileVersion = 1001;
// Where a version-1001 file that begins with "INF:" keeps its offset table.
inline constexpr std::uint32_t kRKBitmapOffsetTableAt = 14;
// No picture of the game comes near this; damaged sizes never allocate more.
inline constexpr std::uint32_t kRKBitmapMaxBytes = 16u << 20;

class RKBitmapTable : public RKResource {
public:
    // The table of that file, shared by name (one more reference when it
    // stands on the resource list already); null when the kept-open file
    // cannot be opened or kRKBitmapReadHeader finds no bitmap.
    static RKBitmapTable* Load(const char* fileName, std::uint32_t flags);
    // Sets the flags word every table RKAnim::Load creates starts with (1:
    // bitmaps read on demand); answers the previous word.
    static std::uint32_t SetAnimFlags(std::uint32_t flags);

    // Bitmap index, its pixels read when absent (they may still be null when
    // reading failed); null out of range. -1 reads every bitmap, -2 the
    // header (and, unless reading on demand, every bitmap); both answer null.
    RKBitmap* Get(std::int32_t index);
    // Frees the pixels of bitmap index, or of every bitmap for -1; the
    // records stay and Get reads them again.
    void Unload(std::int32_t index);
    // One reference less; at the last one the table is destroyed (true).
    virtual bool Delete();
    virtual void Reserved(int) { }

    // The readers behind Get.
    void ReadBlockFile(bool onDemand);
    void ReadBmp();
    bool ReadBitmap(std::int32_t index);

    RKBFile* m_file = nullptr; // kept open with kRKBitmapKeepOpen
    std::int32_t m_count = 0;
    std::int32_t m_bytesPerPixel = 0;
    std::uint32_t m_flags = 0;
    RKBitmap* m_bitmaps = nullptr;
    RKPalette* m_palette = nullptr; // 8-bit tables, unless kRKBitmapNoPalette
    std::uint8_t* m_map = nullptr; // 256 bytes of "MAP:"
    std::uint32_t* m_offsets = nullptr;
    std::uint8_t* m_rel = nullptr; // count x 8 bytes of "REL:"
    std::int32_t m_version = 0;

private:
    friend class RKAnim;
    RKBitmapTable() = default;
    ~RKBitmapTable() override = default;
    void Clear();
    class Source;
    void ReadBlockFile(Source& source, bool onDemand);
    void ReadBmp(Source& source);
    bool ReadBitmap(std::int32_t index, Source& source);
    void ApplyMapAndPalette(RKBitmap& bitmap);
    void ReadRel(RKBFile& file);
    // Reads the pixel record at the file position into bitmap, while the
    // table's pixels stay within budget bytes.
    bool ReadPixels(RKBFile& file, RKBitmap& bitmap, std::uint64_t budget);

    bool m_fromBmp = false;
    // Where the file's offset table begins, for on-demand reads without one.
    std::uint32_t m_offsetTableAt = kRKBitmapOffsetTableAt;
    // The pixel bytes the bitmaps hold now, kept within what the file could
    // unpack to.
    std::uint64_t m_pixelBytes = 0;
    static std::uint32_t s_animFlags;
};

// Reads one pixel record (u16 width, u16 height, a compressed block) at the
// file position into bitmap, whose bytesPerPixel is set. The pixels are
// allocated only as far as the block can fill them, never more than room
// bytes, and never written past their size; rows stored without padding are
// spread to the stride. False, with the record zeroed and no pixels, when
// the sizes are refused or exceed room, memory runs out, or the block does
// not unpack to the bitmap's rows.
bool RKReadBitmapPixels(RKBFile& file, RKBitmap& bitmap, bool oldForm, std::uint64_t room);
// Each pixel byte of an 8-bit bitmap's area through table; nothing when
// either is null.
void RKRemapBitmap(RKBitmap* bitmap, const std::uint8_t* table);
// Exchanges row i with row rows-1-i, the first rowBytes bytes of rows lying
// stride bytes apart.
void RKFlipRows(std::uint8_t* pixels, int rowBytes, int rows, int stride);
