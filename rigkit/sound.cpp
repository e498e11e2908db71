#include "rigkit/sound.h"

namespace {
std::vector<SoundPlayForTest> s_plays;
// Only the latest plays are kept, so a long session does not grow the log.
constexpr std::size_t kKeptPlays = 1024;
} // namespace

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

std::uint32_t RKSound::Play(int handle, int, int flags, int, int volume, int)
{
    if (s_plays.size() == kKeptPlays)
        s_plays.erase(s_plays.begin());
    s_plays.push_back({handle, flags, volume});
    return 0;
}

bool RKSound::IsPlaying(int)
{
    return false;
}

bool RKSound::Load(int)
{
    return false;
}

bool RKSound::Unload(int)
{
    return true;
}

const std::vector<SoundPlayForTest>& SoundPlaysForTest()
{
    return s_plays;
}

void ResetSoundPlaysForTest()
{
    s_plays.clear();
}
