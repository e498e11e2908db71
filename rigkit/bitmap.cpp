/*
 * Loads tables of 8- or 16-bit pictures from block files or a .bmp into RKBitmap records whose
 * pixels can be dropped and read again. Get is the centre: while the table has no records it tries
 * ReadBlockFile, then ReadBmp, and afterwards fills single records through ReadBitmap. A Source
 * gives the reads of one request one open file. m_pixelBytes follows the pixel memory held and is
 * weighed against a budget drawn from the file's length, so pixels and that count must change
 * together. Tables are shared by name: Load adds a reference, and Delete frees the table once
 * Remove agrees.
 */
#include "rigkit/bitmap.h"

#include "rigkit/bfile.h"
#include "rigkit/byteorder.h"
#include "rigkit/lasterror.h"
#include "rigkit/memory.h"
#include "rigkit/palette.h"
#include "rigkit/path.h"
#include "rigkit/rkstring.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

std::uint32_t RKBitmapTable::s_animFlags = 0;

namespace {

// Rounds a row up to a multiple of four bytes: 5 pixels of one byte take 8, and 3 pixels of two
// bytes also take 8.
std::int32_t StrideOf(std::int32_t bytesPerPixel, std::int32_t width)
{
    return (bytesPerPixel * width + 3) & ~3;
}

// Sizes the record's 16-bit fields hold and memory allows.
bool SizesFit(std::int32_t bytesPerPixel, std::int64_t width, std::int64_t height)
{
    // Tested before the stride is worked out, which keeps that 32-bit product small. The stride
    // has its own limit: 32767 pixels of two bytes would need 65536, so two-byte rows end at 16382
    // pixels.
    if (width < 0 || height < 0 || width > 0x7FFF || height > 0x7FFF)
        return false;
    const std::int32_t stride = StrideOf(bytesPerPixel, static_cast<std::int32_t>(width));
    return stride <= 0x7FFF && static_cast<std::int64_t>(stride) * height <= kRKBitmapMaxBytes;
}

// A record without pixels counts as 0 even when its sizes are known, which is the state after
// Unload.
std::uint32_t PixelBytes(const RKBitmap& b)
{
    return b.pixels ? static_cast<std::uint32_t>(b.stride) * static_cast<std::uint32_t>(b.height) : 0;
}

// The most pixel bytes one table may hold of a file this long: what all of
// it could unpack to, times four for rows stored without padding (a one-byte
// row takes a four-byte stride). Valid files stay well inside.
std::uint64_t PixelBudget(RKFile& file)
{
    const int size = file.Size();
    return size > 0 ? 4 * RKMostUnpacked(kRKPackLZ, static_cast<std::uint32_t>(size)) : 0;
}

} // namespace

bool RKReadBitmapPixels(RKBFile& file, RKBitmap& bitmap, bool oldForm, std::uint64_t room)
{
    RKFieldReader in{file};
    const std::int32_t width = in.U16();
    const std::int32_t height = in.U16();
    const std::int16_t bytesPerPixel = bitmap.bytesPerPixel;
    // The old pixels go before anything is checked, so a failed read leaves the record without a
    // picture; ReadPixels relies on this for its count.
    RKFree(bitmap.pixels);
    bitmap.pixels = nullptr;
    // Sizes and remap are wiped with the pixels, but bytesPerPixel stays, because the next try
    // takes the pixel size from the record and not from the block.
    const auto refuse = [&] {
        bitmap = RKBitmap{};
        bitmap.bytesPerPixel = bytesPerPixel;
        return false;
    };
    if (!in.ok || (bytesPerPixel != 1 && bytesPerPixel != 2) || !SizesFit(bytesPerPixel, width, height))
        return refuse();
    const std::int32_t stride = StrideOf(bytesPerPixel, width);
    // Both factors are at most 0x7FFF here, so the product fits 32 bits.
    const auto size = static_cast<std::uint32_t>(stride * height);
    if (size > room)
        return refuse();
    bitmap.width = static_cast<std::int16_t>(width);
    bitmap.height = static_cast<std::int16_t>(height);
    bitmap.stride = static_cast<std::int16_t>(stride);
    if (size == 0) {
        // An empty bitmap still has its block to pass over.
        std::uint8_t spare[4];
        void* out = spare;
        // Bytes in the block would contradict the zero size. With none delivered the picture
        // counts as read, though pixels stays null.
        return file.ReadCompressed(&out, sizeof spare, oldForm) == 0;
    }
    // The block's own buffer is no larger than its packed bytes can unpack
    // to, so a size the file cannot back costs little before it is refused.
    void* block = nullptr;
    const std::uint32_t unpacked = file.ReadCompressed(&block, size, oldForm);
    // A full-size block already has padded rows, so its buffer becomes the record's pixels without
    // a copy.
    if (unpacked == size) {
        bitmap.pixels = static_cast<std::uint8_t*>(block);
        return true;
    }
    const auto rowBytes = static_cast<std::uint32_t>(bytesPerPixel * width);
    // A picture 5 wide and 3 high at one byte has stride 8 and size 24, while unpadded rows make
    // 15 bytes. From 15 up to 23 bytes are taken as unpadded; fewer are refused. When the stride
    // equals the row length, there is no second reading of a short block.
    if (static_cast<std::uint32_t>(stride) == rowBytes
        || unpacked < rowBytes * static_cast<std::uint32_t>(height)) {
        // Neither padded nor unpadded rows: what came is no picture.
        RKFree(block);
        return refuse();
    }
    // Rows stored without padding, spread to the stride.
    auto* pixels = static_cast<std::uint8_t*>(RKAlloc(size, kRKAllocZeroFill));
    if (pixels) {
        // The padding at each row's end keeps the zeros of the allocation.
        for (std::int32_t row = 0; row < height; ++row)
            std::memcpy(pixels + static_cast<std::size_t>(row) * stride,
                static_cast<const std::uint8_t*>(block) + static_cast<std::size_t>(row) * rowBytes, rowBytes);
    }
    RKFree(block);
    if (!pixels)
        return refuse();
    bitmap.pixels = pixels;
    return true;
}

// Works in place, so a second call would map the mapped values again. Any byte value can occur as
// an index, so table needs 256 entries. Padding bytes are left alone.
void RKRemapBitmap(RKBitmap* bitmap, const std::uint8_t* table)
{
    if (!bitmap || !table || !bitmap->pixels || bitmap->bytesPerPixel != 1)
        return;
    for (int y = 0; y < bitmap->height; ++y) {
        std::uint8_t* row = bitmap->pixels + static_cast<std::size_t>(y) * bitmap->stride;
        for (int x = 0; x < bitmap->width; ++x)
            row[x] = table[row[x]];
    }
}

void RKFlipRows(std::uint8_t* pixels, int rowBytes, int rows, int stride)
{
    if (!pixels || rows < 2 || rowBytes <= 0)
        return;
    // Swaps from the outside in: of 5 rows, 0 trades with 4 and 1 with 3, and row 2 stays. Only
    // rowBytes of each row move, not the padding.
    for (int i = 0; i < rows / 2; ++i) {
        std::uint8_t* a = pixels + static_cast<std::size_t>(i) * stride;
        std::uint8_t* b = pixels + static_cast<std::size_t>(rows - 1 - i) * stride;
        std::swap_ranges(a, a + rowBytes, b);
    }
}

// The file the reads of one request share: the table's own open file, or its
// name opened at the first read that needs it, and then for all of them.
class RKBitmapTable::Source {
public:
    // path: the table's, or null to take it from the table at the opening.
    Source(RKBitmapTable& table, const char* path)
        : m_table(table)
    {
        if (path)
            RKStrCopyBounded(m_path, sizeof m_path, path);
    }

    // Null when the file cannot be opened (tried once).
    RKBFile* File()
    {
        // A file the table keeps open comes first, and its position is whatever the last read
        // left.
        if (m_table.m_file)
            return m_table.m_file;
        // Set before opening, so that a missing file is not tried again by the .bmp attempt or by
        // every bitmap of a whole-table read.
        if (!m_tried) {
            m_tried = true;
            const char* path = m_path[0] ? m_path : m_table.GetPath();
            m_open = path && m_own.Open(path, "rb");
        }
        return m_open ? &m_own : nullptr;
    }

private:
    RKBitmapTable& m_table;
    char m_path[kRKFullPathMax + 1] = {};
    // Closes when the Source goes, so a pointer from File must not outlive the request.
    RKBFile m_own;
    bool m_tried = false;
    bool m_open = false;
};

RKBitmapTable* RKBitmapTable::Load(const char* fileName, std::uint32_t flags)
{
    // A table already loaded keeps the flags of its first load; the ones passed now are not looked
    // at. The cast gives null for a resource of another kind.
    if (auto* loaded = dynamic_cast<RKBitmapTable*>(RKResource::Find(fileName))) {
        loaded->AdjustRefs(1);
        return loaded;
    }
    auto* table = new RKBitmapTable;
    if (!table->Register(fileName)) {
        // Not registered, so it is deleted directly; the later failures go through Delete, which
        // takes it off the register first.
        delete table;
        return nullptr;
    }
    table->m_flags = flags;
    // The file stays open only when bitmaps are also read on demand.
    if ((flags & kRKBitmapKeepOpen) && (flags & kRKBitmapOnDemand)) {
        table->m_file = new RKBFile;
        if (!table->m_file->Open(fileName, "rb")) {
            table->Delete();
            return nullptr;
        }
    }
    if (flags & kRKBitmapReadHeader) {
        // Index -2 fills the records without asking for a picture; without the on-demand flag the
        // pixels of a block file are read along with them.
        table->Get(-2);
        if (table->m_count == 0) {
            table->Delete();
            return nullptr;
        }
    }
    // The outcome is not examined: a table with some unreadable bitmaps is still returned.
    if (flags & kRKBitmapReadAll)
        table->Get(-1);
    return table;
}

// Hands back the previous word, so a caller can set it for a while and restore it.
std::uint32_t RKBitmapTable::SetAnimFlags(std::uint32_t flags)
{
    return std::exchange(s_animFlags, flags);
}

// Index -1 reads every bitmap and -2 only makes sure of the records; both answer null even when
// they succeed. A bitmap already in memory is answered first, without touching the file or the
// last error.
RKBitmap* RKBitmapTable::Get(std::int32_t index)
{
    if (index >= 0 && index < m_count && m_bitmaps[index].pixels)
        return &m_bitmaps[index];
    if (index < -2) {
        g_RKLastError = RKERR_BITMAP_INDEX;
        return nullptr;
    }
    const char* path = GetPath();
    if (!path) {
        g_RKLastError = RKERR_NO_FILE_NAME;
        return nullptr;
    }
    Source source(*this, path);
    if (m_count == 0) {
        g_RKLastError = RKERR_NONE;
        // For -1 on-demand reading is switched off, since all pixels are wanted and can be read in
        // one pass.
        ReadBlockFile(source, (m_flags & kRKBitmapOnDemand) && index != -1);
        // A file that is no block file leaves the count at 0 and an error set; a successful .bmp
        // read clears that error again.
        if (m_count == 0)
            ReadBmp(source);
        if (m_count == 0)
            return nullptr;
    }
    if (index == -1) {
        for (std::int32_t i = 0; i < m_count; ++i)
            ReadBitmap(i, source);
        return nullptr;
    }
    if (index == -2)
        return nullptr;
    // The upper bound can be tested only now, because the count may have come from the read just
    // above.
    if (index >= m_count) {
        g_RKLastError = RKERR_BITMAP_INDEX;
        return nullptr;
    }
    ReadBitmap(index, source);
    // The record is returned even when its pixels could not be read, so callers must test pixels.
    return &m_bitmaps[index];
}

// Only pixels go; records, sizes and offsets stay, so Get can read the bitmap again. On an empty
// table -1 gives the range 0 to -1 and the loop does not run.
void RKBitmapTable::Unload(std::int32_t index)
{
    const std::int32_t first = index == -1 ? 0 : index;
    const std::int32_t last = index == -1 ? m_count - 1 : index;
    if (first < 0 || last >= m_count)
        return;
    for (std::int32_t i = first; i <= last; ++i) {
        // Must come before pixels is cleared, as PixelBytes answers 0 without them.
        m_pixelBytes -= PixelBytes(m_bitmaps[i]);
        RKFree(m_bitmaps[i].pixels);
        m_bitmaps[i].pixels = nullptr;
    }
}

bool RKBitmapTable::Delete()
{
    if (!Remove())
        return false;
    Clear();
    delete m_file;
    // The table must come from new and must not be touched after the answer true.
    delete this;
    return true;
}

// Returns the table to the unread state, where a count of 0 makes the next Get read the file.
// Name, flags and a kept-open file stay.
void RKBitmapTable::Clear()
{
    for (std::int32_t i = 0; i < m_count; ++i)
        RKFree(m_bitmaps[i].pixels);
    delete[] m_bitmaps;
    delete m_palette;
    RKFree(m_map);
    RKFree(m_offsets);
    RKFree(m_rel);
    m_bitmaps = nullptr;
    m_palette = nullptr;
    m_map = nullptr;
    m_offsets = nullptr;
    m_rel = nullptr;
    m_count = 0;
    m_pixelBytes = 0;
}

// Run after each successful read, because fresh pixels are unmapped and an earlier refusal may
// have wiped remap. remap points into m_palette, so the palette must live as long as the records
// use it.
void RKBitmapTable::ApplyMapAndPalette(RKBitmap& bitmap)
{
    if ((m_flags & kRKBitmapApplyMap) && m_map)
        RKRemapBitmap(&bitmap, m_map);
    if (m_palette)
        bitmap.remap = m_palette->m_colourTable;
}

bool RKBitmapTable::ReadPixels(RKBFile& file, RKBitmap& bitmap, std::uint64_t budget)
{
    // Taken off first, since the read below frees the old pixels even when it fails; the new bytes
    // are added only on success.
    m_pixelBytes -= PixelBytes(bitmap);
    // Held at 0 when the budget is used up, where the unsigned difference would wrap to a huge
    // allowance.
    const std::uint64_t room = budget > m_pixelBytes ? budget - m_pixelBytes : 0;
    if (!RKReadBitmapPixels(file, bitmap, m_version < kRKBitmapFileVersion, room))
        return false;
    m_pixelBytes += PixelBytes(bitmap);
    ApplyMapAndPalette(bitmap);
    return true;
}

void RKBitmapTable::ReadBlockFile(bool onDemand)
{
    Source source(*this, nullptr);
    ReadBlockFile(source, onDemand);
}

void RKBitmapTable::ReadBlockFile(Source& source, bool onDemand)
{
    // What an earlier read of a file without bitmaps left.
    Clear();
    RKBFile* file = source.File();
    if (!file)
        return;
    // Without an "INF:" block the header is looked for at the front of "BMP:".
    if (!file->FindBlock("INF:", 1) && !file->FindBlock("BMP:", 1)) {
        g_RKLastError = RKERR_FILE;
        return;
    }
    const std::uint32_t headerBytes = file->BlockLength();
    RKFieldReader in{*file};
    const std::uint16_t version = in.U16();
    const std::uint16_t count = in.U16();
    std::int32_t bytesPerPixel = 1;
    // The header block holds an offset for every bitmap, in version 1001
    // its size as well; a count it cannot hold is damage.
    std::uint32_t fields = 4 + 4u * count;
    // Ten bitmaps need 6 + 80 = 86 header bytes in this version and 4 + 40 = 44 in an older one.
    if (version == kRKBitmapFileVersion) {
        const std::uint16_t bits = in.U16();
        bytesPerPixel = bits / 8;
        fields = 6 + 8u * count;
    }
    if (!in.ok || version > kRKBitmapFileVersion || (bytesPerPixel != 1 && bytesPerPixel != 2)
        || fields > headerBytes) {
        g_RKLastError = RKERR_FILE;
        return;
    }
    m_version = version;
    // 14 in a version-1001 file that begins with "INF:"; kept for files
    // laid out otherwise, whose offsets lie elsewhere.
    m_offsetTableAt = static_cast<std::uint32_t>(std::max(file->Tell(), 0));
    m_bitmaps = new RKBitmap[count]{};
    m_count = count;
    m_bytesPerPixel = bytesPerPixel;
    if (bytesPerPixel == 1 && !(m_flags & kRKBitmapNoPalette))
        m_palette = new RKPalette;
    for (RKBitmap& b : std::span(m_bitmaps, count)) {
        b.bytesPerPixel = static_cast<std::int16_t>(bytesPerPixel);
        if (m_palette)
            b.remap = m_palette->m_colourTable;
    }
    if (!(m_flags & kRKBitmapNoOffsets) && count)
        m_offsets = static_cast<std::uint32_t*>(RKAlloc(count * 4u, kRKAllocZeroFill));
    // Every offset is read even when none is kept, because the sizes or, in old files, the pixels
    // follow directly.
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t offset = in.U32();
        if (m_offsets)
            m_offsets[i] = offset;
    }
    const bool oldForm = version < kRKBitmapFileVersion;
    if (!oldForm) {
        for (RKBitmap& b : std::span(m_bitmaps, count)) {
            const std::int32_t width = in.U16();
            const std::int32_t height = in.U16();
            // Sizes that do not fit leave the record at 0. These are only early knowledge: the
            // pixel block carries its own sizes, which replace them.
            if (SizesFit(bytesPerPixel, width, height)) {
                b.width = static_cast<std::int16_t>(width);
                b.height = static_cast<std::int16_t>(height);
                b.stride = static_cast<std::int16_t>(StrideOf(bytesPerPixel, width));
            }
        }
        // The searches from here on move the file, so offsets and sizes had to be read before.
        if (m_palette && file->FindBlock("PAL:", 1)) {
            std::uint8_t rgbf[256 * 4] = {};
            file->Read(rgbf, sizeof rgbf);
            std::uint32_t entries[256] = {};
            for (int i = 0; i < 256; ++i)
                entries[i] = RKLoadU32(rgbf + 4 * i);
            m_palette->InitFromEntries(entries, 0, 256);
        }
        if (!(m_flags & kRKBitmapIgnoreMap) && file->FindBlock("MAP:", 1)) {
            m_map = static_cast<std::uint8_t*>(RKAlloc(256, kRKAllocZeroFill));
            if (m_map)
                file->Read(m_map, 256);
        }
    }
    // Here "REL:" can come before the pixels, since the search for "BMP:" below finds its place
    // again. An old file already stands at its pixels and would lose them.
    if (!oldForm)
        ReadRel(*file);
    if (onDemand) {
        g_RKLastError = RKERR_NONE;
    } else if (!oldForm && !file->FindBlock("BMP:", 1)) {
        g_RKLastError = RKERR_FILE;
        return;
    } else {
        const std::uint64_t budget = PixelBudget(*file);
        bool all = true;
        // The read stands left of the && so that it runs for every bitmap, even after one has
        // failed.
        for (RKBitmap& b : std::span(m_bitmaps, count))
            all = ReadPixels(*file, b, budget) && all;
        if (all)
            g_RKLastError = RKERR_NONE;
    }
    // Old files keep their pixels in the header's block, "REL:" after it.
    if (oldForm)
        ReadRel(*file);
}

void RKBitmapTable::ReadRel(RKBFile& file)
{
    // Read once per table, 8 bytes for each bitmap; a block that ends early leaves zeros.
    if (!(m_flags & kRKBitmapKeepRel) || m_count == 0 || m_rel || !file.FindBlock("REL:", 1))
        return;
    const auto size = static_cast<std::uint32_t>(m_count) * 8u;
    m_rel = static_cast<std::uint8_t*>(RKAlloc(size, kRKAllocZeroFill));
    if (m_rel)
        file.Read(m_rel, size);
}

bool RKBitmapTable::ReadBitmap(std::int32_t index)
{
    Source source(*this, nullptr);
    return ReadBitmap(index, source);
}

bool RKBitmapTable::ReadBitmap(std::int32_t index, Source& source)
{
    if (index < 0 || index >= m_count) {
        g_RKLastError = RKERR_BITMAP_INDEX;
        return false;
    }
    RKBitmap& bitmap = m_bitmaps[index];
    // Already in memory: true, with no file opened.
    if (bitmap.pixels)
        return true;
    if (m_fromBmp) {
        // A .bmp holds one picture: read it whole again into its record.
        ReadBmp(source);
        // The reference still holds, because a repeated .bmp read refills the same record instead
        // of making a new array.
        return bitmap.pixels != nullptr;
    }
    RKBFile* file = source.File();
    if (!file)
        return false;
    std::uint32_t position = 0;
    if (m_offsets) {
        position = m_offsets[index];
    } else {
        std::uint8_t at[4] = {};
        // Without offsets in memory the entry is fetched from the file: for index 3 and a table at
        // 14 it lies at 14 + 12 = 26.
        if (file->Seek(static_cast<int>(m_offsetTableAt + 4 * index), 0) < 0 || file->Read(at, 4) != 4)
            return false;
        position = RKLoadU32(at);
    }
    // A larger offset would turn negative as an int.
    if (position > 0x7FFFFFFF || file->Seek(static_cast<int>(position), 0) != static_cast<int>(position))
        return false;
    if (!ReadPixels(*file, bitmap, PixelBudget(*file)))
        return false;
    g_RKLastError = RKERR_NONE;
    return true;
}

void RKBitmapTable::ReadBmp()
{
    Source source(*this, nullptr);
    ReadBmp(source);
}

void RKBitmapTable::ReadBmp(Source& source)
{
    RKBFile* file = source.File();
    if (!file)
        return;
    // The reads before may have left a shared file anywhere.
    file->Seek(0, 0);
    std::uint8_t head[14] = {};
    if (file->Read(head, sizeof head) == 0) {
        g_RKLastError = RKERR_FILE;
        return;
    }
    // Without the "BM" mark the picture header is taken to start at byte 0.
    if (head[0] != 'B' || head[1] != 'M')
        file->Seek(0, 0);
    std::uint8_t info[40] = {};
    const int infoAt = file->Tell();
    if (file->Read(info, sizeof info) == 0) {
        g_RKLastError = RKERR_FILE;
        return;
    }
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 0;
    std::uint32_t bits = 0;
    std::uint32_t colours = 0;
    std::uint32_t entryBytes = 4;
    // A header size of 12 means the old short form, with 16-bit sizes and three-byte colours.
    if (RKLoadU32(info) == 12) {
        width = RKLoadU16(info + 4);
        height = RKLoadU16(info + 6);
        planes = RKLoadU16(info + 8);
        bits = RKLoadU16(info + 10);
        // Colours follow the short header (however much of the long one came).
        file->Seek(infoAt + 12, 0);
        entryBytes = 3;
    } else {
        // Read as signed, so a top-down picture, which has a negative height, is refused below.
        width = static_cast<std::int32_t>(RKLoadU32(info + 4));
        height = static_cast<std::int32_t>(RKLoadU32(info + 8));
        planes = RKLoadU16(info + 12);
        bits = RKLoadU16(info + 14);
        colours = RKLoadU32(info + 32);
    }
    // From here fileBits describes the rows in the file and bits those in memory; 24-bit pictures
    // are stored as 16.
    const std::uint32_t fileBits = bits;
    if (bits == 24)
        bits = 16;
    const std::int32_t bytesPerPixel = static_cast<std::int32_t>(bits / 8);
    if (planes != 1 || (bits != 8 && bits != 16) || width <= 0 || height <= 0
        || !SizesFit(bytesPerPixel, width, height)) {
        g_RKLastError = RKERR_FILE;
        return;
    }
    // A zero count stands for the full set, 256 colours at 8 bits.
    if (colours == 0 && fileBits <= 8)
        colours = 1u << fileBits;

    const auto w = static_cast<std::int32_t>(width);
    const auto h = static_cast<std::int32_t>(height);
    const std::int32_t stride = StrideOf(bytesPerPixel, w);
    const bool palette = bits == 8 && !(m_flags & kRKBitmapNoPalette);
    RKPalette* ownPalette = palette ? new RKPalette : nullptr;
    std::uint32_t entries[256] = {};
    RKFieldReader in{*file};
    // Colours beyond 256 are read but not kept, since the pixels are read from where the colours
    // end.
    for (std::uint32_t i = 0; i < colours && in.ok; ++i) {
        std::uint8_t e[4] = {};
        in.Bytes(e, entryBytes);
        // The file has blue, green, red; the entry has red lowest. Bytes 10 20 30 (hex) become
        // 0x102030.
        if (i < 256)
            entries[i] = e[2] | (e[1] << 8) | (e[0] << 16);
    }
    if (ownPalette)
        ownPalette->InitFromEntries(entries, 0, 256);
    // At 5 pixels a 24-bit row takes 16 bytes in the file and 12 in memory.
    const std::int32_t fileRow = fileBits == 24 ? StrideOf(3, w) : stride;
    // A file too short for its rows is damaged.
    if (!in.ok || file->Size() - file->Tell() < static_cast<std::int64_t>(fileRow) * h) {
        delete ownPalette;
        g_RKLastError = RKERR_FILE;
        return;
    }
    auto* pixels
        = static_cast<std::uint8_t*>(RKAlloc(static_cast<std::uint32_t>(stride * h), kRKAllocZeroFill));
    if (!pixels) {
        delete ownPalette;
        return;
    }
    if (fileBits == 24) {
        std::uint8_t* row = static_cast<std::uint8_t*>(RKAlloc(static_cast<std::uint32_t>(fileRow), 0));
        for (std::int32_t y = 0; y < h && row; ++y) {
            file->Read(row, static_cast<std::uint32_t>(fileRow));
            for (std::int32_t x = 0; x < w; ++x) {
                const std::uint8_t* p = row + 3 * x;
                // Keeps the top five bits of each colour, blue in bits 0-4, green in 5-9, red in
                // 10-14: blue FF, green 80, red 08 (hex) give 0x1F + 0x200 + 0x400 = 0x61F.
                RKStoreU16(pixels + static_cast<std::size_t>(y) * stride + 2 * x,
                    static_cast<std::uint16_t>((p[0] >> 3) | ((p[1] & 0xF8) << 2) | ((p[2] & 0xF8) << 7)));
            }
        }
        RKFree(row);
    } else {
        file->Read(pixels, static_cast<std::uint32_t>(stride * h));
    }
    // A .bmp stores its bottom row first, while the records begin at the top.
    RKFlipRows(pixels, bytesPerPixel * w, h, stride);
    // On a repeat the array stays where it is, so pointers handed out by Get remain good; only
    // pixels and palette are replaced.
    if (m_fromBmp) {
        RKFree(m_bitmaps[0].pixels);
        delete m_palette;
    } else {
        Clear();
        m_bitmaps = new RKBitmap[1]{};
        m_count = 1;
    }
    m_bytesPerPixel = bytesPerPixel;
    m_palette = ownPalette;
    // Sends later reads through ReadBitmap back here instead of to block offsets.
    m_fromBmp = true;
    RKBitmap& b = m_bitmaps[0];
    b.width = static_cast<std::int16_t>(w);
    b.height = static_cast<std::int16_t>(h);
    b.bytesPerPixel = static_cast<std::int16_t>(bytesPerPixel);
    b.stride = static_cast<std::int16_t>(stride);
    b.pixels = pixels;
    b.remap = ownPalette ? ownPalette->m_colourTable : nullptr;
    // Set outright and not added, as this one picture is all the table holds.
    m_pixelBytes = PixelBytes(b);
    g_RKLastError = RKERR_NONE;
}
