/*
 * Checks the C-style text functions, the number parser, the random generator and the allocator of
 * rigkit against exact results. The text functions and the parser are tested by tables: each row
 * holds a test name, the inputs and the expected answer, and one parameterised test runs per row.
 * Comparison, copy and search rows also carry an enumerator that picks the function to call.
 * Expected pointers are written as offsets, with negative markers for the other outcomes. The
 * random generator keeps its state between calls, so its tests either seed it first or run in a
 * process of their own.
 */
#include "rigkit/memory.h"
#include "rigkit/random.h"
#include "rigkit/rkstring.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

using namespace std::string_view_literals;

namespace {

// -- Comparisons ------------------------------------------------------------

enum class CmpFn { Cmp, NCmp, ICmp, NICmp };

// One comparison. Only the NCmp and NICmp rows use n; the Cmp and ICmp rows put 0 there. The name
// becomes the end of the gtest name, so it must be unique in its table and use only letters,
// digits and underscores.
struct CompareCase {
    const char* name;
    CmpFn fn;
    const char* a;
    const char* b;
    std::uint32_t n;
    int expected;
};

// Brings the four signatures down to one call, so that a single test body can serve every row.
int RunCompare(const CompareCase& c)
{
    switch (c.fn) {
    case CmpFn::Cmp:
        return RKStrCmp(c.a, c.b);
    case CmpFn::NCmp:
        return RKStrNCmp(c.a, c.b, c.n);
    case CmpFn::ICmp:
        return RKStrICmp(c.a, c.b);
    case CmpFn::NICmp:
        return RKStrNICmp(c.a, c.b, c.n);
    }
    // Reached only when fn holds none of the four enumerators. A difference of two bytes lies
    // between -255 and 255, so this value cannot match a row by chance.
    return 0x7FFF;
}

class StringCompare : public testing::TestWithParam<CompareCase> { };

// Compares the exact number, not just its sign. An implementation that answers -1, 0 or 1 would
// fail the "abD" against "ABa" row, which wants 'd' - 'a' = 3.
TEST_P(StringCompare, AnswersDifferenceOfLastPair)
{
    EXPECT_EQ(RunCompare(GetParam()), GetParam().expected);
}

// Null sorts before any text, even the empty one, and two nulls are equal. Bytes count as
// unsigned: 0xE9 against 'a' gives 233 - 97 = 136, where signed characters would give -120. When
// one text ends first, its zero takes part in the difference, so "ab" against "ABc" gives 0 - 'c'.
// The folding rows expect the difference of the lower-case letters.
const CompareCase kCompareCases[] = {
    {"ICmp_MixedCase_Equal", CmpFn::ICmp, "Abc", "aBC", 0, 0},
    {"ICmp_NullA_MinusOne", CmpFn::ICmp, nullptr, "abc", 0, -1},
    {"ICmp_NullAEmptyB_MinusOne", CmpFn::ICmp, nullptr, "", 0, -1},
    {"ICmp_NullB_One", CmpFn::ICmp, "abc", nullptr, 0, 1},
    {"ICmp_BothNull_Zero", CmpFn::ICmp, nullptr, nullptr, 0, 0},
    {"ICmp_Differs_LowerCasedDifference", CmpFn::ICmp, "abD", "ABa", 0, 'd' - 'a'},
    // '[' sits between the upper and lower letters: folding must not touch it.
    {"ICmp_Bracket_NotFolded", CmpFn::ICmp, "[", "a", 0, '[' - 'a'},
    {"ICmp_HighBytes_NotFolded", CmpFn::ICmp, "\xC9", "\xE9", 0, 0xC9 - 0xE9},
    {"ICmp_PrefixA_NegativeNextByte", CmpFn::ICmp, "ab", "ABc", 0, -'c'},
    {"NICmp_EqualPrefix_Zero", CmpFn::NICmp, "abcX", "ABCy", 3, 0},
    {"NICmp_DiffersInsideN_Difference", CmpFn::NICmp, "abX", "aby", 3, 'x' - 'y'},
    {"NICmp_ZeroN_Zero", CmpFn::NICmp, "a", "b", 0, 0},
    {"NICmp_NLongerThanTexts_Zero", CmpFn::NICmp, "ab", "AB", 100, 0},
    {"NICmp_NullA_MinusOne", CmpFn::NICmp, nullptr, "a", 5, -1},
    {"Cmp_Equal_Zero", CmpFn::Cmp, "abc", "abc", 0, 0},
    {"Cmp_CaseDiffers_Difference", CmpFn::Cmp, "a", "A", 0, 'a' - 'A'},
    {"Cmp_HighByte_ComparesUnsigned", CmpFn::Cmp, "\xE9", "a", 0, 0xE9 - 'a'},
    {"Cmp_LongerA_PositiveByte", CmpFn::Cmp, "abc", "ab", 0, 'c'},
    {"Cmp_NullA_MinusOne", CmpFn::Cmp, nullptr, "", 0, -1},
    {"Cmp_NullB_One", CmpFn::Cmp, "", nullptr, 0, 1},
    {"NCmp_EqualPrefix_Zero", CmpFn::NCmp, "abcd", "abce", 3, 0},
    {"NCmp_CaseDiffersInsideN_Difference", CmpFn::NCmp, "aB", "ab", 2, 'B' - 'b'},
    {"NCmp_ZeroN_Zero", CmpFn::NCmp, "x", "y", 0, 0},
};

// The lambda names each test after its row, so a failure shows which case broke instead of an
// index.
INSTANTIATE_TEST_SUITE_P(Cases, StringCompare, testing::ValuesIn(kCompareCases),
    [](const auto& info) { return std::string(info.param.name); });

// -- Copies -----------------------------------------------------------------

enum class CopyFn { Copy, CopyBounded, NCopy, Cat };

// Both markers are negative because every offset from 0 upwards is a possible position in the
// buffer.
constexpr int kAnswersNull = -1;
// For RKStrNCopy, whose result is not looked at. The test then checks only the bytes of the
// buffer.
constexpr int kAnswersNothing = -2;

// One copy into a 16-byte buffer. The initial text with its zero, and whatever the call writes,
// must fit in it.
struct CopyCase {
    const char* name;
    CopyFn fn;
    const char* dst; // initial text of the destination; null passes a null dst
    const char* src;
    std::uint32_t n; // n of RKStrNCopy, buffer size of RKStrCopyBounded
    std::string_view bufferAfter; // leading bytes of the destination afterwards
    int answer; // offset of the answered pointer in dst, or kAnswersNull / kAnswersNothing
};

class StringCopy : public testing::TestWithParam<CopyCase> { };

// Prepares the buffer, makes the one call the row asks for, then checks the answered pointer and
// the bytes left behind.
TEST_P(StringCopy, WritesAndAnswers)
{
    const CopyCase& c = GetParam();
    std::array<char, 16> buffer;
    // The filler makes stray writes visible: a '#' expected after the final zero proves that the
    // call stopped there.
    buffer.fill('#');
    char* dst = nullptr;
    if (c.dst != nullptr) {
        // The zero is copied too, so "xy" leaves x, y, zero, '#'. The expected bytes of the rows
        // count on this layout.
        std::memcpy(buffer.data(), c.dst, std::strlen(c.dst) + 1);
        dst = buffer.data();
    }

    const char* answer = nullptr;
    switch (c.fn) {
    case CopyFn::Copy:
        answer = RKStrCopy(dst, c.src);
        break;
    case CopyFn::CopyBounded:
        answer = RKStrCopyBounded(dst, c.n, c.src);
        break;
    case CopyFn::NCopy:
        RKStrNCopy(dst, c.src, c.n);
        break;
    case CopyFn::Cat:
        answer = RKStrCat(dst, c.src);
        break;
    }

    // With kAnswersNothing neither branch applies and answer stays unchecked.
    if (c.answer == kAnswersNull) {
        EXPECT_EQ(answer, nullptr);
    } else if (c.answer >= 0) {
        EXPECT_EQ(answer, buffer.data() + c.answer);
    }
    // The length comes from the expected view, not from a terminator, so bytes behind an embedded
    // zero are compared as well.
    EXPECT_EQ(std::string_view(buffer.data(), c.bufferAfter.size()), c.bufferAfter);
}

// The sv suffix keeps embedded zeros, which a plain C string would lose. Copying "" over "xy"
// changes just the first byte and gives zero, y, zero, '#'. RKStrNCopy does not pad as strncpy
// does: "ab" with n = 5 over "wxyz" writes a, b and one zero, and z survives. A null source
// empties the destination in the copy rows with room for a zero, but leaves it unchanged for
// RKStrNCopy and RKStrCat.
const CopyCase kCopyCases[] = {
    {"Copy_Text_AnswersItsZero", CopyFn::Copy, "", "abc", 0, "abc\0#"sv, 3},
    {"Copy_EmptySource_EmptiesAndAnswersDst", CopyFn::Copy, "xy", "", 0, "\0y\0#"sv, 0},
    {"Copy_NullSource_EmptiesAndAnswersDst", CopyFn::Copy, "xy", nullptr, 0, "\0y\0#"sv, 0},
    {"Copy_NullDst_AnswersNull", CopyFn::Copy, nullptr, "abc", 0, "####"sv, kAnswersNull},
    {"CopyBounded_LongSource_CutAndTerminated", CopyFn::CopyBounded, "", "abcdef", 4, "abc\0#"sv, 3},
    {"CopyBounded_ExactFit_Copied", CopyFn::CopyBounded, "", "abc", 4, "abc\0#"sv, 3},
    {"CopyBounded_SizeOne_OnlyZero", CopyFn::CopyBounded, "xy", "abc", 1, "\0y\0#"sv, 0},
    {"CopyBounded_ZeroSize_WritesNothing", CopyFn::CopyBounded, "xy", "abc", 0, "xy\0#"sv, kAnswersNull},
    {"CopyBounded_NullSource_Empties", CopyFn::CopyBounded, "xy", nullptr, 8, "\0y\0#"sv, 0},
    {"NCopy_ShortSource_WritesZero", CopyFn::NCopy, "wxyz", "ab", 5, "ab\0z\0#"sv, kAnswersNothing},
    {"NCopy_SourceLengthN_NoZero", CopyFn::NCopy, "wxyz", "abc", 3, "abcz\0#"sv, kAnswersNothing},
    {"NCopy_LongSource_CutWithoutZero", CopyFn::NCopy, "wxyz", "abcdef", 2, "abyz\0#"sv, kAnswersNothing},
    {"NCopy_EmptySource_WritesZero", CopyFn::NCopy, "wxyz", "", 1, "\0xyz\0#"sv, kAnswersNothing},
    {"NCopy_ZeroN_WritesNothing", CopyFn::NCopy, "wxyz", "", 0, "wxyz\0#"sv, kAnswersNothing},
    {"NCopy_NullSource_WritesNothing", CopyFn::NCopy, "wxyz", nullptr, 4, "wxyz\0#"sv, kAnswersNothing},
    {"Cat_Text_AnswersNewEnd", CopyFn::Cat, "ab", "cd", 0, "abcd\0#"sv, 4},
    {"Cat_EmptyDst_Copies", CopyFn::Cat, "", "cd", 0, "cd\0#"sv, 2},
    {"Cat_NullSource_AnswersNullUnchanged", CopyFn::Cat, "ab", nullptr, 0, "ab\0#"sv, kAnswersNull},
    {"Cat_NullDst_AnswersNull", CopyFn::Cat, nullptr, "cd", 0, "####"sv, kAnswersNull},
};

INSTANTIATE_TEST_SUITE_P(Cases, StringCopy, testing::ValuesIn(kCopyCases),
    [](const auto& info) { return std::string(info.param.name); });

// -- Searches ---------------------------------------------------------------

enum class FindFn { Chr, IChr, RChr };

// One search for the character c in s, with the expected place given as an offset from the start
// of s.
struct FindCase {
    const char* name;
    FindFn fn;
    const char* s;
    char c;
    int offset; // kAnswersNull when absent
};

class StringFind : public testing::TestWithParam<FindCase> { };

TEST_P(StringFind, AnswersPosition)
{
    const FindCase& c = GetParam();
    const char* found = nullptr;
    switch (c.fn) {
    case FindFn::Chr:
        found = RKStrChr(c.s, c.c);
        break;
    case FindFn::IChr:
        found = RKStrIChr(c.s, c.c);
        break;
    case FindFn::RChr:
        found = RKStrRChr(c.s, c.c);
        break;
    }
    // Rows with a null text must use kAnswersNull, because the other branch adds the offset to s.
    if (c.offset == kAnswersNull) {
        EXPECT_EQ(found, nullptr);
    } else {
        EXPECT_EQ(found, c.s + c.offset);
    }
}

// Looking for the zero character answers null, unlike strchr, which would answer the terminator.
// In "C:\games\pool\a.bmp" the backslashes stand at 2, 8 and 13, so the search from the right must
// answer 13.
const FindCase kFindCases[] = {
    {"Chr_Present_First", FindFn::Chr, "a\\b\\c", '\\', 1},
    {"Chr_Zero_Null", FindFn::Chr, "abc", '\0', kAnswersNull},
    {"Chr_Absent_Null", FindFn::Chr, "abc", 'd', kAnswersNull},
    {"Chr_OtherCase_Null", FindFn::Chr, "abc", 'B', kAnswersNull},
    {"Chr_NullText_Null", FindFn::Chr, nullptr, 'a', kAnswersNull},
    {"Chr_HighByte_Found", FindFn::Chr, "x\xE9", '\xE9', 1},
    {"IChr_LowerForUpper_First", FindFn::IChr, "xyAba", 'a', 2},
    {"IChr_UpperForLower_First", FindFn::IChr, "xyab", 'B', 3},
    {"IChr_Zero_Null", FindFn::IChr, "abc", '\0', kAnswersNull},
    {"IChr_NullText_Null", FindFn::IChr, nullptr, 'a', kAnswersNull},
    {"RChr_Path_LastBackslash", FindFn::RChr, "C:\\games\\pool\\a.bmp", '\\', 13},
    {"RChr_Single_ThatOne", FindFn::RChr, "abc", 'a', 0},
    {"RChr_Zero_Null", FindFn::RChr, "abc", '\0', kAnswersNull},
    {"RChr_Absent_Null", FindFn::RChr, "abc", 'd', kAnswersNull},
    {"RChr_NullText_Null", FindFn::RChr, nullptr, '\\', kAnswersNull},
};

INSTANTIATE_TEST_SUITE_P(Cases, StringFind, testing::ValuesIn(kFindCases),
    [](const auto& info) { return std::string(info.param.name); });

// Null counts as length 0, the same as an empty text.
TEST(StringLen, NullAndText)
{
    EXPECT_EQ(RKStrLen(nullptr), 0u);
    EXPECT_EQ(RKStrLen(""), 0u);
    EXPECT_EQ(RKStrLen("a\\b.txt"), 7u);
}

// -- RKAtoi -----------------------------------------------------------------

struct AtoiCase {
    const char* name;
    const char* text;
    std::int32_t expected;
};

class StringAtoi : public testing::TestWithParam<AtoiCase> { };

// Text without a usable number gives 0, so this value alone cannot tell a failure from a real
// zero.
TEST_P(StringAtoi, Value)
{
    EXPECT_EQ(RKAtoi(GetParam().text), GetParam().expected);
}

// A '+' is not a sign here and stops the parse at once, giving 0. Overflow keeps the low 32 bits:
// 4294967297 is 2^32 + 1 and gives 1. The "\xA0" "5" literal is split because a hex escape takes
// every hex digit after it and would swallow the 5.
const AtoiCase kAtoiCases[] = {
    {"Minus_Negative", "-7", -7},
    {"Plus_Zero", "+7", 0},
    {"TrailingLetters_DigitsOnly", "12ab", 12},
    {"LeadingBlanksAndControls_Skipped", " \t\r\n\x01 42", 42},
    {"BlankAfterMinus_Zero", "- 5", 0},
    {"TwoMinus_Zero", "--5", 0},
    {"HighByteFirst_NotSkipped",
        "\xA0"
        "5",
        0},
    {"NoDigits_Zero", "abc", 0},
    {"Empty_Zero", "", 0},
    {"Null_Zero", nullptr, 0},
    {"AboveInt32_Wraps", "2147483648", INT32_MIN},
    {"Int32Min_Exact", "-2147483648", INT32_MIN},
    {"Above32Bits_Wraps", "4294967297", 1},
    {"LongDigitRun_Wraps", "99999999999999999999", static_cast<std::int32_t>(0x630FFFFFu)},
};

INSTANTIATE_TEST_SUITE_P(Cases, StringAtoi, testing::ValuesIn(kAtoiCases),
    [](const auto& info) { return std::string(info.param.name); });

// -- RKRandom ---------------------------------------------------------------

const std::uint32_t kFirstSix[] = {0xEA0B, 0x2AB1, 0x91B0, 0x8105, 0xA50A, 0xDB51};

TEST(Random, Unseeded_StartsTheFixedSequence)
{
    // Only a fresh process shows the generator before any seeding.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style starts the test binary again for the child, so draws made by earlier
    // tests do not carry over. Expectations failing in the child would not reach the parent, so
    // the result travels as the exit code.
    EXPECT_EXIT(
        {
            bool same = true;
            for (std::uint32_t want : kFirstSix) {
                same = same && RKRandom() == want;
            }
            std::exit(same ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Random, Seed_RestartsTheSequence)
{
    // Moves the generator away from its start, so that seeding has something to undo.
    for (int i = 0; i < 100; ++i) {
        RKRandom();
    }
    RKRandomSeed();
    for (std::uint32_t want : kFirstSix) {
        EXPECT_EQ(RKRandom(), want);
    }
}

// Checks an additive recurrence on the outputs themselves: out[56] must be out[25] + out[0], cut
// to 16 bits.
TEST(Random, Sequence_SumOfOutputs31And56Back)
{
    // Runs well past the end of the state words, so the indices wrap.
    RKRandomSeed();
    std::vector<std::uint32_t> out;
    for (int i = 0; i < 300; ++i) {
        out.push_back(RKRandom());
    }
    // Starts at 56 because earlier outputs have no predecessor 56 places back.
    for (std::size_t i = 56; i < out.size(); ++i) {
        ASSERT_EQ(out[i], (out[i - 31] + out[i - 56]) & 0xFFFFu) << "at " << i;
    }
    // The mask above bounds the outputs from 56 on; this loop also covers the first 56.
    for (std::uint32_t v : out) {
        ASSERT_LE(v, 0xFFFFu);
    }
}

// -- RKAlloc ----------------------------------------------------------------

TEST(Alloc, ZeroFillFlag_BlockIsZero)
{
    constexpr std::uint32_t kSize = 1000;
    // Dirty a block of the same size first, so a reused block shows any
    // missing fill even without the sanitizer's own filling.
    auto* dirty = static_cast<unsigned char*>(RKAlloc(kSize, 0));
    ASSERT_NE(dirty, nullptr);
    std::memset(dirty, 0xA5, kSize);
    RKFree(dirty);

    // Must ask for the same size as the dirtied block, or the allocator is less likely to hand
    // that memory out again.
    auto* block = static_cast<unsigned char*>(RKAlloc(kSize, kRKAllocZeroFill));
    ASSERT_NE(block, nullptr);
    for (std::uint32_t i = 0; i < kSize; ++i) {
        ASSERT_EQ(block[i], 0) << "at " << i;
    }
    RKFree(block);

    // A request for no bytes still answers a pointer, and the caller has to free it like any
    // other.
    void* empty = RKAlloc(0, 0);
    EXPECT_NE(empty, nullptr);
    RKFree(empty);
    // Freeing null must do nothing; a crash here would end the whole test program.
    RKFree(nullptr);
}

} // namespace
