/*
 * Checks RKBFile from both sides: files it writes are compared byte for byte, and byte strings
 * built here are given to it to read. The builders U32, Cat, Text and Block do not use the writer,
 * so a mistake that writer and reader share still shows. The fixture puts the bytes in a temporary
 * directory and opens them, and suites derived from it run one body over a table of cases. Tell is
 * compared as often as the answers, because a failed search or a refused record must leave the
 * file at a defined place.
 */
#include "rigkit/bfile.h"

#include "platform/path.h"
#include "rigkit/memory.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Lowest byte first, the order in which block headers store their lengths: U32(0x8000000E) gives
// 0E 00 00 80.
Bytes U32(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
        static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// A block built by hand, independent of the writer under test.
Bytes Block(const std::string& tag, const Bytes& data, bool holdsBlocks = false)
{
    // The length leaves out the header's own 8 bytes. Its top bit says that the data are blocks
    // themselves: 14 bytes of inner block give 0x8000000E, 14 bytes of plain data 0x0000000E.
    return Cat(
        {Text(tag), U32(static_cast<std::uint32_t>(data.size()) | (holdsBlocks ? 0x80000000u : 0)), data});
}

class BFileTest : public testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return plat::ToDosPath(m_dir.File(name)); }
    void Put(const std::string& name, const Bytes& bytes) const
    {
        m_dir.Write(name, std::string(bytes.begin(), bytes.end()));
    }
    Bytes Get(const std::string& name) const { return Text(m_dir.Read(name)); }
    // Writes bytes and opens them for reading.
    void OpenBytes(RKBFile& f, const Bytes& bytes) const
    {
        Put("in.bin", bytes);
        // ASSERT_TRUE returns from the function it stands in, which must be void for that, so the
        // file comes in by reference.
        ASSERT_TRUE(f.Open(PathOf("in.bin").c_str(), "rb"));
    }

    testsupport::TempDir m_dir;
};

// -- Writing ----------------------------------------------------------------

TEST_F(BFileTest, NestedBlock_LengthsPatchedAndFoundByPath)
{
    const Bytes six = Text("abcdef");
    {
        RKBFile f;
        ASSERT_TRUE(f.Open(PathOf("itf.bin").c_str(), "wb"));
        ASSERT_TRUE(f.BeginBlock("ITF:"));
        ASSERT_TRUE(f.BeginBlock("INF:"));
        ASSERT_EQ(f.Write(six.data(), 6), 6u);
        // The inner block ends first. INF: holds 6 bytes; ITF: holds the 8-byte header of INF: and
        // those 6, which makes 0x0E, plus the top bit because a block began inside it.
        EXPECT_TRUE(f.EndBlock());
        EXPECT_TRUE(f.EndBlock());
        EXPECT_FALSE(f.EndBlock());
        EXPECT_EQ(f.Close(), 0);
    }
    EXPECT_EQ(Get("itf.bin"), Cat({Text("ITF:"), U32(0x8000000E), Text("INF:"), U32(6), six}));

    RKBFile f;
    ASSERT_TRUE(f.Open(PathOf("itf.bin").c_str(), "rb"));
    // A path is one four-character tag per level. The inner data start behind two headers, at 8 +
    // 8 = 16.
    ASSERT_TRUE(f.FindBlock("ITF:INF:", 1));
    EXPECT_EQ(f.Tell(), 16);
    EXPECT_EQ(f.BlockLength(), 6u);
    Bytes got(6);
    EXPECT_EQ(f.Read(got.data(), 6), 6u);
    EXPECT_EQ(got, six);
}

TEST_F(BFileTest, SiblingsAndEmptyBlocks_EachLengthPatched)
{
    RKBFile f;
    ASSERT_TRUE(f.Open(PathOf("w.bin").c_str(), "wb"));
    ASSERT_TRUE(f.BeginBlock("ITF:"));
    ASSERT_TRUE(f.BeginBlock("INF:"));
    f.Write("123456", 6);
    ASSERT_TRUE(f.EndBlock());
    ASSERT_TRUE(f.BeginBlock("TXT:"));
    f.Write("xyz", 3);
    ASSERT_TRUE(f.EndBlock());
    ASSERT_TRUE(f.EndBlock());
    ASSERT_TRUE(f.BeginBlock("SEC:"));
    f.Write("ab", 2);
    ASSERT_TRUE(f.EndBlock());
    ASSERT_TRUE(f.BeginBlock("END:"));
    ASSERT_TRUE(f.EndBlock());
    // Left open: Close ends it.
    ASSERT_TRUE(f.BeginBlock("TAIL"));
    // Two levels are open when Close comes, so it has to patch two lengths: 1 for SUB: and 9 with
    // the top bit for TAIL.
    ASSERT_TRUE(f.BeginBlock("SUB:"));
    f.Write("q", 1);
    EXPECT_EQ(f.Close(), 0);

    const Bytes inner = Cat({Block("INF:", Text("123456")), Block("TXT:", Text("xyz"))});
    EXPECT_EQ(Get("w.bin"),
        Cat({Block("ITF:", inner, true), Block("SEC:", Text("ab")), Block("END:", {}),
            Block("TAIL", Block("SUB:", Text("q")), true)}));
}

TEST_F(BFileTest, BadTagsAndThirdLevel_Refused)
{
    RKBFile f;
    EXPECT_FALSE(f.BeginBlock("ITF:")) << "no file open";
    ASSERT_TRUE(f.Open(PathOf("r.bin").c_str(), "wb"));
    EXPECT_FALSE(f.BeginBlock("AB"));
    EXPECT_FALSE(f.BeginBlock("ABCDE"));
    EXPECT_FALSE(f.BeginBlock(nullptr));
    ASSERT_TRUE(f.BeginBlock("ONE:"));
    ASSERT_TRUE(f.BeginBlock("TWO:"));
    // Two levels are the limit. A third header would have moved Tell from 16 to 24, and a block
    // counted as open would let a third EndBlock succeed.
    EXPECT_FALSE(f.BeginBlock("THR:"));
    EXPECT_EQ(f.Tell(), 16) << "a refused block writes nothing";
    EXPECT_TRUE(f.EndBlock());
    EXPECT_TRUE(f.EndBlock());
    EXPECT_FALSE(f.EndBlock());
    f.Close();
    EXPECT_EQ(Get("r.bin"), Block("ONE:", Block("TWO:", {}), true));
}

// -- Occurrences ------------------------------------------------------------

// DAT:(1) at 0, OTH:(2) at 9, DAT:(2) at 19, DAT:(3) at 28; their data at
// 8, 17, 27 and 36.
Bytes ThreeDats()
{
    return Cat({Block("DAT:", {1}), Block("OTH:", {9, 9}), Block("DAT:", {2}), Block("DAT:", {3})});
}

struct Step {
    // Which DAT: to look for, counted from 1 at the start of the file. 0 asks for the next one
    // from the current place, and a negative number is refused.
    int n;
    bool found;
    int tellAfter; // where the file stands after the call
    // A DAT: block holds one byte, so after the read the file stands at the block's end, and a
    // search with n 0 goes on to the next block.
    bool readOne = true; // read a byte after the call
};

struct OccurrenceCase {
    const char* name;
    std::vector<Step> steps;
};

class BFileOccurrence : public BFileTest, public testing::WithParamInterface<OccurrenceCase> { };

TEST_P(BFileOccurrence, FindsInFileOrder)
{
    RKBFile f;
    OpenBytes(f, ThreeDats());
    int i = 0;
    for (const Step& s : GetParam().steps) {
        EXPECT_EQ(f.FindBlock("DAT:", s.n), s.found) << "step " << i;
        EXPECT_EQ(f.Tell(), s.tellAfter) << "step " << i;
        if (s.readOne) {
            std::uint8_t b = 0;
            f.Read(&b, 1);
        }
        ++i;
    }
}

// A search that runs out goes back to the data of the last block found: in PastTheLast the read
// moved the file to 28, and the failed call puts it at 27. A negative n leaves the place alone, so
// NegativeSamePath keeps 28.
const OccurrenceCase kOccurrenceCases[] = {
    {"SecondThenFirst_Restarts", {{2, true, 27}, {1, true, 8}, {0, true, 27}, {0, true, 36}, {0, false, 36}}},
    {"SameOccurrence_SeeksBackToData", {{2, true, 27}, {2, true, 27}}},
    {"Higher_FindsTheRest", {{1, true, 8}, {3, true, 36}}},
    {"Lower_Restarts", {{3, true, 36}, {2, true, 27}}},
    {"PastTheLast_FailsAndStays", {{2, true, 27}, {4, false, 27}}},
    {"NegativeSamePath_Stays", {{2, true, 27}, {-1, false, 28}}},
    {"NextFromStart_WalksOn", {{0, true, 8}, {0, true, 27}, {0, true, 36}}},
    // A "next" search that nothing has read from answers the same block.
    {"NextWithoutReading_SameBlock", {{0, true, 8, false}, {0, true, 8, false}, {0, true, 8}, {0, true, 27}}},
};

// GoogleTest names each test by what this returns, so case names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BFileOccurrence, testing::ValuesIn(kOccurrenceCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BFileTest, TwoLevelPaths_FoundAcrossContainers)
{
    // ITF:{INF:a TXT:t INF:b} ITF:{INF:c}
    const Bytes first
        = Block("ITF:", Cat({Block("INF:", {'a'}), Block("TXT:", {'t'}), Block("INF:", {'b'})}), true);
    const Bytes second = Block("ITF:", Block("INF:", {'c'}), true);
    RKBFile f;
    OpenBytes(f, Cat({first, second}));

    // Reading also steps past the one-byte data; without that, the next search with n 0 would
    // answer the same block again.
    auto dataAt = [&f]() {
        std::uint8_t b = 0;
        f.Read(&b, 1);
        return static_cast<char>(b);
    };
    ASSERT_TRUE(f.FindBlock("ITF:INF:", 1));
    EXPECT_EQ(dataAt(), 'a');
    // Occurrences are counted across containers: a and b in the first ITF: are 1 and 2, c in the
    // second is 3. Asking for 2 afterwards has to go back a container.
    ASSERT_TRUE(f.FindBlock("ITF:INF:", 3));
    EXPECT_EQ(dataAt(), 'c');
    ASSERT_TRUE(f.FindBlock("ITF:INF:", 2));
    EXPECT_EQ(dataAt(), 'b');
    ASSERT_TRUE(f.FindBlock("ITF:INF:", 0));
    EXPECT_EQ(dataAt(), 'c');
    EXPECT_FALSE(f.FindBlock("ITF:INF:", 0));

    // A top-level tag never matches an inner block.
    EXPECT_FALSE(f.FindBlock("INF:", 1));
    EXPECT_FALSE(f.FindBlock("TXT:", 1));

    // Another path with n 0 goes on from where the last find stands.
    ASSERT_TRUE(f.FindBlock("ITF:", 2));
    EXPECT_EQ(f.BlockLength(), 9u);
    ASSERT_TRUE(f.FindBlock("ITF:INF:", 0));
    EXPECT_EQ(dataAt(), 'c');
}

// -- Damaged block files ----------------------------------------------------

struct DamagedFileCase {
    const char* name;
    Bytes bytes;
    const char* path;
};

class BFileDamaged : public BFileTest, public testing::WithParamInterface<DamagedFileCase> { };

TEST_P(BFileDamaged, SearchFailsAndReaderStays)
{
    const DamagedFileCase& c = GetParam();
    RKBFile f;
    OpenBytes(f, c.bytes);
    EXPECT_FALSE(f.FindBlock(c.path, 1));
    EXPECT_EQ(f.Tell(), 0);
    EXPECT_FALSE(f.FindBlock(c.path, 0));
    EXPECT_EQ(f.Tell(), 0);
}

Bytes Pad(Bytes b, std::size_t n)
{
    // Zeros behind the damage keep the file long enough, so that a case about a parent's end does
    // not fail at the end of the file instead.
    b.resize(b.size() + n, 0);
    return b;
}

// A length must fit into what follows its header: LengthOfFileSize says 12, the size of the whole
// file, with 4 bytes left. A child must fit its parent even where the file goes on:
// ChildBeyondParent needs 8 + 20 bytes in a parent of 12. The last three files are well formed,
// but a path must have four or eight characters. The split literal in FirstTagNotPrintable ends
// the hex escape, which would otherwise take the A as a digit.
const DamagedFileCase kDamagedFileCases[] = {
    {"EmptyFile", {}, "DAT:"},
    {"ShorterThanATag", Text("DAT"), "DAT:"},
    {"FirstTagNotPrintable",
        Block("\x01"
              "AT:",
            {1}),
        "DAT:"},
    {"FirstTagHasBlank", Block("D T:", {1}), "D T:"},
    {"HeaderCutShort", Cat({Text("DAT:"), {6, 0}}), "DAT:"},
    {"LengthBeyondFile", Cat({Text("DAT:"), U32(100), Text("abcd")}), "DAT:"},
    {"LengthOfFileSize", Cat({Text("DAT:"), U32(12), Text("abcd")}), "DAT:"},
    {"HugeContainerLength", Pad(Cat({Text("ITF:"), U32(0xFFFFFFFF)}), 16), "ITF:INF:"},
    {"ChildBeyondParent", Pad(Cat({Text("ITF:"), U32(0x8000000C), Text("INF:"), U32(20), Text("abcd")}), 40),
        "ITF:INF:"},
    {"ChildHeaderCutByParent", Pad(Cat({Text("ITF:"), U32(0x80000004), Text("INF:")}), 40), "ITF:INF:"},
    {"ThirdLevel", Block("ITF:", Block("INF:", Block("XYZ:", {1}), true), true), "ITF:NON:"},
    {"PathOfThreeCharacters", Block("DAT:", {1}), "DAT"},
    {"PathOfSevenCharacters", Block("ITF:", Block("INF:", {1}), true), "ITF:INF"},
    {"PathOfTwelveCharacters", Block("ITF:", Block("INF:", {1}), true), "ITF:INF:XYZ:"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BFileDamaged, testing::ValuesIn(kDamagedFileCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BFileTest, DamageAfterAGoodBlock_LaterSearchFailsAndStays)
{
    RKBFile f;
    OpenBytes(f, Cat({Block("DAT:", {1}), Text("DAT:"), U32(5000), Text("xy")}));
    ASSERT_TRUE(f.FindBlock("DAT:", 1));
    EXPECT_FALSE(f.FindBlock("DAT:", 2));
    EXPECT_EQ(f.Tell(), 8);
    EXPECT_TRUE(f.FindBlock("DAT:", 1));
}

// -- Compressed blocks ------------------------------------------------------

TEST_F(BFileTest, SixAs_ExactLZBlock)
{
    {
        RKBFile f;
        ASSERT_TRUE(f.Open(PathOf("c.bin").c_str(), "wb"));
        EXPECT_EQ(f.WriteCompressed("aaaaaa", 6, kRKPackLZ), 6u);
    }
    // A record is a method byte, a packed length, the unpacked length and the stream. The packed
    // length also counts the 4 bytes of the unpacked length, so 6 stream bytes give 10.
    EXPECT_EQ(Get("c.bin"), Cat({{0x83}, U32(10), U32(6), {0x00, 0x02, 0x40, 0x61, 0x00, 0x02}}));

    RKBFile f;
    ASSERT_TRUE(f.Open(PathOf("c.bin").c_str(), "rb"));
    void* buffer = nullptr;
    // A null buffer asks ReadCompressed to allocate one, which the caller frees with RKFree; size
    // 0 then sets no limit. The last argument is true for records of the old form.
    ASSERT_EQ(f.ReadCompressed(&buffer, 0, false), 6u);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(
        Bytes(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + 6), Text("aaaaaa"));
    RKFree(buffer);
}

TEST_F(BFileTest, EmptyBlock_WrittenAndReadAsNothing)
{
    {
        RKBFile f;
        ASSERT_TRUE(f.Open(PathOf("e.bin").c_str(), "wb"));
        EXPECT_EQ(f.WriteCompressed("", 0, kRKPackLZ), 0u);
        EXPECT_EQ(f.WriteCompressed("", 0, kRKPackStored), 0u);
    }
    EXPECT_EQ(Get("e.bin"), Cat({{0x83}, U32(4), U32(0), {0x80}, U32(4), U32(0)}));
    RKBFile f;
    ASSERT_TRUE(f.Open(PathOf("e.bin").c_str(), "rb"));
    void* buffer = nullptr;
    // 0 is also the answer on failure, so Tell has to show that the records were read: each is 1 +
    // 4 + 4 bytes, and two of them end at 18. The buffer stays null, with nothing to free.
    EXPECT_EQ(f.ReadCompressed(&buffer, 0, false), 0u);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(f.ReadCompressed(&buffer, 0, false), 0u);
    EXPECT_EQ(f.Tell(), 18);
}

enum class Fill { kRandom, kRuns, kZeros };

struct PackCase {
    const char* name;
    int method;
    std::uint32_t size;
    Fill fill;
};

class BFilePack : public BFileTest, public testing::WithParamInterface<PackCase> { };

TEST_P(BFilePack, RoundTripsInsideABlock)
{
    const PackCase& c = GetParam();
    // The seed comes from the case, so a failing case gets the same bytes on the next run.
    std::mt19937 rng(c.size + static_cast<std::uint32_t>(c.method));
    Bytes data(c.size);
    for (std::uint32_t i = 0; i < c.size; ++i)
        data[i] = static_cast<std::uint8_t>(
            c.fill == Fill::kRandom ? rng() : (c.fill == Fill::kRuns ? (i / 97) * 13 : 0));
    {
        RKBFile f;
        ASSERT_TRUE(f.Open(PathOf("p.bin").c_str(), "wb"));
        ASSERT_TRUE(f.BeginBlock("PIC:"));
        const std::uint32_t packed = f.WriteCompressed(data.data(), c.size, c.method);
        EXPECT_NE(packed, 0u);
        if (c.method == kRKPackStored) {
            EXPECT_EQ(packed, c.size);
        }
        // A second block behind the first, to see the reader stop at its end.
        EXPECT_EQ(f.WriteCompressed("zzzz", 4, kRKPackStored), 4u);
        ASSERT_TRUE(f.EndBlock());
    }
    RKBFile f;
    ASSERT_TRUE(f.Open(PathOf("p.bin").c_str(), "rb"));
    ASSERT_TRUE(f.FindBlock("PIC:", 1));
    void* buffer = nullptr;
    ASSERT_EQ(f.ReadCompressed(&buffer, 0, false), c.size);
    EXPECT_EQ(Bytes(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + c.size), data);
    RKFree(buffer);

    Bytes z(4);
    // A pointer that is not null makes the call write there instead of allocating. It gets zzzz
    // only if the first read stopped exactly at the end of its record.
    void* into = z.data();
    EXPECT_EQ(f.ReadCompressed(&into, 4, false), 4u);
    EXPECT_EQ(z, Text("zzzz"));
}

const PackCase kPackCases[] = {
    {"Stored_1", kRKPackStored, 1, Fill::kRandom},
    {"Stored_5000", kRKPackStored, 5000, Fill::kRandom},
    {"LZ_1", kRKPackLZ, 1, Fill::kRandom},
    {"LZ_2", kRKPackLZ, 2, Fill::kRandom},
    {"LZ_66Random", kRKPackLZ, 66, Fill::kRandom},
    {"LZ_3000Random", kRKPackLZ, 3000, Fill::kRandom},
    {"LZ_3000Runs", kRKPackLZ, 3000, Fill::kRuns},
    {"LZ_200000Runs", kRKPackLZ, 200000, Fill::kRuns},
    // Packed as tightly as LZ goes (within a few tenths of a percent of the
    // most a block may unpack to), so it must still come back whole.
    {"LZ_200000Zeros", kRKPackLZ, 200000, Fill::kZeros},
};

INSTANTIATE_TEST_SUITE_P(Cases, BFilePack, testing::ValuesIn(kPackCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BFileTest, ReadCompressed_SizeBoundsDelivery)
{
    const Bytes data = Text("0123456789abcdef");
    {
        RKBFile f;
        ASSERT_TRUE(f.Open(PathOf("s.bin").c_str(), "wb"));
        f.WriteCompressed(data.data(), 16, kRKPackLZ);
        f.WriteCompressed(data.data(), 16, kRKPackStored);
        f.WriteCompressed(data.data(), 16, kRKPackLZ);
        f.WriteCompressed(data.data(), 16, kRKPackLZ);
    }
    RKBFile f;
    ASSERT_TRUE(f.Open(PathOf("s.bin").c_str(), "rb"));
    // A caller's buffer smaller than the block: only its size is written.
    Bytes small(10, 0xEE);
    void* into = small.data();
    EXPECT_EQ(f.ReadCompressed(&into, 4, false), 4u);
    EXPECT_EQ(small, Cat({Text("0123"), Bytes(6, 0xEE)}));
    // The read before delivered 4 of 16 bytes but must have passed its whole record, or this one
    // would start in the middle of it.
    EXPECT_EQ(f.ReadCompressed(&into, 4, false), 4u);
    EXPECT_EQ(small, Cat({Text("0123"), Bytes(6, 0xEE)}));
    // A larger one gets the whole block.
    Bytes large(32, 0xEE);
    into = large.data();
    EXPECT_EQ(f.ReadCompressed(&into, 32, false), 16u);
    EXPECT_EQ(Bytes(large.begin(), large.begin() + 16), data);
    // An allocated buffer is cut to the size asked for.
    void* buffer = nullptr;
    EXPECT_EQ(f.ReadCompressed(&buffer, 5, false), 5u);
    EXPECT_EQ(
        Bytes(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + 5), Text("01234"));
    RKFree(buffer);
}

TEST_F(BFileTest, OldForm_UnpackedLengthFromCaller)
{
    Bytes stream = {0x00, 0x02, 0x40, 0x61, 0x00, 0x02};
    RKBFile f;
    // Old records have a method byte without the top bit and one length, which counts the stream
    // alone: 6 here, where the new form says 10. The unpacked length is not in the file, so the
    // size argument supplies it.
    OpenBytes(f, Cat({{0x03}, U32(6), stream, {0x00}, U32(3), Text("abc")}));
    void* buffer = nullptr;
    ASSERT_EQ(f.ReadCompressed(&buffer, 6, true), 6u);
    EXPECT_EQ(
        Bytes(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + 6), Text("aaaaaa"));
    RKFree(buffer);
    Bytes out(3);
    void* into = out.data();
    ASSERT_EQ(f.ReadCompressed(&into, 3, true), 3u);
    EXPECT_EQ(out, Text("abc"));
}

struct DamagedPackCase {
    const char* name;
    Bytes bytes;
    int tellAfter; // -1: anywhere
};

class BFileDamagedPack : public BFileTest, public testing::WithParamInterface<DamagedPackCase> { };

TEST_P(BFileDamagedPack, AnswersZero)
{
    const DamagedPackCase& c = GetParam();
    {
        RKBFile f;
        OpenBytes(f, c.bytes);
        void* buffer = nullptr;
        EXPECT_EQ(f.ReadCompressed(&buffer, 0, false), 0u);
        EXPECT_EQ(buffer, nullptr);
        if (c.tellAfter >= 0) {
            EXPECT_EQ(f.Tell(), c.tellAfter);
        }
    }
    RKBFile f;
    OpenBytes(f, c.bytes);
    // The size passed is 16, so the last 8 bytes are a guard. The first 16 may hold partly
    // unpacked data after a failure and are not compared.
    Bytes out(24, 0xEE);
    void* into = out.data();
    EXPECT_EQ(f.ReadCompressed(&into, 16, false), 0u);
    EXPECT_EQ(into, out.data());
    EXPECT_TRUE(std::all_of(out.begin() + 16, out.end(), [](std::uint8_t v) { return v == 0xEE; }));
}

// Methods 0x84 and 0x81 are turned down with the file still at 0. A packed length of 3 cannot hold
// the 4 bytes of the unpacked length. LZStreamCutShort is whole as a record, 4 + 3 bytes, so there
// the unpacking itself has to notice the end.
const DamagedPackCase kDamagedPackCases[] = {
    {"EmptyFile", {}, 0},
    {"UnknownMethod_NotConsumed", Cat({{0x84}, U32(5), U32(1), {'a'}}), 0},
    {"MethodWithoutPacking_NotConsumed", Cat({{0x81}, U32(5), U32(1), {'a'}}), 0},
    {"HeaderCutShort", {0x83, 0x0A, 0x00}, -1},
    {"PackedLengthBelowFour", Cat({{0x80}, U32(3), U32(1), {'a'}}), -1},
    {"PackedBeyondFile", Cat({{0x80}, U32(1004), U32(1000), Text("abc")}), -1},
    {"HugeUnpackedLength", Cat({{0x83}, U32(10), U32(0xFFFFFFFF), {0x00, 0x01, 0x80, 0x00, 0x02, 0x00}}), -1},
    {"LZMatchBeforeStart", Cat({{0x83}, U32(9), U32(6), {0x00, 0x01, 0x80, 0x00, 0x02}}), -1},
    {"LZStreamCutShort", Cat({{0x83}, U32(7), U32(6), {0x00, 0x09, 0x40}}), -1},
    {"LZNoTokens", Cat({{0x83}, U32(6), U32(6), {0x00, 0x00}}), -1},
};

INSTANTIATE_TEST_SUITE_P(Cases, BFileDamagedPack, testing::ValuesIn(kDamagedPackCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BFileTest, ReadCompressed_StreamShorterThanLength_AnswersWhatItMade)
{
    // The length claims far more than six bytes of stream can make.
    RKBFile f;
    OpenBytes(f, Cat({{0x83}, U32(10), U32(0xFFFFFFFF), {0x00, 0x02, 0x40, 0x61, 0x00, 0x02}}));
    void* buffer = nullptr;
    // The answer is the number of bytes made, not the length claimed, and a caller must take it as
    // the length of the buffer.
    ASSERT_EQ(f.ReadCompressed(&buffer, 0, false), 6u);
    EXPECT_EQ(
        Bytes(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + 6), Text("aaaaaa"));
    RKFree(buffer);
}

TEST_F(BFileTest, ReadCompressed_SizeZeroIntoCallerBufferRefused)
{
    RKBFile f;
    OpenBytes(f, Cat({{0x80}, U32(7), U32(3), Text("abc")}));
    std::uint8_t one = 0xEE;
    void* into = &one;
    // Size 0 means no limit only when the call allocates. For a caller's buffer it gives no usable
    // bound, and the 3 bytes of abc would run past this single byte.
    EXPECT_EQ(f.ReadCompressed(&into, 0, false), 0u);
    EXPECT_EQ(one, 0xEE);
}

TEST_F(BFileTest, DeleteFile_RemovesOnlyWhatExists)
{
    Put("gone.bin", {1});
    EXPECT_TRUE(RKDeleteFile(PathOf("gone.bin").c_str()));
    EXPECT_FALSE(RKDeleteFile(PathOf("gone.bin").c_str()));
    EXPECT_FALSE(RKDeleteFile(nullptr));
}

} // namespace
