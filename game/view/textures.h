#pragma once
// The ball texture cache: the pictures of a game's balls, read once per
// match. Stand-in until the ball textures land: nothing is read, so the
// cache stays empty.

// Reads the current game's ball textures into the cache.
void LoadTextureCache();
// Empties the cache.
void ClearTextureCache();
