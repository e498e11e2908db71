#pragma once
// The ball and shadow shaders of the table view that the game core relies
// on. Stand-in until the shaders land: nothing is drawn and no table is
// filled.
