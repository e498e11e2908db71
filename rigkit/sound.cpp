#include "rigkit/sound.h"

int RKSound::Stop(int)
{
    return 0;
}

int RKSound::Suspend(int, int)
{
    return 0;
}

void RKSound::Service()
{
}
