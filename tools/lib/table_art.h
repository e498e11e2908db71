#pragma once
// The table's pictures, drawn from its model: the tabletop (cloth, spots,
// pocket holes) and the rails (cushions, wood, sights, pocket leathers),
// which are also the physics' table map, and the floor under the table.
//
// What the physics reads of them: off the table both are black; the rails
// picture is black wherever a ball may be (inside the cushion outline) and
// never black on the rail; the tabletop is never black where a ball may be,
// pocket holes included.

#include "tools/lib/image.h"
#include "tools/lib/table_design.h"

namespace writers {

// Both 1024 x 1024, 12 pixels to the table unit.
struct TablePictures {
    Image tabletop;
    Image rails;
};
TablePictures DrawTablePictures(const TableModel& model);
// 512 x 416, tiling in both directions: floorboards.
Image DrawFloor();

} // namespace writers
