/*
 * Turns a table's text recipe into checked geometry and writes it out as two ini texts and one
 * packed binary. The parser fills a TableDescription, and BuildTableModel then derives pockets,
 * cushion outline, rail edges, rack, views and texture numbers from it; the writers only read the
 * finished model. Geometry is worked out in table units, and the outline, pockets and edges are
 * also stored as picture pixels, 12 to the unit. Parsing and building both work on a local object
 * and assign the output last, so a failed call leaves the caller's object as it was. The writers
 * expect a model that BuildTableModel accepted.
 */
#include "tools/lib/table_design.h"

#include "game/core/tablelimits.h"
#include "game/core/vecmath.h"
#include "tools/lib/bfile_writer.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>

namespace writers {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kPixelsPerUnit = 12.0;
constexpr double kPictureCentre = 512.0;
// What the game's tables hold.
constexpr std::size_t kMinPresets = kMinViewPresets;
constexpr std::size_t kMaxPresets = kMaxViewPresets;
constexpr std::size_t kMaxBalls = kBallCount;
constexpr std::size_t kMaxEdges = kMaxCushionEdges;
constexpr std::size_t kMaxOutline = kMaxCushionPoints; // the closing point included
constexpr std::size_t kMaxHoles = ::kMaxPockets;
constexpr std::size_t kMaxTextures = kMaxCachedTextures;
constexpr std::size_t kMaxNameLength = kMaxTextureNameLength;

std::string Lower(std::string s)
{
    // The cast to unsigned char matters: tolower is undefined for the negative values a plain char
    // can hold.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Header field widths, the terminating zero included.
constexpr std::size_t kFolderField = 64;
constexpr std::size_t kLongNameField = 32;
constexpr std::size_t kDllNameField = 24;

std::vector<std::string> SplitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// The whole word must be consumed, so "1.5x" fails, and isfinite turns away the "nan" and "inf"
// that stod itself accepts. The target may already have been written when this returns false,
// which is harmless to callers that drop the description on failure.
bool ToDouble(const std::string& word, double* out)
{
    std::size_t used = 0;
    try {
        *out = std::stod(word, &used);
    } catch (...) {
        return false;
    }
    return used == word.size() && std::isfinite(*out);
}

// Parsing goes through long long so that a value beyond 32 bits can be compared and refused rather
// than wrapped. "3.5" fails because reading stops after one of its three characters. The target is
// written on success only.
bool ToInt(const std::string& word, std::int32_t* out)
{
    std::size_t used = 0;
    long long v = 0;
    try {
        v = std::stoll(word, &used);
    } catch (...) {
        return false;
    }
    if (used != word.size() || v < INT32_MIN || v > INT32_MAX)
        return false;
    *out = static_cast<std::int32_t>(v);
    return true;
}

// What one key takes: a number of values and what to do with them.
struct KeyRule {
    std::size_t values; // 0: the rest of the line as one text
    // Receives the split words and the same words joined by single spaces; returning false rejects
    // the line.
    std::function<bool(const std::vector<std::string>&, const std::string&)> apply;
};

TablePoint Add(TablePoint a, TablePoint b)
{
    return {a.x + b.x, a.y + b.y};
}
TablePoint Sub(TablePoint a, TablePoint b)
{
    return {a.x - b.x, a.y - b.y};
}
TablePoint Mul(TablePoint a, double k)
{
    return {a.x * k, a.y * k};
}
double Dot(TablePoint a, TablePoint b)
{
    return a.x * b.x + a.y * b.y;
}
double Cross(TablePoint a, TablePoint b)
{
    return a.x * b.y - a.y * b.x;
}
double Length(TablePoint a)
{
    return std::sqrt(Dot(a, a));
}
// Needs a vector of non-zero length, since it divides by that length.
TablePoint Unit(TablePoint a)
{
    return Mul(a, 1.0 / Length(a));
}

// A pocket worked out: its hole, and the outline points from the jaw tip
// met first going counter-clockwise round the table to the other one.
struct PocketPlan {
    TablePoint centre;
    double hole = 0;
    // Radius of the circle the outline follows behind the hole: the hole's radius plus the shape's
    // back depth, from the same centre.
    double back = 0;
    std::vector<TablePoint> points; // mouth in, jaw end, back arc..., jaw end, mouth out
};

// Where the jaw from m along d meets the pocket's back circle.
bool JawEnd(TablePoint m, TablePoint d, TablePoint c, double radius, TablePoint* out)
{
    // Solves |m + t*d - c| = radius for t. The direction d must have length 1, which is why the
    // quadratic has no leading factor. A negative discriminant means the line misses the circle.
    const TablePoint mc = Sub(m, c);
    const double b = Dot(d, mc);
    const double disc = b * b - (Dot(mc, mc) - radius * radius);
    if (disc < 0)
        return false;
    // From outside the nearer crossing is wanted, from inside the one ahead. With radius 3 and d
    // pointing at the centre, a tip 5 away gives b = -5 and disc = 9, so t = 5 - 3 = 2; a tip 1
    // away gives b = -1 and disc = 9, so t = 1 + 3 = 4.
    const bool outside = Dot(mc, mc) > radius * radius;
    const double t = outside ? -b - std::sqrt(disc) : -b + std::sqrt(disc);
    // A negative t puts the circle behind the tip, so the jaw would have to run backwards to reach
    // it.
    if (t < 0)
        return false;
    *out = Add(m, Mul(d, t));
    return true;
}

// Expects axis to have length 1 and to point from the table out through the pocket, and arcStep in
// degrees. The points are appended, so plan must arrive with an empty list. The two mouth tips may
// come in either order.
bool PlanPocket(TablePoint centre, TablePoint axis, TablePoint mouthA, TablePoint mouthB,
    const PocketShape& shape, double arcStep, PocketPlan* plan, std::string* error)
{
    plan->centre = centre;
    plan->hole = shape.hole;
    plan->back = shape.hole + shape.back;
    // The tip on the clockwise side of the axis is met first.
    TablePoint in = mouthA;
    TablePoint out = mouthB;
    // A positive cross product puts the tip counter-clockwise of the axis. At the bottom-left
    // corner the tip on the bottom cushion gives a positive value, so the two are swapped and the
    // left cushion's tip is met first.
    if (Cross(axis, Sub(in, centre)) > 0)
        std::swap(in, out);

    const double turn = shape.jawAngle * kPi / 180.0;
    auto jawDirection = [&](TablePoint tip) {
        const TablePoint toCentre = Sub(centre, tip);
        // Removing the part along the axis leaves the direction from the tip straight across to
        // the pocket's middle line. A jaw angle of 0 therefore runs parallel to the axis, and a
        // positive one leans both jaws toward each other. The result has length 1, as JawEnd
        // needs.
        const TablePoint across = Sub(toCentre, Mul(axis, Dot(toCentre, axis)));
        const TablePoint n = Unit(across);
        return Add(Mul(axis, std::cos(turn)), Mul(n, std::sin(turn)));
    };
    TablePoint endIn;
    TablePoint endOut;
    if (!JawEnd(in, jawDirection(in), centre, plan->back, &endIn)
        || !JawEnd(out, jawDirection(out), centre, plan->back, &endOut)) {
        *error = "a pocket's jaw never meets the pocket's back";
        return false;
    }
    // Round the back of the pocket, through its axis.
    const double a0 = std::atan2(endIn.y - centre.y, endIn.x - centre.x);
    const double a1 = std::atan2(endOut.y - centre.y, endOut.x - centre.x);
    const double aAxis = std::atan2(axis.y, axis.x);
    // Counter-clockwise angle between two directions, brought into 0 to 2 pi because fmod keeps
    // the sign of its input.
    auto ccw = [](double from, double to) {
        double d = std::fmod(to - from, 2 * kPi);
        return d < 0 ? d + 2 * kPi : d;
    };
    // Two arcs join the jaw ends, and the one containing the axis is the pocket's back. From 200
    // to 340 degrees with the axis at 270 the sweep stays 140. From 340 to 200 it starts as 220,
    // the axis lies 290 along, and the sweep becomes -140.
    double sweep = ccw(a0, a1);
    if (ccw(a0, aAxis) > sweep)
        sweep -= 2 * kPi;
    // Rounding up keeps each piece within arcStep, and the floor of 1 keeps the division below
    // valid. A sweep of 140 degrees at a step of 15 gives 10 pieces of 14 degrees.
    const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (arcStep * kPi / 180.0))));
    plan->points.push_back(in);
    plan->points.push_back(endIn);
    // Only the inner points of the arc are computed, 9 for 10 pieces; the two ends are pushed as
    // JawEnd found them, so the jaws and the arc meet in identical coordinates.
    for (int s = 1; s < steps; ++s) {
        const double a = a0 + sweep * s / steps;
        plan->points.push_back({centre.x + plan->back * std::cos(a), centre.y + plan->back * std::sin(a)});
    }
    plan->points.push_back(endOut);
    plan->points.push_back(out);
    return true;
}

// True for a proper crossing only: each segment's ends must lie strictly on opposite sides of the
// other. Segments that merely touch, or lie on one line, do not count.
bool SegmentsCross(TablePoint a, TablePoint b, TablePoint c, TablePoint d)
{
    const double d1 = Cross(Sub(b, a), Sub(c, a));
    const double d2 = Cross(Sub(b, a), Sub(d, a));
    const double d3 = Cross(Sub(d, c), Sub(a, c));
    const double d4 = Cross(Sub(d, c), Sub(b, c));
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0;
}

// The table's centre is at pixel 512, so x = 10 lands in column 512 + 120 = 632.
float PixelColumn(double x)
{
    return static_cast<float>(kPictureCentre + x * kPixelsPerUnit);
}
// Rows count downward while y grows upward, hence the minus: y = 10 lands in row 392.
float PixelRow(double y)
{
    return static_cast<float>(kPictureCentre - y * kPixelsPerUnit);
}

// Shortest plain decimal that reads back as exactly this float.
std::string FloatText(float v)
{
    char buffer[64];
    // The test is on the float read back, not on the double, so 0.1f stops at "0.1". Exact return
    // matters for the head string, whose two points differ by a single float step and would merge
    // if rounded.
    for (int decimals = 0; decimals <= 9; ++decimals) {
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(v));
        if (std::strtof(buffer, nullptr) == v)
            return buffer;
    }
    // Very small values need an exponent; nine significant digits are enough to restore any finite
    // float.
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v));
    return buffer;
}

// Stores the float's bit pattern unchanged, with no rounding or text form.
void PutFloat(ByteWriter& w, float v)
{
    w.U32(std::bit_cast<std::uint32_t>(v));
}

void PutPoint(ByteWriter& w, const Point3& p)
{
    PutFloat(w, p.x);
    PutFloat(w, p.y);
    PutFloat(w, p.z);
}

// The edges as the game finishes them: corners and inner points in table
// units, inner points moved to the inner polygon.
std::vector<std::pair<Vec2, Vec2>> FinishedEdges(const TableModel& model)
{
    // BuildTableModel judges the corner order by this result and EncodeTableDat writes the same
    // result, so the check applies to the values that end up in the binary. Each returned pair
    // holds the inner point first, then the outer corner.
    const std::size_t n = model.edges.size();
    std::vector<Vec2> corners(n);
    std::vector<Vec2> inner(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& e = model.edges[i];
        corners[i] = {ColumnToX(e.cornerColumn), RowToY(e.cornerRow)};
        inner[i] = {ColumnToX(e.innerColumn), RowToY(e.innerRow)};
    }
    OffsetPolygonCorners(corners.data(), static_cast<int>(n), inner.data());
    std::vector<std::pair<Vec2, Vec2>> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = {inner[i], corners[i]};
    return out;
}

} // namespace

// Inverse of PixelColumn up to float rounding; the factor is 1/12 as a float, so column 632 gives
// about 10.
float ColumnToX(float column)
{
    return (column - 512.0f) * 0.083333336f;
}

// Inverse of PixelRow; the negative factor turns the downward rows back into upward y.
float RowToY(float row)
{
    return (row - 512.0f) * -0.083333336f;
}

bool ParseTableDescription(const std::string& text, TableDescription* out, std::string* error)
{
    // The rules below hold pointers into this local object, so they must not outlive it. A
    // repeated single-value key overwrites the earlier one, while "texture" and "view" lines add
    // up in the order given.
    TableDescription d;
    std::vector<std::int32_t> players;
    auto number = [](double* target) {
        return [target](
                   const std::vector<std::string>& v, const std::string&) { return ToDouble(v[0], target); };
    };
    auto integer = [](std::int32_t* target) {
        return
            [target](const std::vector<std::string>& v, const std::string&) { return ToInt(v[0], target); };
    };
    // Text keys have no fixed word count, so the count check skips them and the empty value has to
    // be refused here.
    auto words = [](std::string* target) {
        return [target](const std::vector<std::string>&, const std::string& rest) {
            *target = rest;
            return !rest.empty();
        };
    };
    auto pocket = [](PocketShape* target) {
        return [target](const std::vector<std::string>& v, const std::string&) {
            return ToDouble(v[0], &target->mouth) && ToDouble(v[1], &target->centre)
                && ToDouble(v[2], &target->hole) && ToDouble(v[3], &target->back)
                && ToDouble(v[4], &target->jawAngle);
        };
    };
    const std::map<std::string, KeyRule> rules = {
        {"folder", {0, words(&d.folder)}},
        {"game_id", {1, integer(&d.gameId)}},
        {"theme", {1, integer(&d.theme)}},
        {"balls", {1, integer(&d.balls)}},
        {"game_type", {1, integer(&d.gameType)}},
        {"players",
            {4,
                [&players](const std::vector<std::string>& v, const std::string&) {
                    // A second "players" line replaces the first instead of extending it.
                    players.clear();
                    for (const auto& w : v) {
                        std::int32_t p = 0;
                        if (!ToInt(w, &p) || (p != 0 && p != 1))
                            return false;
                        players.push_back(p);
                    }
                    return true;
                }}},
        {"cue_stick", {1, integer(&d.cueStick)}},
        {"long_name", {0, words(&d.longName)}},
        {"dll_name", {0, words(&d.dllName)}},
        {"texture",
            {0,
                [&d](const std::vector<std::string>&, const std::string& rest) {
                    d.textures.push_back(rest);
                    return !rest.empty();
                }}},
        {"bed",
            {2,
                [&d](const std::vector<std::string>& v, const std::string&) {
                    return ToDouble(v[0], &d.halfLength) && ToDouble(v[1], &d.halfWidth);
                }}},
        {"rail", {1, number(&d.railWidth)}},
        {"bank_factor", {1, number(&d.bankFactor)}},
        {"jaw_factor", {1, number(&d.jawFactor)}},
        {"back_factor", {1, number(&d.backFactor)}},
        {"corner_pocket", {5, pocket(&d.cornerPocket)}},
        {"side_pocket", {5, pocket(&d.sidePocket)}},
        {"arc_step", {1, number(&d.arcStep)}},
        {"head_string", {1, number(&d.headString)}},
        {"foot_spot", {1, number(&d.footSpot)}},
        {"cue_place",
            {2,
                [&d](const std::vector<std::string>& v, const std::string&) {
                    return ToDouble(v[0], &d.cuePlace.x) && ToDouble(v[1], &d.cuePlace.y);
                }}},
        {"rack_gap", {1, number(&d.rackGap)}},
        {"view",
            {6,
                [&d](const std::vector<std::string>& v, const std::string&) {
                    // The six numbers are the eye's x, y, z and then the target's; the view is
                    // added only once they have all parsed.
                    double f[6];
                    for (int i = 0; i < 6; ++i)
                        if (!ToDouble(v[i], &f[i]))
                            return false;
                    TableDescription::View view;
                    view.eye = {static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2])};
                    view.target
                        = {static_cast<float>(f[3]), static_cast<float>(f[4]), static_cast<float>(f[5])};
                    d.views.push_back(view);
                    return true;
                }}},
    };

    std::vector<std::string> seen;
    std::istringstream in(text);
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        // A '#' cuts the line wherever it stands, so names and other text values cannot contain
        // one.
        if (const auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::vector<std::string> w = SplitWords(line);
        if (w.empty())
            continue;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        const auto rule = rules.find(w[0]);
        if (rule == rules.end()) {
            *error = where + "unknown key '" + w[0] + "'";
            return false;
        }
        const std::vector<std::string> values(w.begin() + 1, w.end());
        std::string rest;
        // Text values are rebuilt from the words, so runs of spaces inside a name shrink to one
        // and the ends are trimmed.
        for (const auto& v : values)
            rest += (rest.empty() ? "" : " ") + v;
        if (rule->second.values != 0 && values.size() != rule->second.values) {
            *error = where + "'" + w[0] + "' takes " + std::to_string(rule->second.values) + " values";
            return false;
        }
        if (!rule->second.apply(values, rest)) {
            *error = where + "bad value for '" + w[0] + "'";
            return false;
        }
        seen.push_back(w[0]);
    }
    // Keys left out of this list may be absent and then keep TableDescription's initial values.
    // Views are not demanded here, but BuildTableModel refuses a table with too few.
    for (const char* required : {"folder", "game_id", "long_name", "dll_name", "bed", "rail", "bank_factor",
             "jaw_factor", "back_factor", "corner_pocket", "side_pocket", "head_string", "foot_spot",
             "cue_place", "rack_gap"}) {
        if (std::find(seen.begin(), seen.end(), required) == seen.end()) {
            *error = std::string("missing '") + required + "'";
            return false;
        }
    }
    // The first flag goes to bit 1, so bit n stands for n players: "1 1 0 0" gives 2 + 4 = 6.
    // Without a "players" line the initial mask stays.
    if (!players.empty()) {
        d.playersMask = 0;
        for (std::size_t i = 0; i < players.size(); ++i)
            d.playersMask |= players[i] << (i + 1);
    }
    // The widths include the terminating zero, hence >=: a long name may have at most 31
    // characters.
    if (d.folder.size() >= kFolderField || d.longName.size() >= kLongNameField
        || d.dllName.size() >= kDllNameField) {
        *error = "a name is too long for its field in table.dat";
        return false;
    }
    if (d.balls < 1 || static_cast<std::size_t>(d.balls) > kMaxBalls) {
        *error = "'balls' must be 1 to 16";
        return false;
    }
    *out = d;
    return true;
}

// The steps build on each other: pockets give the outline, the outline is checked against itself
// and the rail, and only then come the edges, rack, views and textures. At least one ball is
// required, as the parser ensures.
bool BuildTableModel(const TableDescription& d, TableModel* out, std::string* error)
{
    TableModel m;
    m.description = d;
    const double L = d.halfLength;
    const double W = d.halfWidth;
    // Written as a negated condition so that a NaN, for which every comparison is false, is
    // refused too.
    if (!(L > W && W > 0 && d.railWidth > 0)) {
        *error = "the bed must be longer than wide and the rail wider than 0";
        return false;
    }

    // Pockets counter-clockwise from the bottom-left corner (the head end
    // is on the left of the pictures).
    std::vector<PocketPlan> plans;
    const int corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; ++k) {
        const double sx = corners[k][0];
        const double sy = corners[k][1];
        const TablePoint nose{sx * L, sy * W};
        const TablePoint axis = Unit({sx, sy});
        const PocketShape& s = d.cornerPocket;
        PocketPlan plan;
        // The mouth is measured along each cushion from the corner. With half sizes 50 and 25 and
        // a mouth of 3, the bottom-left tips are (-47, -25) and (-50, -22). The centre lies on the
        // diagonal, beyond the corner for a positive offset.
        if (!PlanPocket(Add(nose, Mul(axis, s.centre)), axis, {sx * (L - s.mouth), sy * W},
                {sx * L, sy * (W - s.mouth)}, s, d.arcStep, &plan, error))
            return false;
        plans.push_back(plan);
        // Inserting the side pockets here keeps the six plans in order round the table: the bottom
        // one after the bottom-left corner, the top one after the top-right. Here the mouth is
        // half the opening, with a tip at -mouth and one at +mouth.
        if (k == 0 || k == 2) {
            // The side pocket that follows on the same long cushion.
            const double side = k == 0 ? -1 : 1;
            const PocketShape& t = d.sidePocket;
            PocketPlan sidePlan;
            if (!PlanPocket({0, side * (W + t.centre)}, {0, side}, {-t.mouth, side * W}, {t.mouth, side * W},
                    t, d.arcStep, &sidePlan, error))
                return false;
            plans.push_back(sidePlan);
        }
    }

    for (const PocketPlan& plan : plans) {
        for (std::size_t i = 0; i < plan.points.size(); ++i) {
            m.outlineUnits.push_back(plan.points[i]);
            // A kind describes the segment that starts at its point. Five points give Jaw, Back,
            // Back, Jaw, Bank: the last one leaves the pocket and runs along the cushion to the
            // next pocket's first point, or from the last pocket to the first.
            const std::size_t last = plan.points.size() - 1;
            TableModel::Segment kind = TableModel::Segment::Back;
            if (i == 0 || i == last - 1)
                kind = TableModel::Segment::Jaw;
            else if (i == last)
                kind = TableModel::Segment::Bank;
            m.segmentKinds.push_back(kind);
        }
        // Each pocket is kept twice, in table units with its back radius and in pixels with the
        // hole's radius alone.
        m.pocketUnits.push_back({plan.centre, plan.hole, plan.back});
        m.pockets.push_back({PixelColumn(plan.centre.x), PixelRow(plan.centre.y),
            static_cast<float>(plan.hole * kPixelsPerUnit)});
    }
    // The bounce factor follows the same rule as the kind: it belongs to the segment leaving the
    // point.
    for (std::size_t i = 0; i < m.outlineUnits.size(); ++i) {
        const TablePoint p = m.outlineUnits[i];
        double factor = d.backFactor;
        if (m.segmentKinds[i] == TableModel::Segment::Bank)
            factor = d.bankFactor;
        else if (m.segmentKinds[i] == TableModel::Segment::Jaw)
            factor = d.jawFactor;
        m.outline.push_back({PixelColumn(p.x), PixelRow(p.y), static_cast<float>(factor)});
    }
    const std::size_t n = m.outlineUnits.size();
    // One place is reserved for the closing point, which EncodeTableDat adds and the model itself
    // does not hold.
    if (n + 1 > kMaxOutline || m.pockets.size() > kMaxHoles) {
        *error = "the outline has more points than the game's table holds (" + std::to_string(n + 1) + ")";
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Neighbouring segments share a point and are skipped, which also leaves out the pair of
        // first and last across the wrap.
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1)
                continue;
            if (SegmentsCross(m.outlineUnits[i], m.outlineUnits[(i + 1) % n], m.outlineUnits[j],
                    m.outlineUnits[(j + 1) % n])) {
                *error = "the cushion outline crosses itself";
                return false;
            }
        }
    }
    const double outerX = L + d.railWidth;
    const double outerY = W + d.railWidth;
    // Testing the points is enough: the rail's outer edge is a rectangle, so a segment between two
    // points inside it stays inside.
    for (const TablePoint& p : m.outlineUnits) {
        if (std::fabs(p.x) >= outerX || std::fabs(p.y) >= outerY) {
            *error = "a pocket reaches past the rail's outer edge";
            return false;
        }
    }

    // The rail: its outer corners and, moved in by the rail's width, the
    // cushion noses. The game moves the inner points itself; only edge 0's
    // distance counts, and the corners must run so that "in" is inward.
    const TablePoint outer[4] = {{-outerX, -outerY}, {-outerX, outerY}, {outerX, outerY}, {outerX, -outerY}};
    const TablePoint nose[4] = {{-L, -W}, {-L, W}, {L, W}, {L, -W}};
    // The corners are tried clockwise, with y upward, and then reversed. The first order in which
    // FinishedEdges brings all four inner points nearer to both axes than their corners is kept.
    for (int order = 0; order < 2; ++order) {
        m.edges.clear();
        for (int i = 0; i < 4; ++i) {
            const int k = order == 0 ? i : 3 - i;
            m.edges.push_back(
                {PixelColumn(nose[k].x), PixelRow(nose[k].y), PixelColumn(outer[k].x), PixelRow(outer[k].y)});
        }
        bool inward = true;
        for (const auto& [inner, corner] : FinishedEdges(m))
            inward = inward && std::fabs(inner.x) < std::fabs(corner.x)
                && std::fabs(inner.y) < std::fabs(corner.y);
        if (inward)
            break;
        if (order == 1) {
            *error = "the rail's inner corners do not fall inside it";
            return false;
        }
    }
    if (m.edges.size() > kMaxEdges)
        return false;

    // The rack: the apex on the foot spot, rows toward the foot cushion, in
    // triangle order (5 the centre of the third row, 11 and 15 the back
    // corners).
    const double spacing = 2.0 + d.rackGap;
    m.rack.resize(static_cast<std::size_t>(d.balls));
    m.rack[0] = {static_cast<float>(d.cuePlace.x), static_cast<float>(d.cuePlace.y), 1.0f};
    std::size_t place = 1;
    // Place 0 is the cue ball's. Both loops watch the place count, so a number that fills no whole
    // triangle just ends mid-row: 9 balls give rows of 1, 2, 3 and 2.
    for (int row = 0; place < m.rack.size(); ++row) {
        for (int j = 0; j <= row && place < m.rack.size(); ++j, ++place) {
            const double x = d.footSpot + row * spacing * std::sqrt(3.0) / 2.0;
            const double y = (j - row / 2.0) * spacing;
            m.rack[place] = {static_cast<float>(x), static_cast<float>(y), 1.0f};
        }
    }
    // The head string: a ball counts as behind it when it lies on the far
    // side of the plane through B whose normal points from B to A, and a
    // ball in hand is put on the line x = A.x. A is the smallest step
    // toward the foot from B, so both tests agree but for that step.
    const float hx = static_cast<float>(d.headString);
    m.headB = {hx, 0.0f, 1.0f};
    m.headA = {std::nextafter(hx, 1.0e9f), 0.0f, 1.0f};

    if (d.views.size() < kMinPresets || d.views.size() > kMaxPresets) {
        *error = "a table needs 3 to 16 views";
        return false;
    }
    for (const auto& v : d.views) {
        if (v.eye.x == v.target.x && v.eye.y == v.target.y) {
            *error = "a view looks straight down (or sits on its target)";
            return false;
        }
    }
    m.views = d.views;

    // Ball 0 takes no texture, so there can be at most one fewer than balls; that also keeps the
    // index i + 1 below within ballTextures.
    if (d.textures.size() > kMaxTextures || d.textures.size() + 1 > static_cast<std::size_t>(d.balls)) {
        *error = "more textures than the cache holds or the balls use";
        return false;
    }
    std::vector<std::string> entries;
    // A ball that no texture is listed for keeps -1.
    m.ballTextures.assign(static_cast<std::size_t>(d.balls), -1);
    for (std::size_t i = 0; i < d.textures.size(); ++i) {
        const std::string& name = d.textures[i];
        // These characters would break an ini line or section, or turn the name into a path.
        if (name.size() > kMaxNameLength || name.find_first_of("=;[]\r\n\\/:") != std::string::npos) {
            *error = "texture name \"" + name + "\" is too long or not a plain file name";
            return false;
        }
        const std::string key = Lower(name);
        // Names differing only in case share a number, given at first appearance: "A", "b", "a"
        // give balls 1 to 3 the numbers 0, 1, 0.
        auto found = std::find(entries.begin(), entries.end(), key);
        if (found == entries.end())
            found = entries.insert(entries.end(), key);
        m.ballTextures[i + 1] = static_cast<std::int32_t>(found - entries.begin());
    }
    *out = m;
    return true;
}

// The text has no keys, so a value's meaning rests on its position alone and the order of the
// sections must not change. The rack lines carry no count; their number is the NumBalls of
// FormatConfigIni.
std::string FormatGeometryIni(const TableModel& m)
{
    std::string s;
    auto line = [&s](std::initializer_list<float> values) {
        bool first = true;
        for (float v : values) {
            s += first ? "" : " ";
            s += FloatText(v);
            first = false;
        }
        s += "\r\n";
    };
    s += std::to_string(m.views.size()) + " " + std::to_string(m.views.size()) + "\r\n";
    for (const auto& v : m.views)
        line({v.eye.x, v.eye.y, v.eye.z, v.target.x, v.target.y, v.target.z});
    for (const Point3& p : m.rack)
        line({p.x, p.y, p.z});
    line({m.headA.x, m.headA.y, m.headA.z});
    line({m.headB.x, m.headB.y, m.headB.z});
    // The reader stores the file's edges in reverse.
    s += std::to_string(m.edges.size()) + "\r\n";
    // Going backwards here cancels the reader's reversal, so edge 0, whose distance sets the
    // rail's width, is again the model's edge 0.
    for (auto e = m.edges.rbegin(); e != m.edges.rend(); ++e)
        line({e->innerColumn, e->innerRow, e->cornerColumn, e->cornerRow});
    // The count leaves out the closing point, unlike the one in the binary form.
    s += std::to_string(m.outline.size()) + "\r\n";
    for (const OutlinePoint& p : m.outline)
        line({p.column, p.row, p.factor});
    s += std::to_string(m.pockets.size()) + "\r\n";
    for (const auto& p : m.pockets)
        line({p.column, p.row, p.radius});
    return s;
}

std::string FormatConfigIni(const TableModel& m)
{
    const TableDescription& d = m.description;
    // Reads the mask as the parser packed it: 6 gives 1 for one and two players and 0 for three
    // and four.
    auto bit = [&d](int players) { return std::to_string((d.playersMask >> players) & 1); };
    std::string s = "[config]\r\n";
    s += "GameID=" + std::to_string(d.gameId) + "\r\n";
    s += "theme=" + std::to_string(d.theme) + "\r\n";
    s += "NumBalls=" + std::to_string(d.balls) + "\r\n";
    s += "GameType=" + std::to_string(d.gameType) + "\r\n";
    s += "players=" + bit(1) + "," + bit(2) + "," + bit(3) + "," + bit(4) + "\r\n";
    s += "CueStick=" + std::to_string(d.cueStick) + "\r\n";
    s += "LongName=" + d.longName + "\r\n";
    s += "Dllname=" + d.dllName + "\r\n";
    s += "\r\n[TextureCache]\r\n";
    s += "Count=" + std::to_string(d.textures.size()) + "\r\n";
    for (std::size_t i = 0; i < d.textures.size(); ++i)
        s += "cache" + std::to_string(i) + "=" + d.textures[i] + "\r\n";
    // One line per ball, the cue ball's included, so index0 is -1.
    for (std::size_t i = 0; i < m.ballTextures.size(); ++i)
        s += "index" + std::to_string(i) + "=" + std::to_string(m.ballTextures[i]) + "\r\n";
    return s;
}

// Counts eight 4-byte numbers and three names with their terminating zeros; names of 5, 8 and 7
// characters give 32 + 6 + 9 + 8 = 55. It must stay in step with the first writes of
// EncodeTableDat, up to dllName.
std::uint32_t TableDatHeaderSize(const TableModel& m)
{
    const TableDescription& d = m.description;
    return static_cast<std::uint32_t>(
        32 + d.folder.size() + 1 + d.longName.size() + 1 + d.dllName.size() + 1);
}

// Fields follow one another without tags or padding, so a change in order or size shifts what
// comes after it.
std::vector<std::uint8_t> EncodeTableDat(const TableModel& m)
{
    const TableDescription& d = m.description;
    ByteWriter w;
    w.I32(d.gameId).I32(d.theme).I32(d.balls).I32(d.gameType);
    w.I32(static_cast<std::int32_t>(d.textures.size())).I32(d.playersMask).I32(d.cueStick).I32(1);
    w.CString(d.folder).CString(d.longName).CString(d.dllName);

    for (const std::string& t : d.textures)
        w.CString(t);
    for (std::int32_t index : m.ballTextures)
        w.I32(index);

    w.U32(static_cast<std::uint32_t>(m.views.size())).U32(static_cast<std::uint32_t>(m.views.size()));
    if (!m.views.empty()) {
        // Eyes come first as one block and targets as another, whereas the ini text puts both on
        // one line.
        for (const auto& v : m.views)
            PutPoint(w, v.eye);
        for (const auto& v : m.views)
            PutPoint(w, v.target);
    }
    for (const Point3& p : m.rack)
        PutPoint(w, p);
    PutPoint(w, m.headA);
    PutPoint(w, m.headB);

    // The binary form holds the edges as the game finishes them.
    const auto edges = FinishedEdges(m);
    w.U32(static_cast<std::uint32_t>(edges.size()));
    for (const auto& [inner, corner] : edges) {
        PutFloat(w, inner.x);
        PutFloat(w, inner.y);
        PutFloat(w, corner.x);
        PutFloat(w, corner.y);
    }
    w.U32(0); // no derived points

    // The outline with its closing point; the factor field is one byte
    // short, so the closing point's (unused) factor keeps three bytes.
    const std::size_t c = m.outline.size() + 1;
    std::vector<float> xs;
    std::vector<float> ys;
    std::vector<float> factors;
    for (const OutlinePoint& p : m.outline) {
        xs.push_back(ColumnToX(p.column));
        ys.push_back(RowToY(p.row));
        factors.push_back(p.factor);
    }
    // The closing point repeats the first, which needs a non-empty outline; BuildTableModel
    // provides one.
    xs.push_back(xs.front());
    ys.push_back(ys.front());
    factors.push_back(0.0f);
    w.U32(static_cast<std::uint32_t>(c));
    for (float x : xs)
        PutFloat(w, x);
    for (float y : ys)
        PutFloat(w, y);
    // The factors go through a writer of their own so that the last byte can be dropped: 5 points
    // take 19 bytes, not 20, and the pocket count follows directly.
    ByteWriter f;
    for (float v : factors)
        PutFloat(f, v);
    w.Bytes(f.Data().data(), f.Size() - 1);

    w.U32(static_cast<std::uint32_t>(m.pockets.size()));
    for (const auto& p : m.pockets) {
        PutFloat(w, ColumnToX(p.column));
        PutFloat(w, RowToY(p.row));
        // The radius was stored in pixels and goes back to table units by the same 1/12, without
        // the offset or sign that positions need.
        PutFloat(w, p.radius * 0.083333336f);
    }
    return w.Data();
}

} // namespace writers
