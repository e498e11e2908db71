/*
 * Loads a table's camera views, ball rack, cushions and pockets, and the pictures that tell cloth
 * from rail. LoadTableGeometry tries the text file first and turns to the table's block in
 * table.dat only when the text does not open. Both parsers fill a local Geometry, which Commit
 * copies to the globals once the last value has been read, so a parse that fails midway leaves
 * them cleared. The front end gets the views after that commit, because they are taken from the
 * globals. The pictures load separately, and TableMapAt depends on them and not on the geometry.
 */
#include "game/core/geometry.h"

#include "game/core/balls.h"
#include "game/core/catalogue.h"
#include "game/core/errorbox.h"
#include "game/core/frontend.h"
#include "game/core/prefs.h"
#include "game/core/textids.h"
#include "game/core/util.h"
#include "platform/file.h"
#include "rigkit/byteorder.h"
#include "rigkit/file.h"
#include "rigkit/window.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

TableViewPresets g_TableViewPresets = {};
Vec3 g_HeadString[2] = {};
CushionEdge g_CushionEdges[kMaxCushionEdges] = {};
std::int32_t g_CushionEdgeCount = 0;
// A closed outline: the last point repeats the first, so k corners take k + 1 entries and the
// count includes the closing one.
CushionPoint g_CushionOutline[kMaxCushionPoints] = {};
std::int32_t g_CushionPointCount = 0;
Pocket g_Pockets[kMaxPockets] = {};
std::int32_t g_PocketCount = 0;

// Tabletop and rails share one fixed square size, so a single index addresses the same spot in
// both; the floor has a fixed width but its own height.
BallTexture g_TabletopTexture;
BallTexture g_RailsTexture;
BallTexture g_FloorTexture;

namespace {

// 1/12 in single precision: picture pixels to table units.
constexpr float kPixelToUnit = 0.083333336f;
// More than any real geometry.ini; a longer file is taken as damaged.
constexpr std::int64_t kMaxTextSize = 1 << 20;
// Three bytes a pixel, which the index arithmetic of TableMapAt relies on.
constexpr std::uint32_t kPictureBits = 24;

// Everything a reader fills, so that a damaged file leaves no half-read
// table behind.
struct Geometry {
    TableViewPresets presets;
    Vec3 rack[kBallCount];
    Vec3 headString[2];
    CushionEdge edges[kMaxCushionEdges];
    std::int32_t edgeCount;
    CushionPoint outline[kMaxCushionPoints];
    std::int32_t pointCount;
    Pocket pockets[kMaxPockets];
    std::int32_t pocketCount;
};

// Copies whole arrays, not just the filled part. As g starts zeroed, entries past the new counts
// become zero and nothing of a larger, earlier table stays behind them.
void Commit(const Geometry& g)
{
    g_TableViewPresets = g.presets;
    for (int i = 0; i < kBallCount; ++i)
        g_RackPositions[i] = g.rack[i];
    g_HeadString[0] = g.headString[0];
    g_HeadString[1] = g.headString[1];
    std::memcpy(g_CushionEdges, g.edges, sizeof g_CushionEdges);
    g_CushionEdgeCount = g.edgeCount;
    std::memcpy(g_CushionOutline, g.outline, sizeof g_CushionOutline);
    g_CushionPointCount = g.pointCount;
    std::memcpy(g_Pockets, g.pockets, sizeof g_Pockets);
    g_PocketCount = g.pocketCount;
}

// While null, a refusal shows the error box; a handler takes the place of the box, and the reader
// still fails after it returns.
TableOverflowHandler g_OverflowHandler = nullptr;

// Data beyond what the game plays: the tables cannot hold it, or the view
// cannot use it.
bool Refuse()
{
    // The answer is always true so that a check can be written as "condition && Refuse()" and read
    // as "this is bad"; the caller then returns false.
    if (g_OverflowHandler != nullptr)
        g_OverflowHandler();
    else
        FatalErrorBoxText(1, LookupText(kTextFileMissing));
    return true;
}

// Takes 64 bits so that a count from the file, even with one added for the closing point, is
// compared before it is narrowed to an index.
bool TooMany(std::uint64_t count, std::uint64_t capacity)
{
    return count > capacity && Refuse();
}

// The view commands need the last preset, preset 2 and a count to take a
// modulo by, so a table has at least three.
bool BadPresetCount(std::uint64_t count)
{
    return (count < kMinViewPresets || count > kMaxViewPresets) && Refuse();
}

// A view straight down has no screen basis.
bool AnyPresetVertical(const TableViewPresets& presets)
{
    // The count must have passed BadPresetCount, as it bounds the walk through the array. The
    // comparison is exact: an eye at (3, 4, 50) looking at (3, 4, 0) is refused, one at (3, 4.5,
    // 50) is not.
    for (std::uint32_t i = 0; i < presets.m_count; ++i) {
        const ViewPreset& p = presets.m_presets[i];
        if (p.m_eye.x == p.m_target.x && p.m_eye.y == p.m_target.y)
            return Refuse();
    }
    return false;
}

// Moves the origin to the picture's centre and turns the rows over, since they count downwards in
// the text file while y grows upwards: 12 columns right of and 24 rows below the centre is (1,
// -2).
Vec2 PixelToTable(float column, float row)
{
    return {(column - kTableMapCentre) * kPixelToUnit, (row - kTableMapCentre) * -kPixelToUnit};
}

// Formatted-input style numbers from a terminated copy of the text.
class TextReader {
public:
    // The copy supplies the terminating zero that strtol and strtof need; the caller's buffer is
    // known only by its size.
    TextReader(const char* text, std::size_t size)
        : m_text(text, size)
    {
    }
    // Reads the whole-number part only: on "7.5" it gives 7 and the next read starts at ".5". A
    // number too big for a long comes back as the largest one, which the capacity checks then
    // refuse.
    bool Long(long& out)
    {
        const char* start = m_text.c_str() + m_pos;
        char* end = nullptr;
        out = std::strtol(start, &end, 10);
        return Advance(start, end);
    }
    bool Float(float& out)
    {
        const char* start = m_text.c_str() + m_pos;
        char* end = nullptr;
        out = std::strtof(start, &end);
        return Advance(start, end);
    }
    bool Vec(Vec3& out) { return Float(out.x) && Float(out.y) && Float(out.z); }
    // A count that must not be negative.
    bool Count(long& out) { return Long(out) && out >= 0; }

private:
    // The conversion functions skip leading blanks and line ends themselves, so the line layout of
    // the file does not matter. When they find no number they return the start, and the position
    // stays where it was.
    bool Advance(const char* start, const char* end)
    {
        if (end == start)
            return false;
        m_pos += static_cast<std::size_t>(end - start);
        return true;
    }
    std::string m_text;
    std::size_t m_pos = 0;
};

// Step 4 of the text form: the file's inner points only give, through edge
// 0, how far the inner polygon lies from the corners.
void FinishEdges(Geometry& g)
{
    // The edges hold corner and inner point side by side, while the offset routine wants separate
    // arrays, hence the copying out and back.
    const int n = g.edgeCount;
    Vec2 corners[kMaxCushionEdges];
    Vec2 inner[kMaxCushionEdges];
    for (int j = 0; j < n; ++j) {
        corners[j] = g.edges[j].m_corner;
        inner[j] = g.edges[j].m_inner;
    }
    OffsetPolygonCorners(corners, n, inner);
    for (int j = 0; j < n; ++j)
        g.edges[j].m_inner = inner[j];
}

// Reads the values in file order, with no keys or section names to find the place again, so one
// missing number shifts all that follow. ballCount must already have passed CheckBallCount,
// because it bounds the writes to the rack.
bool ParseText(TextReader& in, std::int32_t ballCount, Geometry& g)
{
    long presets = 0;
    long second = 0;
    if (!in.Count(presets) || !in.Long(second))
        return false;
    if (BadPresetCount(static_cast<std::uint64_t>(presets)))
        return false;
    g.presets.m_count = static_cast<std::uint32_t>(presets);
    g.presets.m_secondCount = static_cast<std::uint32_t>(second);
    // Here each eye is followed by its own target; the block form keeps them in two separate runs.
    for (long i = 0; i < presets; ++i) {
        if (!in.Vec(g.presets.m_presets[i].m_eye) || !in.Vec(g.presets.m_presets[i].m_target))
            return false;
    }
    if (AnyPresetVertical(g.presets))
        return false;
    for (std::int32_t i = 0; i < ballCount; ++i) {
        if (!in.Vec(g.rack[i]))
            return false;
    }
    if (!in.Vec(g.headString[0]) || !in.Vec(g.headString[1]))
        return false;

    long n = 0;
    if (!in.Count(n))
        return false;
    if (TooMany(static_cast<std::uint64_t>(n), kMaxCushionEdges))
        return false;
    g.edgeCount = static_cast<std::int32_t>(n);
    for (long i = 0; i < n; ++i) {
        float v[4];
        for (float& f : v) {
            if (!in.Float(f))
                return false;
        }
        // Stored back to front: with n = 4 the first line goes to slot 3 and the last to slot 0.
        // The file's last edge is therefore the one whose inner point sets the distance in
        // FinishEdges.
        CushionEdge& edge = g.edges[n - 1 - i];
        edge.m_inner = PixelToTable(v[0], v[1]);
        edge.m_corner = PixelToTable(v[2], v[3]);
    }

    long k = 0;
    if (!in.Count(k))
        return false;
    // The stored outline has a closing point more than the file.
    if (TooMany(static_cast<std::uint64_t>(k) + 1, kMaxCushionPoints))
        return false;
    for (long i = 0; i < k; ++i) {
        float column = 0.0f;
        float row = 0.0f;
        if (!in.Float(column) || !in.Float(row) || !in.Float(g.outline[i].m_factor))
            return false;
        g.outline[i].m_position = PixelToTable(column, row);
    }
    // Closes the outline by repeating the first position. The factor of this extra point stays
    // zero from the initialisation of g.
    g.outline[k].m_position = g.outline[0].m_position;
    g.pointCount = static_cast<std::int32_t>(k + 1);

    long p = 0;
    if (!in.Count(p))
        return false;
    if (TooMany(static_cast<std::uint64_t>(p), kMaxPockets))
        return false;
    g.pocketCount = static_cast<std::int32_t>(p);
    for (long i = 0; i < p; ++i) {
        float column = 0.0f;
        float row = 0.0f;
        float radius = 0.0f;
        if (!in.Float(column) || !in.Float(row) || !in.Float(radius))
            return false;
        g.pockets[i].m_centre = PixelToTable(column, row);
        // A length is only scaled, without the shift or the change of sign a position gets: 24
        // pixels are 2 units.
        g.pockets[i].m_radius = radius * kPixelToUnit;
    }
    FinishEdges(g);
    return true;
}

// A short read fails and leaves out untouched.
bool ReadU32(RKFile& file, std::uint32_t& out)
{
    std::uint8_t b[4];
    if (file.Read(b, 4) != 4)
        return false;
    out = RKLoadU32(b);
    return true;
}

bool ReadF32(RKFile& file, float& out)
{
    std::uint32_t bits = 0;
    if (!ReadU32(file, bits))
        return false;
    // The file keeps the float's bit pattern, so the bits are taken over and not converted as a
    // number.
    out = std::bit_cast<float>(bits);
    return true;
}

bool ReadVec3(RKFile& file, Vec3& out)
{
    return ReadF32(file, out.x) && ReadF32(file, out.y) && ReadF32(file, out.z);
}

// Passes over one zero-terminated name, however long.
bool SkipString(RKFile& file)
{
    char buffer[256];
    for (;;) {
        // A count whose last byte is not zero is a piece of a name longer than the buffer, so
        // reading goes on; a count of 0 means the data ended inside the name.
        const std::uint32_t count = file.ReadString(buffer, sizeof buffer);
        if (count == 0)
            return false;
        if (buffer[count - 1] == '\0')
            return true;
    }
}

// Compares in 64 bits with what is left of the file before narrowing to int: at 100 of 120 bytes,
// 20 can be passed over and 21 fail. Once that holds, the sum cannot exceed the file size.
bool Skip(RKFile& file, std::uint64_t bytes)
{
    const int here = file.Tell();
    const int size = file.Size();
    if (here < 0 || here > size || bytes > static_cast<std::uint64_t>(size - here))
        return false;
    return file.Seek(here + static_cast<int>(bytes), plat::kSeekSet) == here + static_cast<int>(bytes);
}

// Walks the block strictly in sequence, since the place of each part depends on the lengths and
// counts before it. Even parts of no use here must be passed over exactly. As in ParseText,
// ballCount must have been checked first.
bool ReadBlock(RKFile& file, std::int32_t ballCount, std::uint32_t textureCount, Geometry& g)
{
    for (std::uint32_t i = 0; i < textureCount; ++i) {
        if (!SkipString(file))
            return false;
    }
    // The balls' texture indexes belong to the texture cache.
    if (!Skip(file, 4ull * static_cast<std::uint32_t>(ballCount)))
        return false;

    std::uint32_t presets = 0;
    if (!ReadU32(file, presets) || !ReadU32(file, g.presets.m_secondCount))
        return false;
    if (BadPresetCount(presets))
        return false;
    g.presets.m_count = presets;
    for (std::uint32_t i = 0; i < presets; ++i) {
        if (!ReadVec3(file, g.presets.m_presets[i].m_eye))
            return false;
    }
    for (std::uint32_t i = 0; i < presets; ++i) {
        if (!ReadVec3(file, g.presets.m_presets[i].m_target))
            return false;
    }
    if (AnyPresetVertical(g.presets))
        return false;
    for (std::int32_t i = 0; i < ballCount; ++i) {
        if (!ReadVec3(file, g.rack[i]))
            return false;
    }
    if (!ReadVec3(file, g.headString[0]) || !ReadVec3(file, g.headString[1]))
        return false;

    std::uint32_t n = 0;
    if (!ReadU32(file, n))
        return false;
    if (TooMany(n, kMaxCushionEdges))
        return false;
    g.edgeCount = static_cast<std::int32_t>(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Edges are kept in stored order and already in table units with their inner points worked
        // out, so neither the reversal, PixelToTable nor FinishEdges of the text form applies.
        CushionEdge& e = g.edges[i];
        if (!ReadF32(file, e.m_inner.x) || !ReadF32(file, e.m_inner.y) || !ReadF32(file, e.m_corner.x)
            || !ReadF32(file, e.m_corner.y))
            return false;
    }

    // Two arrays of derived points that the game has no use for.
    std::uint32_t m = 0;
    // m is not held to any capacity, only to the file's length, so the product is made in 64 bits:
    // in 32 bits, 8 times 0x20000000 would wrap to 0 and pass.
    if (!ReadU32(file, m) || !Skip(file, 8ull * m))
        return false;

    std::uint32_t c = 0;
    if (!ReadU32(file, c))
        return false;
    if (TooMany(c, kMaxCushionPoints))
        return false;
    g.pointCount = static_cast<std::int32_t>(c);
    // All x values come first, then all y values, then the factors; the closing point is already
    // counted in c.
    for (std::uint32_t i = 0; i < c; ++i) {
        if (!ReadF32(file, g.outline[i].m_position.x))
            return false;
    }
    for (std::uint32_t i = 0; i < c; ++i) {
        if (!ReadF32(file, g.outline[i].m_position.y))
            return false;
    }
    // The factor field is one byte short of c floats: the closing point's
    // factor, never used, keeps only its three low bytes.
    if (c > 0) {
        std::uint8_t bytes[4 * kMaxCushionPoints] = {};
        // With c = 5 this is 19 bytes, and the zeroed buffer supplies the twentieth. Without the
        // test for c > 0 an empty outline would wrap to 0xFFFFFFFF bytes.
        const std::uint32_t fieldSize = 4 * c - 1;
        if (file.Read(bytes, fieldSize) != fieldSize)
            return false;
        for (std::uint32_t i = 0; i < c; ++i)
            g.outline[i].m_factor = std::bit_cast<float>(RKLoadU32(bytes + 4 * i));
    }

    std::uint32_t p = 0;
    if (!ReadU32(file, p))
        return false;
    if (TooMany(p, kMaxPockets))
        return false;
    g.pocketCount = static_cast<std::int32_t>(p);
    for (std::uint32_t i = 0; i < p; ++i) {
        Pocket& pocket = g.pockets[i];
        if (!ReadF32(file, pocket.m_centre.x) || !ReadF32(file, pocket.m_centre.y)
            || !ReadF32(file, pocket.m_radius))
            return false;
    }
    return true;
}

// A negative count fails quietly, while one beyond kBallCount goes through Refuse and is reported.
// Both parsers index the rack by this count without looking again.
bool CheckBallCount(std::int32_t ballCount)
{
    if (ballCount < 0)
        return false;
    return !TooMany(static_cast<std::uint32_t>(ballCount), kBallCount);
}

// Answers whether the text file opened; ok tells whether it read.
bool LoadTextForm(const TableGeometrySource& source, bool& ok)
{
    char folder[kGamePathSize];
    char path[kGamePathSize];
    // Returning false before ok is touched sends the caller to table.dat. From the moment the file
    // opens the answer is true, so a damaged text file fails the load and does not fall back.
    if (source.m_dataFolder == nullptr
        || !BuildPath(folder, sizeof folder, g_RKProgramDir, "data", source.m_dataFolder)
        || !BuildPath(path, sizeof path, folder, nullptr, "geometry.ini"))
        return false;
    std::unique_ptr<plat::File> file = plat::File::Open(path, "r");
    if (!file)
        return false;
    const std::int64_t size = file->Size();
    ok = false;
    if (size < 0 || size > kMaxTextSize)
        return true;
    std::string text(static_cast<std::size_t>(size), '\0');
    if (file->Read(text.data(), text.size()) != text.size())
        return true;
    file->Close();
    ok = ParseTableGeometryText(text.data(), text.size(), source.m_ballCount);
    return true;
}

// The pixel array of a usable table picture, else null.
const std::uint8_t* MapPixels(const BallTexture& picture)
{
    return TexturePixels(picture, kTableMapSize, kTableMapSize, kPictureBits);
}

} // namespace

void SetTableOverflowHandlerForTest(TableOverflowHandler handler)
{
    g_OverflowHandler = handler;
}

void ClearTableGeometry()
{
    // Committing an all-zero table also clears the rack positions, which are defined outside this
    // group of tables.
    static const Geometry kEmpty = {};
    Commit(kEmpty);
}

bool ParseTableGeometryText(const char* text, std::size_t size, std::int32_t ballCount)
{
    // Clears before any check, so that even a null text or a bad ball count leaves no earlier
    // table in use.
    ClearTableGeometry();
    if (text == nullptr || !CheckBallCount(ballCount))
        return false;
    Geometry g = {};
    TextReader in(text, size);
    if (!ParseText(in, ballCount, g))
        return false;
    Commit(g);
    return true;
}

// The file must stand at the first texture name of the block; textureCount says how many names to
// pass before the numbers begin.
bool ReadTableGeometryBlock(RKFile& file, std::int32_t ballCount, std::uint32_t textureCount)
{
    ClearTableGeometry();
    if (!CheckBallCount(ballCount))
        return false;
    Geometry g = {};
    if (!ReadBlock(file, ballCount, textureCount, g))
        return false;
    Commit(g);
    return true;
}

bool ReadTableGeometry(const TableGeometrySource& source)
{
    ClearTableGeometry();
    RKFile file;
    if (!file.Open("table.dat", "rb")) {
        FatalErrorBoxText(1, LookupText(kTextFileMissing));
        return false;
    }
    // Positions in the file are ints, so a larger offset is turned away before the cast could make
    // it negative.
    if (source.m_tablePosition > static_cast<std::uint32_t>(INT_MAX))
        return false;
    const int position = static_cast<int>(source.m_tablePosition);
    if (position > file.Size() || file.Seek(position, plat::kSeekSet) != position)
        return false;
    const bool ok = ReadTableGeometryBlock(file, source.m_ballCount, source.m_textureCount);
    file.Close();
    return ok;
}

namespace {

// The camera takes the table's views; the textured renderer its rails. A
// bed the renderer cannot cut into its pieces refuses the table.
bool HandOnTheGeometry()
{
    // Must follow Commit, as it passes on the global presets. The default front end answers true
    // for the rails, so a game with nothing shown is not refused here.
    g_FrontEnd.SetCameraPresets(g_TableViewPresets);
    if (g_Prefs.UseQuillsCode && !g_FrontEnd.PrepareRailGeometry()) {
        Refuse();
        return false;
    }
    return true;
}

} // namespace

// If the renderer turns the table down, the geometry already committed is cleared again, so a
// false answer at that step does not leave a table the game could play on.
bool LoadTableGeometry(const TableGeometrySource& source)
{
    bool ok = false;
    if (!LoadTextForm(source, ok))
        ok = ReadTableGeometry(source);
    if (ok && !HandOnTheGeometry()) {
        ClearTableGeometry();
        ok = false;
    }
    return ok;
}

void LoadTablePictures()
{
    LoadTexture("tabletop.bmp", g_TabletopTexture);
    LoadTexture("floor.bmp", g_FloorTexture);
    LoadTexture("rails.bmp", g_RailsTexture);
    // The renderers and the table map address these sizes without looking.
    const bool fits = MapPixels(g_TabletopTexture) && MapPixels(g_RailsTexture)
        && TexturePixels(g_FloorTexture, kFloorTextureWidth, g_FloorTexture.m_height, kPictureBits)
        && g_FloorTexture.m_height > 0;
    // The first argument is the condition for the error: nothing is reported when every picture
    // fits.
    FatalErrorBoxText(!fits, LookupText(kTextOutOfMemory));
}

void FreeTablePictures()
{
    g_TabletopTexture = BallTexture{};
    g_RailsTexture = BallTexture{};
    g_FloorTexture = BallTexture{};
}

std::int32_t TableMapAt(float x, float y)
{
    // Compared as floats so that a point at infinity or not a number is
    // simply off the table.
    const float column = std::floor(x * kTableMapTexelsPerUnit + kTableMapCentre);
    // Written as a negated "inside" test because every comparison with a NaN is false; testing for
    // "outside" would let it through to the cast and the index.
    if (!(column >= 0.0f && column <= kTableMapSize - 1))
        return kTableMapOff;
    const float row = std::floor(y * kTableMapTexelsPerUnit + kTableMapCentre);
    if (!(row >= 0.0f && row <= kTableMapSize - 1))
        return kTableMapOff;
    const std::size_t i
        = 3 * (static_cast<std::size_t>(row) * kTableMapSize + static_cast<std::size_t>(column));
    std::int32_t result = kTableMapOff;
    // Nearly black pixels count as empty: components 1, 1, 0 add up to 2 and are off, 1, 1, 1 add
    // up to 3 and are cloth. A picture without usable pixels is skipped.
    if (const std::uint8_t* top = MapPixels(g_TabletopTexture); top && top[i] + top[i + 1] + top[i + 2] > 2)
        result = kTableMapCloth;
    // Looked at last so that the rail wins where both pictures have colour.
    if (const std::uint8_t* rails = MapPixels(g_RailsTexture);
        rails && rails[i] + rails[i + 1] + rails[i + 2] > 2)
        result = kTableMapRail;
    return result;
}
