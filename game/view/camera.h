#pragma once
// The camera of the table view: the one perspective view of the table and
// its view presets.

// Stand-in until the camera lands: the record carries nothing yet; start-up
// creates one and shutdown frees it.
class Camera { };

// The camera of the table view; null until created, so every user tests it.
extern Camera* g_Camera;

// Frees the table view's camera and clears g_Camera; nothing when none.
void FreeCamera();
