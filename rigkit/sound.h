#pragma once
// The library's sound front. Stand-in until the sound devices land: no
// device is registered, so nothing is heard and every call answers 0; the
// plays asked for are kept, so tests can see which sounds the game asks for.

#include <cstdint>
#include <vector>

class RKSound {
public:
    // Handle -1 reaches every device.
    static int Stop(int handle);
    static int Suspend(int handle, int state);
    // Once per frame from the game loops: lets every device do its
    // periodic work.
    static void Service();
    // Starts sound handle; without devices nothing plays and the answer is
    // 0 (no channel).
    static std::uint32_t Play(int handle, int priority, int flags, int pan, int volume, int frequency);
    // Whether handle (a device's base handle: anything on it) plays.
    static bool IsPlaying(int handle);
    // Loads handle into its device's cache without playing it: false
    // without devices.
    static bool Load(int handle);
    // Drops handle from its device's cache (a base handle: everything);
    // handle -1 reaches every device.
    static bool Unload(int handle);
};

// Test seam: the plays asked for since the last reset, in order.
struct SoundPlayForTest {
    int handle;
    int flags;
    int volume;
};
const std::vector<SoundPlayForTest>& SoundPlaysForTest();
void ResetSoundPlaysForTest();
