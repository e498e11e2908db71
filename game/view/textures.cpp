#include "game/view/textures.h"

void LoadTextureCache()
{
}

void ClearTextureCache()
{
}
