/*
 * Checks how RKBitmapTable loads pictures from block files of the new and old form and from .bmp
 * files, comparing row bytes, strides, remap tables, counts and g_RKLastError. The usual course is
 * to write a file into the fixture's directory, call Load, fetch bitmaps with Get and end with a
 * Delete that answers true. Tables are shared by file name, so one left undeleted would be handed
 * to a later Load of that name. The flags decide whether header and pixels are read in Load or in
 * a later Get. The tests on damaged files also bound the pixel memory a table may hold.
 */
#include "rigkit/bitmap.h"

#include "platform/hostfs.h"
#include "rigkit/bfile.h"
#include "rigkit/lasterror.h"
#include "tests/rigkit/resource_dir.h"
#include "tools/lib/bfile_writer.h"
#include "tools/lib/bitmap_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// A picture whose every pixel byte tells its place: 16 * bitmap + ... .
writers::BitmapPicture Numbered(int width, int height, int bytesPerPixel, int seed)
{
    writers::BitmapPicture p;
    p.width = width;
    p.height = height;
    // Starts at 1, so that the first pixels differ from zero padding, and wraps at 256. With seed
    // 2 the pixels run 33, 34 and so on.
    for (int i = 0; i < width * height * bytesPerPixel; ++i)
        p.pixels.push_back(static_cast<std::uint8_t>(seed * 16 + i + 1));
    return p;
}

// The bitmap's rows without their padding.
std::vector<std::uint8_t> Rows(const RKBitmap& b)
{
    std::vector<std::uint8_t> out;
    for (int y = 0; y < b.height; ++y)
        out.insert(out.end(), b.pixels + y * b.stride, b.pixels + y * b.stride + b.width * b.bytesPerPixel);
    return out;
}

// A bitmap that has not been read has null pixels even when the header has already given the
// count, so this tells how many were read.
int PixelsPresent(const RKBitmapTable& t)
{
    int n = 0;
    for (int i = 0; i < t.m_count; ++i)
        n += t.m_bitmaps[i].pixels != nullptr;
    return n;
}

class BitmapTest : public ResourceDirTest {
protected:
    // Five 8-bit bitmaps of different sizes, a palette and a map.
    void WriteFive(const std::string& name)
    {
        writers::BitmapFile file;
        file.bytesPerPixel = 1;
        // Bitmap i is 3 + i by 2 + i, so a mixed-up index shows in the size as well as in the
        // pixels. Palette entry i is red i, green 0, blue 255 - i, and the map turns v into 255 -
        // v.
        for (int i = 0; i < 5; ++i)
            file.bitmaps.push_back(Numbered(3 + i, 2 + i, 1, i));
        for (int i = 0; i < 256; ++i)
            file.palette.push_back({static_cast<float>(i), 0, 255.0f - i});
        for (int i = 0; i < 256; ++i)
            file.map.push_back(static_cast<std::uint8_t>(255 - i));
        m_five = file;
        ASSERT_TRUE(writers::WriteBitmapFile(HostPath(name), file));
    }
    writers::BitmapFile m_five;
};

TEST_F(BitmapTest, SameNameTwice_OneTableDestroyedAtTheSecondRelease)
{
    WriteFive("five.rkb");
    RKBitmapTable* a = RKBitmapTable::Load("five.rkb", 0);
    ASSERT_NE(a, nullptr);
    // The different flags do not give a second table. Each Load adds a reference, and Delete
    // answers true only when it gives back the last one.
    EXPECT_EQ(RKBitmapTable::Load("five.rkb", kRKBitmapReadAll), a);
    EXPECT_EQ(a->m_references, 2);
    EXPECT_FALSE(a->Delete());
    EXPECT_TRUE(a->Delete());
    EXPECT_EQ(g_RKResources, nullptr);
}

TEST_F(BitmapTest, NoFlags_NothingReadUntilTheFirstGetWhichReadsAll)
{
    WriteFive("five.rkb");
    RKBitmapTable* t = RKBitmapTable::Load("five.rkb", 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_count, 0);
    const RKBitmap* b = t->Get(2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(g_RKLastError, RKERR_NONE);
    EXPECT_EQ(PixelsPresent(*t), 5);
    EXPECT_EQ(b->width, 5);
    EXPECT_EQ(b->height, 4);
    EXPECT_EQ(b->stride, 8);
    EXPECT_EQ(Rows(*b), m_five.bitmaps[2].pixels);
    ASSERT_NE(b->remap, nullptr) << "8-bit bitmaps carry the palette's 5-5-5 table";
    // Entry 7 is red 7 and blue 248. Red loses its low three bits and becomes 0, blue becomes 31,
    // so the value is 0x001F.
    EXPECT_EQ(b->remap[7], (7 & 0xF8) << 7 | (248 >> 3));
    EXPECT_TRUE(t->Delete());
}

TEST_F(BitmapTest, OnDemand_GetReadsTheHeaderAndThatBitmapOnly)
{
    WriteFive("five.rkb");
    for (std::uint32_t flags :
        {kRKBitmapOnDemand, kRKBitmapOnDemand | kRKBitmapNoOffsets, kRKBitmapOnDemand | kRKBitmapKeepOpen}) {
        SCOPED_TRACE(flags);
        RKBitmapTable* t = RKBitmapTable::Load("five.rkb", flags);
        ASSERT_NE(t, nullptr);
        // Of these flag sets only the one with kRKBitmapKeepOpen holds the file between calls;
        // with the others Get has to open it again.
        EXPECT_EQ(t->m_file != nullptr, (flags & kRKBitmapKeepOpen) != 0);
        const RKBitmap* b = t->Get(3);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(t->m_count, 5);
        EXPECT_EQ(PixelsPresent(*t), 1);
        EXPECT_EQ(t->m_offsets == nullptr, (flags & kRKBitmapNoOffsets) != 0)
            << "without the table the offsets come from byte 14 + 4 x index";
        EXPECT_EQ(Rows(*b), m_five.bitmaps[3].pixels);
        // Index -1 stands for all: the answer is null, but the four bitmaps still missing are
        // read. Unload(-1) is its counterpart and drops the pixels while the table stays usable.
        EXPECT_EQ(t->Get(-1), nullptr);
        EXPECT_EQ(PixelsPresent(*t), 5);
        EXPECT_EQ(Rows(*t->Get(4)), m_five.bitmaps[4].pixels);
        t->Unload(-1);
        EXPECT_EQ(PixelsPresent(*t), 0);
        EXPECT_EQ(Rows(*t->Get(0)), m_five.bitmaps[0].pixels) << "read again after Unload";
        EXPECT_TRUE(t->Delete());
    }
}

TEST_F(BitmapTest, IndexesOutOfRange_NullWithLastError10)
{
    WriteFive("five.rkb");
    RKBitmapTable* t = RKBitmapTable::Load("five.rkb", kRKBitmapReadHeader);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_count, 5);
    // Valid indexes are 0 to 4, and -1 is left out since it asks for all bitmaps. The error is
    // cleared before each call, so a value left by the one before cannot pass for this one's.
    for (int index : {-3, -100, 5, 70000}) {
        g_RKLastError = RKERR_NONE;
        EXPECT_EQ(t->Get(index), nullptr) << index;
        EXPECT_EQ(g_RKLastError, RKERR_BITMAP_INDEX) << index;
    }
    EXPECT_TRUE(t->Delete());
}

TEST_F(BitmapTest, MapFlag_PixelsPassThroughTheMap)
{
    WriteFive("five.rkb");
    RKBitmapTable* t = RKBitmapTable::Load("five.rkb", kRKBitmapApplyMap | kRKBitmapReadAll);
    ASSERT_NE(t, nullptr);
    std::vector<std::uint8_t> mapped;
    for (std::uint8_t v : m_five.bitmaps[1].pixels)
        mapped.push_back(static_cast<std::uint8_t>(255 - v));
    EXPECT_EQ(Rows(*t->Get(1)), mapped);
    EXPECT_TRUE(t->Delete());
}

TEST_F(BitmapTest, UnpaddedRows_SpreadToTheStrideWithZeroPadding)
{
    // Five pixels take 5 or 10 bytes in the file and are spread to strides of 8 or 12. The 3 or 2
    // bytes added to each row must be zero, not the start of the next row.
    for (int bytesPerPixel : {1, 2}) {
        SCOPED_TRACE(bytesPerPixel);
        writers::BitmapFile file;
        file.bytesPerPixel = bytesPerPixel;
        file.unpaddedRows = true;
        file.bitmaps = {Numbered(5, 2, bytesPerPixel, 1)};
        const std::string name = "rows" + std::to_string(bytesPerPixel) + ".rkb";
        ASSERT_TRUE(writers::WriteBitmapFile(HostPath(name), file));
        RKBitmapTable* t = RKBitmapTable::Load(name.c_str(), 0);
        const RKBitmap* b = t->Get(0);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->stride, bytesPerPixel == 1 ? 8 : 12);
        EXPECT_EQ(Rows(*b), file.bitmaps[0].pixels);
        for (int y = 0; y < 2; ++y)
            for (int x = 5 * bytesPerPixel; x < b->stride; ++x)
                EXPECT_EQ(b->pixels[y * b->stride + x], 0) << "padding of row " << y;
        EXPECT_EQ(b->remap == nullptr, bytesPerPixel == 2);
        EXPECT_TRUE(t->Delete());
    }
}

// A .bmp from bytes given here.
class BmpTest : public BitmapTest {
protected:
    // Each call writes over the same picture.bmp. A test that loads more than once must Delete its
    // table first, or Load would answer the old table and the new bytes would go unread.
    RKBitmapTable* LoadBytes(const std::vector<std::uint8_t>& bytes, std::uint32_t flags = 0)
    {
        m_dir.Write("picture.bmp", std::string(bytes.begin(), bytes.end()));
        return RKBitmapTable::Load("picture.bmp", flags);
    }
};

TEST_F(BmpTest, TwentyFourBits_SixteenBitRowsTopDown)
{
    writers::Image image(3, 2);
    image.At(0, 0) = {255, 0, 0};
    image.At(1, 0) = {0, 255, 0};
    image.At(2, 0) = {0, 0, 255};
    image.At(0, 1) = {255, 255, 255};
    image.At(2, 1) = {8, 16, 24};
    RKBitmapTable* t = LoadBytes(writers::EncodeBmp24(image));
    const RKBitmap* b = t->Get(0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(g_RKLastError, RKERR_NONE);
    EXPECT_EQ(b->bytesPerPixel, 2);
    EXPECT_EQ(b->stride, 8);
    EXPECT_EQ(b->remap, nullptr);
    auto at = [&](int x, int y) { return b->pixels[y * 8 + 2 * x] | b->pixels[y * 8 + 2 * x + 1] << 8; };
    EXPECT_EQ(at(0, 0), 0x7C00);
    EXPECT_EQ(at(1, 0), 0x03E0);
    EXPECT_EQ(at(2, 0), 0x001F);
    EXPECT_EQ(at(0, 1), 0x7FFF);
    EXPECT_EQ(at(1, 1), 0);
    // Each channel keeps its top five bits: 8, 16 and 24 become 1, 2 and 3. Pixel (1, 1) was not
    // set above and comes out as 0.
    EXPECT_EQ(at(2, 1), (1 << 10) | (2 << 5) | 3);
    EXPECT_TRUE(t->Delete());
}

TEST_F(BmpTest, EightBits_PaletteAndPixelsInPlace_ColoursBeyond256Skipped)
{
    // A pixel byte can name 256 colours, so with 300 the last 44 must be passed over to find the
    // pixels. The indexes stop at 3 to be valid with 4 colours too.
    for (int colours : {4, 256, 300}) {
        SCOPED_TRACE(colours);
        std::vector<writers::Rgb> palette;
        for (int i = 0; i < colours; ++i)
            palette.push_back({static_cast<float>(i % 256), 128, 0});
        const std::vector<std::uint8_t> indexes = {0, 1, 2, 3, 3, 2, 1, 0, 1, 1};
        RKBitmapTable* t = LoadBytes(writers::EncodeBmp8(5, 2, palette, indexes));
        const RKBitmap* b = t->Get(0);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(Rows(*b), indexes);
        ASSERT_NE(b->remap, nullptr);
        EXPECT_EQ(b->remap[3], (3 & 0xF8) << 7 | (128 & 0xF8) << 2);
        EXPECT_TRUE(t->Delete());
    }
}

TEST_F(BmpTest, Refused_LastError2)
{
    const std::vector<std::uint8_t> good
        = writers::EncodeBmp8(4, 2, {{0, 0, 0}, {255, 255, 255}}, {0, 1, 0, 1, 1, 0, 1, 0});
    struct Patch {
        const char* name;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
    };
    // Offsets count from the start of the .bmp: 18 is the width, 22 the height, 26 the planes, 28
    // the bits per pixel. The height patch is -2 and the width 32768, one more than a signed
    // 16-bit number holds.
    const Patch patches[] = {
        {"FourBits", 28, {4, 0}},
        {"TwoPlanes", 26, {2, 0}},
        {"NegativeHeight", 22, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"WidthBeyond16Bits", 18, {0, 0x80, 0, 0}},
        {"PixelsCutOff", good.size() - 1, {}},
    };
    for (const Patch& p : patches) {
        SCOPED_TRACE(p.name);
        std::vector<std::uint8_t> bytes = good;
        // No bytes to write means that the file is cut there. The copy below then has an empty
        // range, and its target is the new end.
        if (p.bytes.empty())
            bytes.resize(p.at);
        std::copy(p.bytes.begin(), p.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(p.at));
        RKBitmapTable* t = LoadBytes(bytes);
        EXPECT_EQ(t->Get(0), nullptr);
        EXPECT_EQ(g_RKLastError, RKERR_FILE);
        EXPECT_EQ(t->m_count, 0);
        EXPECT_TRUE(t->Delete());
    }
}

TEST_F(BitmapTest, NewerBlockFile_RefusedThenTheBmpReaderTried)
{
    writers::BlockFileWriter out;
    out.Open(HostPath("new.rkb"));
    out.Leaf("INF:", writers::ByteWriter().U16(1002).U16(1).U16(8));
    ASSERT_TRUE(out.Close());
    RKBitmapTable* t = RKBitmapTable::Load("new.rkb", 0);
    EXPECT_EQ(t->Get(0), nullptr);
    EXPECT_EQ(g_RKLastError, RKERR_FILE);
    EXPECT_EQ(t->m_count, 0);
    EXPECT_TRUE(t->Delete());
    // Without flags Load gives a table and the failure shows in Get. With kRKBitmapReadHeader the
    // header is read in Load, which answers null and must leave nothing in g_RKResources.
    EXPECT_EQ(RKBitmapTable::Load("new.rkb", kRKBitmapReadHeader), nullptr) << "no bitmap: no table";
    EXPECT_EQ(g_RKResources, nullptr);
    EXPECT_EQ(RKBitmapTable::Load("missing.rkb", kRKBitmapOnDemand | kRKBitmapKeepOpen), nullptr);
}

TEST_F(BitmapTest, BlockFileWithoutBitmaps_EachGetTriesAgainWithoutLeftovers)
{
    writers::BlockFileWriter out;
    out.Open(HostPath("empty.rkb"));
    out.Leaf("INF:", writers::ByteWriter().U16(1001).U16(0).U16(8));
    ASSERT_TRUE(out.Close());
    RKBitmapTable* t = RKBitmapTable::Load("empty.rkb", 0);
    // The count must stay 0 however often Get tries, since one left over from a failed try would
    // make index 0 look valid.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t->Get(0), nullptr);
        EXPECT_EQ(t->m_count, 0);
    }
    t->ReadBmp();
    EXPECT_EQ(t->m_count, 0);
    EXPECT_TRUE(t->Delete());
}

TEST_F(BitmapTest, OldFile_HeaderAndPixelsInTheBitmapBlock)
{
    // Version 1000: header, offsets and old-form pixel records in "BMP:",
    // rows stored without padding. Its offsets lie at byte 12, not 14.
    writers::ByteWriter bmp;
    // Offsets count from the start of the file: 8 bytes of block header and 12 of version, count
    // and two offsets put the first record at 20. It is 2 + 2 + 1 + 4 + 6 = 15 bytes long, so the
    // second lies at 35.
    bmp.U16(1000).U16(2).U32(8 + 12).U32(8 + 12 + 15);
    bmp.U16(3).U16(2).U8(0).U32(6).Bytes(std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6});
    bmp.U16(2).U16(1).U8(0).U32(2).Bytes(std::vector<std::uint8_t>{7, 8});
    writers::BlockFileWriter out;
    out.Open(HostPath("old.rkb"));
    out.Leaf("BMP:", bmp);
    ASSERT_TRUE(out.Close());
    for (std::uint32_t flags : {0u, kRKBitmapOnDemand, kRKBitmapOnDemand | kRKBitmapNoOffsets}) {
        SCOPED_TRACE(flags);
        RKBitmapTable* t = RKBitmapTable::Load("old.rkb", flags);
        const RKBitmap* second = t->Get(1);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(Rows(*second), (std::vector<std::uint8_t>{7, 8}));
        const RKBitmap* first = t->Get(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->stride, 4);
        EXPECT_EQ(Rows(*first), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(first->pixels[3], 0);
        EXPECT_TRUE(t->Delete());
    }
}

TEST_F(BmpTest, CoreHeader_ThreeByteColours)
{
    writers::ByteWriter bmp;
    // The file has 14 bytes of file header, 12 of core header, 256 colours of 3 bytes and two rows
    // of 4 bytes, of which 2 are padding. The pixels begin at 14 + 12 + 768 = 794.
    bmp.U8('B').U8('M').U32(14 + 12 + 768 + 8).U32(0).U32(14 + 12 + 768);
    bmp.U32(12).U16(2).U16(2).U16(1).U16(8);
    bmp.U8(255).U8(0).U8(0).U8(0).U8(0).U8(255); // blue, then red
    for (int i = 2; i < 256; ++i)
        bmp.U8(0).U8(0).U8(0);
    bmp.U8(1).U8(0).U8(0).U8(0).U8(0).U8(1).U8(0).U8(0); // bottom row first
    RKBitmapTable* t = LoadBytes(bmp.Data());
    const RKBitmap* b = t->Get(0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Rows(*b), (std::vector<std::uint8_t>{0, 1, 1, 0}));
    ASSERT_NE(b->remap, nullptr);
    EXPECT_EQ(b->remap[0], 0x001F);
    EXPECT_EQ(b->remap[1], 0x7C00);
    EXPECT_TRUE(t->Delete());
}

// -- Damaged files cost no more than they hold ------------------------------

// Four times what a file this long could unpack to: the most pixel bytes a
// table of it may hold.
std::uint64_t PixelBudget(std::size_t fileBytes)
{
    // The 4 stands for the worst padding: a row of one byte takes a stride of 4.
    return 4 * RKMostUnpacked(kRKPackLZ, static_cast<std::uint32_t>(fileBytes));
}

std::uint64_t PixelBytesHeld(const RKBitmapTable& t)
{
    std::uint64_t n = 0;
    for (int i = 0; i < t.m_count; ++i)
        if (t.m_bitmaps[i].pixels)
            n += static_cast<std::uint64_t>(t.m_bitmaps[i].stride) * t.m_bitmaps[i].height;
    return n;
}

// Files that once made the fuzz targets allocate hundreds of megabytes and
// take seconds each: counts their header blocks cannot hold (39682 bitmaps
// in 22 bytes, 65535 in none).
TEST_F(BitmapTest, DamagedCases_RefusedAsTheFuzzTargetsLoadThem)
{
    const std::vector<std::uint32_t> bitmapTarget
        = {kRKBitmapReadHeader, kRKBitmapOnDemand, kRKBitmapOnDemand | kRKBitmapNoOffsets | kRKBitmapApplyMap,
            kRKBitmapOnDemand | kRKBitmapKeepOpen | kRKBitmapKeepRel | kRKBitmapNoPalette};
    const std::vector<std::uint32_t> bmpTarget
        = {kRKBitmapOnDemand, kRKBitmapOnDemand | kRKBitmapNoPalette | kRKBitmapKeepOpen};
    struct Case {
        const char* file;
        const std::vector<std::uint32_t>& flagSets;
        bool readBmp; // the .bmp target reads it as a .bmp first
    };
    const Case cases[] = {
        {"bitmap-table-96-bytes.rkb", bitmapTarget, false},
        {"bitmap-table-98-bytes.rkb", bitmapTarget, false},
        {"bmp-table-38-bytes.rkb", bmpTarget, true},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> bytes
            = plat::ReadWholeFile(std::string(CLACKTON_SOURCE_DIR) + "/tests/rigkit/cases/" + c.file);
        ASSERT_TRUE(bytes) << c.file;
        m_dir.Write(c.file, *bytes);
        for (std::uint32_t flags : c.flagSets) {
            SCOPED_TRACE(std::string(c.file) + " flags " + std::to_string(flags));
            RKBitmapTable* t = RKBitmapTable::Load(c.file, flags);
            // Here Load itself reads the header and refuses, so there is no table to go on with or
            // to delete. The other flag sets get a table, and the failure shows in Get.
            if (flags & kRKBitmapReadHeader) {
                EXPECT_EQ(t, nullptr) << "no bitmap: no table";
                continue;
            }
            ASSERT_NE(t, nullptr);
            if (c.readBmp)
                t->ReadBmp();
            // The count stays 0, so this runs from -3 to 0 and includes -1, which asks for all
            // bitmaps.
            for (int i = -3; i <= t->m_count; ++i)
                EXPECT_EQ(t->Get(i), nullptr) << i;
            EXPECT_EQ(g_RKLastError, RKERR_FILE);
            EXPECT_EQ(t->m_count, 0);
            EXPECT_EQ(t->m_bitmaps, nullptr);
            EXPECT_TRUE(t->Delete());
        }
    }
}

TEST_F(BitmapTest, CountBeyondItsHeaderBlock_Refused)
{
    struct Case {
        const char* name;
        const char* tag;
        writers::ByteWriter header;
    };
    // Each header one field short of its count.
    const Case cases[] = {
        {"NewFile", "INF:", writers::ByteWriter().U16(1001).U16(2).U16(8).U32(30).U32(30).U16(1).U16(1)},
        {"OldFile", "BMP:", writers::ByteWriter().U16(1000).U16(3).U32(20).U32(20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writers::BlockFileWriter out;
        out.Open(HostPath("short.rkb"));
        out.Leaf(c.tag, c.header);
        ASSERT_TRUE(out.Close());
        RKBitmapTable* t = RKBitmapTable::Load("short.rkb", kRKBitmapOnDemand);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Get(0), nullptr);
        EXPECT_EQ(g_RKLastError, RKERR_FILE);
        EXPECT_EQ(t->m_count, 0);
        EXPECT_TRUE(t->Delete());
        EXPECT_EQ(RKBitmapTable::Load("short.rkb", kRKBitmapReadHeader), nullptr);
    }
}

TEST_F(BitmapTest, SizeItsBlockCannotFill_RefusedWithoutPixels)
{
    // A 4 x 2 8-bit bitmap whose record then claims more rows than its block.
    writers::BitmapFile file;
    file.bytesPerPixel = 1;
    file.bitmaps = {Numbered(4, 2, 1, 0)};
    ASSERT_TRUE(writers::WriteBitmapFile(HostPath("good.rkb"), file));
    const std::string good = m_dir.Read("good.rkb");
    // The first offset lies at byte 14, behind the 8-byte block header and three 16-bit fields. It
    // leads to the bitmap's record, which begins with width and height, low byte first.
    const std::size_t record = RKLoadU32(reinterpret_cast<const std::uint8_t*>(good.data()) + 14);
    struct Case {
        const char* name;
        std::uint16_t width;
        std::uint16_t height;
    };
    // The block unpacks to 4 x 2 = 8 bytes. 4 x 3 needs 12, and 5 x 2 needs 10 even without
    // padding.
    const Case cases[] = {
        {"SixteenMegabytes", 4000, 4000}, // the most a bitmap may have
        {"PaddedRowsCutShort", 4, 3},
        {"UnpaddedRowsCutShort", 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        bytes[record] = static_cast<char>(c.width & 0xFF);
        bytes[record + 1] = static_cast<char>(c.width >> 8);
        bytes[record + 2] = static_cast<char>(c.height & 0xFF);
        bytes[record + 3] = static_cast<char>(c.height >> 8);
        m_dir.Write("cut.rkb", bytes);
        for (std::uint32_t flags : {0u, kRKBitmapOnDemand}) {
            SCOPED_TRACE(flags);
            RKBitmapTable* t = RKBitmapTable::Load("cut.rkb", flags);
            const RKBitmap* b = t->Get(0);
            // The index is valid, so Get gives the bitmap even though its record was refused; a
            // caller has to test pixels before using it.
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->pixels, nullptr);
            EXPECT_EQ(b->width, 0) << "the record is zeroed";
            EXPECT_EQ(b->bytesPerPixel, 1);
            EXPECT_TRUE(t->Delete());
        }
    }
}

TEST_F(BitmapTest, ManyBitmapsOfOneRecord_TableHoldsNoMoreThanItsFileCanUnpack)
{
    // 64 offsets to one record of 16 KB of zeros, which packs to about 530
    // bytes: read for each, they would hold 1 MB from a file of 1 KB.
    const int count = 64;
    const std::vector<std::uint8_t> zeros(256 * 64, 0);
    const std::vector<std::uint8_t> block
        = writers::CompressedBlockBytes(zeros.data(), zeros.size(), kRKPackLZ);
    writers::ByteWriter info;
    info.U16(1001).U16(count).U16(8);
    // Counts the INF: header, its 6 fixed bytes, 8 for each of the 64 bitmaps and the BMP: header:
    // 8 + 6 + 512 + 8 = 534.
    const std::uint32_t recordAt = 8 + 6 + 8 * count + 8;
    for (int i = 0; i < count; ++i)
        info.U32(recordAt);
    for (int i = 0; i < count; ++i)
        info.U16(256).U16(64);
    writers::BlockFileWriter out;
    out.Open(HostPath("shared.rkb"));
    out.Leaf("INF:", info);
    out.Leaf("BMP:", writers::ByteWriter().U16(256).U16(64).Bytes(block));
    ASSERT_TRUE(out.Close());
    const std::size_t fileBytes = m_dir.Read("shared.rkb").size();

    for (std::uint32_t flags : {kRKBitmapOnDemand, kRKBitmapOnDemand | kRKBitmapNoOffsets}) {
        SCOPED_TRACE(flags);
        RKBitmapTable* t = RKBitmapTable::Load("shared.rkb", flags);
        ASSERT_NE(t->Get(0), nullptr);
        EXPECT_EQ(Rows(*t->Get(0)), zeros);
        // Asks for all 64. Each takes 16384 bytes, so the budget has room for more than one but
        // not for the whole set.
        t->Get(-1);
        EXPECT_LE(PixelBytesHeld(*t), PixelBudget(fileBytes));
        EXPECT_GT(PixelsPresent(*t), 1);
        EXPECT_LT(PixelsPresent(*t), count);
        t->Unload(0);
        EXPECT_NE(t->Get(t->m_count - 1)->pixels, nullptr) << "what Unload gave back can be read again";
        EXPECT_LE(PixelBytesHeld(*t), PixelBudget(fileBytes));
        EXPECT_TRUE(t->Delete());
    }
}

TEST_F(BitmapTest, MostCompressibleBitmap_ReadsWhole)
{
    // One-pixel rows stored unpadded and packed as far as the packing goes:
    // the pixels take four times what the block unpacks to, itself about 31
    // times the file. The bounds on damaged files must leave this alone.
    writers::BitmapFile file;
    file.bytesPerPixel = 1;
    file.unpaddedRows = true;
    // One pixel wide and 32767 high: 32767 bytes when unpacked, but 4 x 32767 = 131068 in memory
    // once each row has its stride.
    file.bitmaps = {{1, 0x7FFF, std::vector<std::uint8_t>(0x7FFF, 0)}};
    ASSERT_TRUE(writers::WriteBitmapFile(HostPath("column.rkb"), file));
    const std::size_t fileBytes = m_dir.Read("column.rkb").size();
    // Makes sure that the picture takes more than nine tenths of the budget; one far below it
    // would not reveal a bound that is set too low.
    ASSERT_GT(4u * 0x7FFF, 0.9 * static_cast<double>(PixelBudget(fileBytes))) << "near the bound";
    for (std::uint32_t flags : {0u, kRKBitmapOnDemand}) {
        SCOPED_TRACE(flags);
        RKBitmapTable* t = RKBitmapTable::Load("column.rkb", flags);
        const RKBitmap* b = t->Get(0);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(b->pixels, nullptr);
        EXPECT_EQ(b->stride, 4);
        EXPECT_EQ(Rows(*b), file.bitmaps[0].pixels);
        EXPECT_TRUE(t->Delete());
    }
}

TEST(BitmapRows, FlipRowsAndRemap)
{
    std::vector<std::uint8_t> p = {1, 2, 3, 9, 4, 5, 6, 9, 7, 8, 9, 9};
    // With three rows the outer two change places and the middle one stays. A single row, as in
    // the next call, has no partner and stays as it is.
    RKFlipRows(p.data(), 3, 3, 4);
    EXPECT_EQ(p, (std::vector<std::uint8_t>{7, 8, 9, 9, 4, 5, 6, 9, 1, 2, 3, 9}));
    RKFlipRows(p.data(), 3, 1, 4);
    EXPECT_EQ(p[0], 7);
    std::uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint8_t>(i + 1);
    // Height 2 covers the first two rows of p, so the third keeps 1, 2, 3. The padding 9 would
    // turn into 10 if the table were applied to whole strides.
    RKBitmap b{3, 2, 1, 4, p.data(), nullptr};
    RKRemapBitmap(&b, table);
    EXPECT_EQ(p, (std::vector<std::uint8_t>{8, 9, 10, 9, 5, 6, 7, 9, 1, 2, 3, 9})) << "padding stays";
}

} // namespace
