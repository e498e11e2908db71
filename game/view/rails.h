#pragma once
// The textured table renderer's rails: the outline, rail walls, pocket holes
// and the occluder mask, prepared from the table geometry. Stand-in until
// the textured renderer lands: nothing is prepared.

// Works out the rails' drawing geometry from the cushion edges; once per
// geometry read when the textured renderer is chosen.
void PrepareRailGeometry();

// Test seam: the calls since the last reset.
int PrepareRailGeometryCallsForTest();
void ResetPrepareRailGeometryCallsForTest();
