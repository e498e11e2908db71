#pragma once
// The ball and shadow shaders of the table view that the game core relies
// on. Stand-in until the shaders land: nothing is drawn and no table is
// filled.

// Fills the shadow renderer's two tables of six light directions 60 degrees
// apart; once at start-up.
void InitShadowDirections();

// Test seam while the shaders are a stand-in: the calls since the last
// reset.
int InitShadowDirectionsCallsForTest();
void ResetInitShadowDirectionsCallsForTest();
