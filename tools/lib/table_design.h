#pragma once
// A pool table described once, in a small text file, and everything the
// game reads of it made from that one description: the text geometry, the
// binary table.dat, and (in table_art.h) the table map pictures, so that the
// physics and the drawn table can never disagree.

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

// A point of the table plane in table units (a ball's radius is 1; x along
// the table, y across it, origin at the centre, y up on the pictures).
struct TablePoint {
    double x = 0;
    double y = 0;
};

struct Point3 {
    float x = 0;
    float y = 0;
    float z = 0;
};

// One pocket's shape. Distances in table units.
struct PocketShape {
    double mouth = 0; // from the nose corner (corner pockets) or the centre line (side) to a jaw's tip
    double centre
        = 0; // from the nose corner along the pocket's axis (side: from the nose line) to the hole's centre
    double hole = 0; // radius of the hole a ball drops into
    double back = 0; // the back of the pocket lies this much beyond the hole
    double jawAngle = 0; // degrees the jaws turn toward the pocket's axis (negative: away)
};

struct TableDescription {
    // The game header of table.dat.
    std::string folder;
    std::int32_t gameId = 0;
    std::int32_t theme = 4001;
    std::int32_t balls = 16;
    std::int32_t gameType = 0;
    std::int32_t playersMask = 30;
    std::int32_t cueStick = 0;
    std::string longName;
    std::string dllName;
    std::vector<std::string> textures;

    // The cloth between the cushion noses: half length and half width.
    double halfLength = 0;
    double halfWidth = 0;
    // From the cushion nose to the rail's outer edge.
    double railWidth = 0;
    double bankFactor = 0;
    double jawFactor = 0;
    double backFactor = 0; // the back of a pocket: dead, so a ball that hits it drops
    PocketShape cornerPocket;
    PocketShape sidePocket;
    double arcStep = 30; // largest angle, in degrees, between points of a pocket's back

    double headString = 0; // x of the head string
    double footSpot = 0; // x of the foot spot, the apex of the rack
    TablePoint cuePlace;
    double rackGap = 0; // between neighbouring balls of the rack

    struct View {
        Point3 eye;
        Point3 target;
    };
    std::vector<View> views;
};

// Reads the description's text: lines of a key and its values, '#' starts
// a comment. False with a message naming the line on anything unknown,
// missing or out of range.
bool ParseTableDescription(const std::string& text, TableDescription* out, std::string* error);

// One outline point in picture pixels, with the cushion factor of the
// segment that starts at it.
struct OutlinePoint {
    float column = 0;
    float row = 0;
    float factor = 0;
};

// The table as the game's files hold it. Picture geometry in pixels (column
// right, row down from the top-left of the 1024 x 1024 pictures), the rest
// in table units, every value already the float the game will read.
struct TableModel {
    TableDescription description;
    std::vector<TableDescription::View> views;
    std::vector<Point3> rack; // one per ball
    Point3 headA;
    Point3 headB;
    struct Edge {
        float innerColumn, innerRow, cornerColumn, cornerRow;
    };
    std::vector<Edge> edges; // in the text file's order
    std::vector<OutlinePoint> outline; // without the closing point
    struct Hole {
        float column, row, radius;
    };
    std::vector<Hole> pockets;

    // For the pictures, in table units: the outline (closed, without the
    // closing point) with, per segment, whether it is a bank cushion, a jaw
    // or the back of a pocket; and per pocket its hole and back radius.
    enum class Segment { Bank, Jaw, Back };
    std::vector<TablePoint> outlineUnits;
    std::vector<Segment> segmentKinds;
    struct PocketUnits {
        TablePoint centre;
        double hole = 0;
        double back = 0;
    };
    std::vector<PocketUnits> pocketUnits;

    // Per ball, the texture cache's entry of its texture: the n-th texture
    // line belongs to ball n (from 1), a name repeating an earlier one in
    // any letter case takes that one's entry; -1 for none (the cue ball).
    std::vector<std::int32_t> ballTextures;
};

// Works the description out into the model: pockets, jaws and pocket
// backs, the rack triangle, the head string. False with a message when the
// result breaks what the game relies on (capacities, an outline that
// crosses itself, a view straight down or with its eye on its target).
bool BuildTableModel(const TableDescription& description, TableModel* out, std::string* error);

// The text form, "geometry.ini".
std::string FormatGeometryIni(const TableModel& model);
// The game's "config.ini": the header's values for the catalogue, which
// reads them instead of table.dat's header when the file is there, and the
// texture cache's list with every ball's entry.
std::string FormatConfigIni(const TableModel& model);
// The whole "table.dat": game header, texture block and geometry block.
std::vector<std::uint8_t> EncodeTableDat(const TableModel& model);
// Where the geometry block's texture names start in table.dat.
std::uint32_t TableDatHeaderSize(const TableModel& model);

// The game's conversions from the text form's pixels to table units.
float ColumnToX(float column);
float RowToY(float row);

} // namespace writers
