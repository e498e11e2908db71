#include "game/core/history.h"

ShotHistory* g_ShotHistory = nullptr;

ShotHistory::~ShotHistory()
{
    Clear(false);
}

void ShotHistory::Clear(bool /*keepUndo*/)
{
}

void UpdateReplay()
{
}

void RecordShot(const Vec3& /*stroke*/, float /*tipX*/, float /*tipY*/)
{
}
