/*
 * Checks an LZ packer and its unpacker against exact byte streams, generated inputs and damaged
 * data. A stream holds a width selector, a big-endian token count, one flag bit per token, then
 * literals and two-byte match codes. Compress packs through the library, while Tokens decodes the
 * result without it, so a mistake shared by packer and unpacker still shows. Case tables feed the
 * parameterised suites, and the tests share no mutable state.
 */
#include "rigkit/lz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Compress(const Bytes& in)
{
    Bytes out(static_cast<std::size_t>(RKLZMaxPacked(static_cast<std::uint32_t>(in.size()))));
    const std::uint32_t n = RKLZCompress(out.data(), in.data(), static_cast<std::uint32_t>(in.size()));
    // EXPECT rather than ASSERT, since gtest's fatal checks only compile in functions that return
    // void.
    EXPECT_LE(n, out.size());
    out.resize(n);
    return out;
}

Bytes FromText(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// A literal carries length 1, so adding up the lengths of a token list gives the unpacked size
// without telling the two kinds apart.
struct Token {
    bool match;
    std::uint32_t literalOrDistance;
    std::uint32_t length;
};

// An independent reading of the stream, to check what the packer chose.
std::vector<Token> Tokens(const Bytes& s)
{
    // Reads go through at(), so a stream shorter than its header promises throws and fails the
    // test instead of reading past the vector.
    std::vector<Token> out;
    const int countBytes = s.at(0) == 2 ? 4 : (s.at(0) == 1 ? 2 : 1);
    std::uint32_t count = 0;
    for (int i = 0; i < countBytes; ++i)
        count = (count << 8) | s.at(static_cast<std::size_t>(1 + i));
    const std::size_t flags = static_cast<std::size_t>(1 + countBytes);
    // Flag bytes are rounded up: 7 tokens take one byte, 9 take two. Literals and match codes
    // follow directly.
    std::size_t at = flags + (count + 7) / 8;
    for (std::uint32_t t = 0; t < count; ++t) {
        // Flags run from the top bit down. 0x40 with two tokens means a literal, then a match.
        if (s.at(flags + t / 8) & (0x80 >> (t % 8))) {
            // The upper ten bits hold distance - 1 and the lower six length - 3, giving distances
            // 1 to 1024 and lengths 3 to 66. 0x109E reads as 66 and 30: distance 67, length 33.
            const std::uint32_t code = (s.at(at) << 8) | s.at(at + 1);
            out.push_back({true, (code >> 6) + 1, (code & 0x3F) + 3});
            at += 2;
        } else {
            out.push_back({false, s.at(at++), 1});
        }
    }
    EXPECT_EQ(at, s.size()) << "bytes after the last token";
    return out;
}

// -- Exact streams ----------------------------------------------------------

struct StreamCase {
    // Becomes the test's name suffix through the lambda at the instantiation, so it must be unique
    // in its table and use only letters, digits and underscores.
    const char* name;
    Bytes input;
    Bytes stream;
};

class LzStream : public testing::TestWithParam<StreamCase> { };

TEST_P(LzStream, CompressesToExactBytes)
{
    const StreamCase& c = GetParam();
    EXPECT_EQ(Compress(c.input), c.stream);
    Bytes back(c.input.size() + 8, 0xEE);
    // The unpacker gets the expected stream, not the packer's output, so each direction is tested
    // by itself.
    EXPECT_EQ(RKLZDecompress(c.stream.data(), static_cast<std::uint32_t>(c.stream.size()), back.data(),
                  static_cast<std::uint32_t>(c.input.size())),
        c.input.size());
    back.resize(c.input.size());
    EXPECT_EQ(back, c.input);
}

// The bytes can be read with the layout in Tokens. For "abcXabcYabc", flags 0x0A mark tokens 4 and
// 6 of seven as matches: 0x00C0 is distance 4, length 3, and 0x01C0 is distance 8, length 3. The
// six a's become one literal and 0x0002, distance 1 and length 5; a match may overlap the bytes it
// is producing.
const StreamCase kStreamCases[] = {
    {"SixAs_LiteralThenRun", FromText("aaaaaa"), {0x00, 0x02, 0x40, 0x61, 0x00, 0x02}},
    {"OneByte_OneLiteral", FromText("q"), {0x00, 0x01, 0x00, 0x71}},
    {"TwoRepeats_TooShortForMatch", FromText("abab"), {0x00, 0x04, 0x00, 0x61, 0x62, 0x61, 0x62}},
    // At position 8 both earlier "abc" match 3 bytes: the farthest is kept.
    {"EqualMatches_FarthestWins", FromText("abcXabcYabc"),
        {0x00, 0x07, 0x0A, 0x61, 0x62, 0x63, 0x58, 0x00, 0xC0, 0x59, 0x01, 0xC0}},
    // 100 bytes: a literal, then 66 (the longest) from distance 1, then 33
    // from the farthest start that matches (distance 67).
    {"LongRun_SplitAt66", Bytes(100, 'a'), {0x00, 0x03, 0x60, 0x61, 0x00, 0x3F, 0x10, 0x9E}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LzStream, testing::ValuesIn(kStreamCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LzHeader, TokenCountWidthFollowsCount)
{
    // Every byte value once: no match is possible, one token per byte.
    Bytes distinct(256);
    for (int i = 0; i < 256; ++i)
        distinct[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    Bytes s = Compress(distinct);
    // 256 tokens no longer fit one count byte, so selector 1 announces two bytes, 0x01 0x00. With
    // one byte less, 255 still fits as 0xFF under selector 0.
    EXPECT_EQ((Bytes{s[0], s[1], s[2]}), (Bytes{0x01, 0x01, 0x00}));

    distinct.pop_back();
    s = Compress(distinct);
    EXPECT_EQ((Bytes{s[0], s[1]}), (Bytes{0x00, 0xFF}));

    // A hand-made stream with the 4-byte count unpacks as well.
    const Bytes wide = {0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 'x', 'y', 'z'};
    Bytes out(3);
    EXPECT_EQ(RKLZDecompress(wide.data(), static_cast<std::uint32_t>(wide.size()), out.data(), 3), 3u);
    EXPECT_EQ(out, FromText("xyz"));
}

// -- Round trips ------------------------------------------------------------

enum class Shape { kRandom, kZeros, kText, kFewSymbols, kPeriod1024, kPeriod1025 };

struct RoundTripCase {
    const char* name;
    Shape shape;
    std::uint32_t size;
};

// The output depends on the arguments alone, as mt19937 yields the same sequence for a given seed;
// a failing case can therefore be repeated. For the periodic shapes the repeating block is drawn
// before the main loop starts.
Bytes Make(Shape shape, std::uint32_t size, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes b(size);
    const std::string words = "the cue ball rolls to the rail and back ";
    Bytes period;
    if (shape == Shape::kPeriod1024 || shape == Shape::kPeriod1025) {
        period.resize(shape == Shape::kPeriod1024 ? 1024 : 1025);
        for (auto& v : period)
            v = static_cast<std::uint8_t>(rng());
    }
    for (std::uint32_t i = 0; i < size; ++i) {
        switch (shape) {
        case Shape::kRandom:
            b[i] = static_cast<std::uint8_t>(rng());
            break;
        case Shape::kZeros:
            b[i] = 0;
            break;
        case Shape::kText:
            // Steps through the phrase seven letters at a time with a jitter of 0 to 2, so letter
            // frequencies resemble text while repeats stay irregular.
            b[i] = static_cast<std::uint8_t>(words[(i * 7 + rng() % 3) % words.size()]);
            break;
        case Shape::kFewSymbols:
            b[i] = static_cast<std::uint8_t>('a' + rng() % 3);
            break;
        case Shape::kPeriod1024:
        case Shape::kPeriod1025:
            b[i] = period[i % period.size()];
            break;
        }
    }
    return b;
}

class LzRoundTrip : public testing::TestWithParam<RoundTripCase> { };

TEST_P(LzRoundTrip, UnpacksToInputWithinLimits)
{
    const RoundTripCase& c = GetParam();
    const Bytes in = Make(c.shape, c.size, c.size * 31 + static_cast<std::uint32_t>(c.shape));
    const Bytes s = Compress(in);
    ASSERT_LE(s.size(), RKLZMaxPacked(c.size));

    // Counts the bytes made before the current token. A match may reach back no further than that,
    // so it is compared before the token's own length is added.
    std::uint64_t produced = 0;
    for (const Token& t : Tokens(s)) {
        if (t.match) {
            EXPECT_GE(t.literalOrDistance, 1u);
            EXPECT_LE(t.literalOrDistance, produced) << "match before the start";
            EXPECT_LE(t.literalOrDistance, 1024u);
            EXPECT_GE(t.length, 3u);
            EXPECT_LE(t.length, 66u);
        }
        produced += t.length;
    }
    EXPECT_EQ(produced, in.size());

    // Sixteen marker bytes follow the requested size; a write past the end would change one of
    // them.
    Bytes out(in.size() + 16, 0xA5);
    EXPECT_EQ(RKLZDecompress(s.data(), static_cast<std::uint32_t>(s.size()), out.data(), c.size), c.size);
    EXPECT_TRUE(std::all_of(out.begin() + c.size, out.end(), [](std::uint8_t v) { return v == 0xA5; }));
    out.resize(c.size);
    EXPECT_EQ(out, in);
}

// Sizes sit around the format's limits. Zeros_3 leaves two bytes after its first literal, too few
// for a match, while Zeros_67 is one literal plus a longest match of 66. Random_70000 takes nearly
// one token per byte, more than the 65535 that two count bytes can hold. A period of 1025 repeats
// one byte beyond the longest distance.
const RoundTripCase kRoundTripCases[] = {
    {"Random_1", Shape::kRandom, 1},
    {"Random_3", Shape::kRandom, 3},
    {"Random_67", Shape::kRandom, 67},
    {"Random_4096", Shape::kRandom, 4096},
    {"Random_70000_WideCount", Shape::kRandom, 70000},
    {"Zeros_2", Shape::kZeros, 2},
    {"Zeros_3", Shape::kZeros, 3},
    {"Zeros_67", Shape::kZeros, 67},
    {"Zeros_100000", Shape::kZeros, 100000},
    {"Text_5000", Shape::kText, 5000},
    {"FewSymbols_20000", Shape::kFewSymbols, 20000},
    {"Period1024_5000_MatchesAtWindowEdge", Shape::kPeriod1024, 5000},
    {"Period1025_5000_OutOfWindow", Shape::kPeriod1025, 5000},
};

INSTANTIATE_TEST_SUITE_P(Cases, LzRoundTrip, testing::ValuesIn(kRoundTripCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LzCompress, RepeatAtWindowEdgeUsesFullDistance)
{
    // Two whole periods: each byte of the second half equals the one 1024 before it, the largest
    // distance ten bits can express.
    const Bytes in = Make(Shape::kPeriod1024, 2048, 7);
    bool sawFullDistance = false;
    for (const Token& t : Tokens(Compress(in)))
        sawFullDistance = sawFullDistance || (t.match && t.literalOrDistance == 1024);
    EXPECT_TRUE(sawFullDistance);
}

// -- Damaged streams --------------------------------------------------------

struct DamagedCase {
    const char* name;
    Bytes stream;
};

class LzDamaged : public testing::TestWithParam<DamagedCase> { };

TEST_P(LzDamaged, AnswersZeroWithinOutput)
{
    const Bytes& s = GetParam().stream;
    Bytes out(64, 0xEE);
    // The unpacker is told of 32 bytes although the buffer has 64. The first half may hold partial
    // output after a failure, so only the second is checked for stray writes.
    EXPECT_EQ(
        RKLZDecompress(s.empty() ? nullptr : s.data(), static_cast<std::uint32_t>(s.size()), out.data(), 32),
        0u);
    EXPECT_TRUE(std::all_of(out.begin() + 32, out.end(), [](std::uint8_t v) { return v == 0xEE; }));
}

// Each stream breaks one rule. Nine tokens need two flag bytes but FlagsCutShort has one. In
// MatchTooFarBack, 0x0042 asks for distance 2 when a single byte exists. LiteralMissing shows that
// output already made does not count: the answer is 0, not 1.
const DamagedCase kDamagedCases[] = {
    {"Empty", {}},
    {"UnknownCountWidth", {0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x61}},
    {"CountCutShort", {0x01, 0x00}},
    {"NoTokens", {0x00, 0x00}},
    {"FlagsCutShort", {0x00, 0x09, 0x00}},
    {"LiteralMissing", {0x00, 0x02, 0x00, 0x61}},
    {"MatchCodeCutShort", {0x00, 0x02, 0x40, 0x61, 0x00}},
    {"MatchFirst_BeforeStart", {0x00, 0x01, 0x80, 0x00, 0x02}},
    {"MatchTooFarBack", {0x00, 0x02, 0x40, 0x61, 0x00, 0x42}},
    {"MaxDistanceOnShortOutput", {0x00, 0x02, 0x40, 0x61, 0xFF, 0xFF}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LzDamaged, testing::ValuesIn(kDamagedCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LzDecompress, StopsAtRequestedSize)
{
    const Bytes s = {0x00, 0x02, 0x40, 0x61, 0x00, 0x02};
    Bytes out(8, 0xEE);
    // The stream makes six bytes, a literal and a match of five; the limit of 4 cuts that match
    // after three, and this counts as success.
    EXPECT_EQ(RKLZDecompress(s.data(), static_cast<std::uint32_t>(s.size()), out.data(), 4), 4u);
    EXPECT_EQ(out, (Bytes{'a', 'a', 'a', 'a', 0xEE, 0xEE, 0xEE, 0xEE}));
    // A stream that ends early answers what it made.
    Bytes big(16, 0);
    EXPECT_EQ(RKLZDecompress(s.data(), static_cast<std::uint32_t>(s.size()), big.data(), 16), 6u);
}

} // namespace
