#pragma once
// The textured table renderer's rails: the outline, rail walls, pocket holes
// and the occluder mask, prepared from the table geometry. Stand-in until
// the textured renderer lands: nothing is prepared or drawn.

#include <cstdint>

// Works out the rails' drawing geometry from the cushion edges; once per
// geometry read when the textured renderer is chosen.
void PrepareRailGeometry();

// The rail pass of the background: with coverageOnly 0 the rails are drawn
// into the background and the occluder mask is built; with 1 only the mask.
void DrawRails(std::uint8_t coverageOnly);

// Test seam: the calls since the last reset.
int PrepareRailGeometryCallsForTest();
void ResetPrepareRailGeometryCallsForTest();
