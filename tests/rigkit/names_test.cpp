/*
 * Exercises a registry that keeps, for each type, a dictionary between ids and names, looked up
 * without regard to case. The registry is static, so the fixture sets it up before each test and
 * shuts it down afterwards; tests that need other pool sizes shut it down first and call Init
 * again. Failures show as 0, null or false, and some also set g_RKLastError. Further suites run
 * removal and file loading from case tables, with small helpers building the file bytes.
 */
#include "rigkit/names.h"

#include "platform/path.h"
#include "rigkit/bfile.h"
#include "rigkit/lasterror.h"
#include "rigkit/memory.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Type numbers must not be zero: Add refuses type 0, as InvalidArguments_FailWithoutEffect checks.
constexpr std::uint32_t kType = 0x7001;
constexpr std::uint32_t kOtherType = 0x7002;

class NameTableTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The first argument is the number of type slots, which a later Init cannot raise.
        ASSERT_TRUE(RKNameTable::Init(10, 256, 16));
        // The last error is a global that outlives a test, so it is cleared for those that compare
        // it with RKERR_NONE.
        g_RKLastError = RKERR_NONE;
    }
    void TearDown() override { RKNameTable::Shutdown(); }

    // ListNames answers an array ended by a null pointer, or null itself for a type without names.
    // The caller frees the array with RKFree, so the strings are copied out first.
    static std::vector<std::string> Names(std::uint32_t type)
    {
        std::vector<std::string> out;
        const char** names = RKNameTable::ListNames(type);
        for (const char** n = names; n != nullptr && *n != nullptr; ++n)
            out.emplace_back(*n);
        RKFree(names);
        return out;
    }
};

TEST_F(NameTableTest, FreshType_IdsFromOneAndLowestGapReused)
{
    EXPECT_EQ(RKNameTable::Add(kType, 0, "P"), 1u);
    EXPECT_EQ(RKNameTable::Add(kType, 0, "Q"), 2u);
    EXPECT_EQ(RKNameTable::Add(kType, 0, "R"), 3u);
    EXPECT_TRUE(RKNameTable::Remove(kType, 0, "Q"));
    // Removing "Q" left a gap at 2, and the next free id is the lowest gap, not 4.
    EXPECT_EQ(RKNameTable::Add(kType, 0, "S"), 2u);
    // Entering a name again, in any case, answers its id.
    EXPECT_EQ(RKNameTable::Add(kType, 0, "p"), 1u);
    EXPECT_EQ(RKNameTable::GetId(kType, "s"), 2u);
    EXPECT_STREQ(RKNameTable::GetName(kType, 3), "R");
    EXPECT_EQ(Names(kType), (std::vector<std::string>{"P", "S", "R"}));
    // Types are separate dictionaries.
    EXPECT_EQ(RKNameTable::GetId(kOtherType, "P"), 0u);
    EXPECT_EQ(RKNameTable::Add(kOtherType, 0, "Z"), 1u);
}

TEST_F(NameTableTest, GivenId_HeldByAnotherName_Error6)
{
    EXPECT_EQ(RKNameTable::Add(kType, 5, "Y"), 5u);
    EXPECT_EQ(RKNameTable::Add(kType, 5, "X"), 0u);
    EXPECT_EQ(g_RKLastError, RKERR_NAME_ID_IN_USE);
    EXPECT_EQ(RKNameTable::GetId(kType, "X"), 0u);
    // Asking for a taken id is an error only under a different name; repeating the same pair
    // answers the id again.
    EXPECT_EQ(RKNameTable::Add(kType, 5, "Y"), 5u);
    EXPECT_STREQ(RKNameTable::GetName(kType, 5), "Y");
}

TEST_F(NameTableTest, GivenIds_KeptInAscendingOrder_FreeIdFillsBelow)
{
    EXPECT_EQ(RKNameTable::Add(kType, 9, "nine"), 9u);
    EXPECT_EQ(RKNameTable::Add(kType, 2, "two"), 2u);
    // With 2 and 9 held, the free ids handed out are 1 and then 3, and the list follows id order,
    // not order of entry.
    EXPECT_EQ(RKNameTable::Add(kType, 0, "one"), 1u);
    EXPECT_EQ(RKNameTable::Add(kType, 0, "three"), 3u);
    EXPECT_EQ(Names(kType), (std::vector<std::string>{"one", "two", "three", "nine"}));
}

TEST_F(NameTableTest, AllSlotsTaken_Error5UntilOneIsCleared)
{
    // The fixture has already made ten slots, and only a Shutdown lets Init choose a smaller
    // number.
    RKNameTable::Shutdown();
    ASSERT_TRUE(RKNameTable::Init(2, 8, 0));
    // A later Init adds records only, never slots.
    ASSERT_TRUE(RKNameTable::Init(10, 8, 0));
    EXPECT_EQ(RKNameTable::Add(1, 0, "a"), 1u);
    EXPECT_EQ(RKNameTable::Add(2, 0, "b"), 1u);
    EXPECT_EQ(RKNameTable::Add(3, 0, "c"), 0u);
    EXPECT_EQ(g_RKLastError, RKERR_NO_TYPE_SLOT);
    // Clear answers how many names it removed. Emptying type 1 also gives its slot back, which
    // lets type 3 in.
    EXPECT_EQ(RKNameTable::Clear(1), 1u);
    EXPECT_EQ(RKNameTable::GetName(1, 1), nullptr);
    EXPECT_EQ(RKNameTable::Add(3, 0, "c"), 1u);
}

TEST_F(NameTableTest, NoInit_FirstAddSetsUpTheRegistry)
{
    RKNameTable::Shutdown();
    // A lookup before any setup answers 0; the Add after it needs no Init.
    EXPECT_EQ(RKNameTable::GetId(kType, "a"), 0u);
    EXPECT_EQ(RKNameTable::Add(kType, 0, "a"), 1u);
    EXPECT_EQ(RKNameTable::GetId(kType, "A"), 1u);
}

TEST_F(NameTableTest, InvalidArguments_FailWithoutEffect)
{
    EXPECT_EQ(RKNameTable::Add(0, 0, "a"), 0u);
    EXPECT_EQ(RKNameTable::Add(kType, 0, nullptr), 0u);
    EXPECT_EQ(RKNameTable::GetId(kType, nullptr), 0u);
    EXPECT_EQ(RKNameTable::GetName(kType, 0), nullptr);
    EXPECT_EQ(RKNameTable::ListNames(kType), nullptr);
    EXPECT_EQ(RKNameTable::Clear(kType), 0u);
    EXPECT_FALSE(RKNameTable::Remove(kType, 1, nullptr));
    // Bad arguments are reported by the return value alone and leave the last error untouched,
    // unlike a taken id or a lack of slots.
    EXPECT_EQ(g_RKLastError, RKERR_NONE);
}

// Remove matches by id alone, by name alone, or by both together.
struct MatchCase {
    const char* name;
    std::uint32_t id;
    const char* text;
    bool removed;
};

// Uses WithParamInterface because NameTableTest already derives from testing::Test; TestWithParam
// would bring in a second copy of that base.
class NameTableMatch : public NameTableTest, public testing::WithParamInterface<MatchCase> { };

TEST_P(NameTableMatch, Remove)
{
    const MatchCase& c = GetParam();
    ASSERT_EQ(RKNameTable::Add(kType, 4, "Four"), 4u);
    ASSERT_EQ(RKNameTable::Add(kType, 7, "Seven"), 7u);
    // When both id and name are given they must belong to the same entry: 4 with "Seven" removes
    // neither, though each exists.
    EXPECT_EQ(RKNameTable::Remove(kType, c.id, c.text), c.removed);
    EXPECT_EQ(Names(kType).size(), c.removed ? 1u : 2u);
}

const MatchCase kMatchCases[] = {
    {"IdAlone_Removed", 4, nullptr, true},
    {"NameAlone_RemovedWithoutRegardToCase", 0, "fOUR", true},
    {"IdAndName_Removed", 7, "seven", true},
    {"IdAndOtherName_Kept", 4, "Seven", false},
    {"UnknownId_Kept", 5, nullptr, false},
    {"NeitherGiven_Kept", 0, nullptr, false},
};

INSTANTIATE_TEST_SUITE_P(NameTable, NameTableMatch, testing::ValuesIn(kMatchCases),
    [](const auto& info) { return std::string(info.param.name); });

// Names at the edges of the record kinds must not spill into the record
// beside them: the pool records of a kind lie next to each other in one block.
TEST_F(NameTableTest, NamesAtRecordLimits_StoredIntactAndReusedAfterRemoval)
{
    RKNameTable::Shutdown();
    ASSERT_TRUE(RKNameTable::Init(4, 2, 2)); // tiny pools, so they grow too
    const std::vector<std::size_t> lengths = {0, 1, 12, 13, 20, 21, 300};
    std::vector<std::string> names;
    for (int round = 0; round < 40; ++round) {
        for (std::size_t len : lengths) {
            std::string name = std::to_string(round) + ":";
            // Cuts or pads the round prefix to the wanted length: round 12 gives "", "1" and
            // "12:mmmmmmmmm" for lengths 0, 1 and 12. From length 12 up the whole prefix survives,
            // so those names differ between rounds.
            name.resize(len, static_cast<char>('a' + round % 26));
            names.push_back(name);
        }
    }
    // Short names repeat across rounds; those answer the id they have.
    std::vector<std::uint32_t> ids;
    for (const std::string& n : names)
        ids.push_back(RKNameTable::Add(kType, 0, n.c_str()));
    // Compared after the last Add, so damage that a later name did to a neighbouring record is
    // seen too. The empty name must get an id like the others.
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_NE(ids[i], 0u) << names[i];
        EXPECT_STREQ(RKNameTable::GetName(kType, ids[i]), names[i].c_str()) << "length " << names[i].size();
    }
    // Every second name out and back in: the records go round again.
    for (std::size_t i = 0; i < names.size(); i += 2)
        RKNameTable::Remove(kType, 0, names[i].c_str());
    // Steps of two over seven lengths alternate between rounds: the first gives up lengths 0, 12,
    // 20 and 300, the next 1, 13 and 21. Names may return under other ids, so the check below
    // looks each id up afresh instead of using ids.
    for (std::size_t i = 0; i < names.size(); i += 2)
        ASSERT_NE(RKNameTable::Add(kType, 0, names[i].c_str()), 0u);
    for (const std::string& n : names) {
        const std::uint32_t id = RKNameTable::GetId(kType, n.c_str());
        ASSERT_NE(id, 0u) << n;
        EXPECT_STREQ(RKNameTable::GetName(kType, id), n.c_str());
    }
    EXPECT_GT(RKNameTable::Clear(kType), 0u);
}

// -- Load ---------------------------------------------------------------------

std::string U16(std::uint16_t v)
{
    // Low byte first: 0x0102 becomes 02 01. The braces build the string from two chars, so a zero
    // byte is kept and does not end it.
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::string Entry(std::uint16_t id, const std::string& name)
{
    // The ending zero is added by count, since appending the literal "\0" would add nothing.
    return U16(id) + name + std::string(1, '\0');
}

// A tag, the data size in four bytes, low byte first, then the data. The size leaves out the
// header: "junk" is stored with 04 00 00 00.
std::string TagBlock(const std::string& tag, const std::string& data)
{
    const auto n = static_cast<std::uint32_t>(data.size());
    return tag
        + std::string{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
            static_cast<char>(n >> 24)}
    + data;
}

struct LoadCase {
    const char* name;
    // A std::string, not a char pointer, because the bytes contain zeros.
    std::string bytes;
    const char* tagPath;
    std::uint32_t added;
    std::vector<std::string> names; // in id order afterwards
};

class NameTableLoad : public NameTableTest, public testing::WithParamInterface<LoadCase> {
protected:
    testsupport::TempDir m_dir;
};

TEST_P(NameTableLoad, Count)
{
    const LoadCase& c = GetParam();
    // Id 2 is taken beforehand, so an entry that wants it meets error 6.
    ASSERT_EQ(RKNameTable::Add(kType, 2, "taken"), 2u);
    m_dir.Write("names.bin", c.bytes);
    RKBFile file;
    ASSERT_TRUE(file.Open(plat::ToDosPath(m_dir.File("names.bin")).c_str(), "rb"));
    // The count covers entries added by this call; "taken" appears in the names but not in the
    // count.
    EXPECT_EQ(RKNameTable::Load(kType, &file, c.tagPath), c.added);
    EXPECT_EQ(Names(kType), c.names);
}

// An entry whose id is in use is skipped and loading goes on, while a name without its ending zero
// stops it. The name limit is 512 bytes with the zero: 511 letters load, but 512 without a zero
// stop the load before the entry "x". Id 0 takes the lowest free id, here 1, so "free" is listed
// ahead of "taken".
const LoadCase kLoadCases[] = {
    {"Plain_AllAdded", U16(2) + Entry(1, "idle") + Entry(5, "shoot"), nullptr, 2, {"idle", "taken", "shoot"}},
    {"IdInUse_SkippedAndGoesOn", U16(3) + Entry(2, "other") + Entry(3, "c") + Entry(4, "d"), nullptr, 2,
        {"taken", "c", "d"}},
    {"IdZero_TakesAFreeId", U16(1) + Entry(0, "free"), nullptr, 1, {"free", "taken"}},
    {"InBlock_FoundByTag", TagBlock("XXX:", "junk") + TagBlock("TAG:", U16(1) + Entry(7, "seven")), "TAG:", 1,
        {"taken", "seven"}},
    {"MissingBlock_NothingAdded", TagBlock("XXX:", U16(1) + Entry(7, "seven")), "TAG:", 0, {"taken"}},
    {"CountBeyondData_StopsAtEnd", U16(5) + Entry(1, "one"), nullptr, 1, {"one", "taken"}},
    {"NameCutByEnd_Stops", U16(2) + Entry(1, "one") + U16(3) + "thr", nullptr, 1, {"one", "taken"}},
    {"NameOf511_Accepted", U16(1) + Entry(1, std::string(511, 'n')), nullptr, 1,
        {std::string(511, 'n'), "taken"}},
    {"NameFills512WithoutZero_Stops", U16(2) + U16(1) + std::string(512, 'n') + Entry(3, "x"), nullptr, 0,
        {"taken"}},
    {"Empty_NothingAdded", "", nullptr, 0, {"taken"}},
};

INSTANTIATE_TEST_SUITE_P(NameTable, NameTableLoad, testing::ValuesIn(kLoadCases),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
