#pragma once
// The textured table renderer's bed and floor. Stand-in until the textured
// renderer lands: nothing is drawn, so the background stays as it was.

// The bed and floor pass into the background picture.
void DrawTableAndFloor();
