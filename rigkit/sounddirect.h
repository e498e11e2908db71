#pragma once
// The sound device that plays through the platform's sound buffers: sixteen
// channels shared by every such device, a cache of loaded sounds, a master
// volume per device, priorities for taking a channel, and a 50 ms timer that
// keeps streamed sounds (music) flowing through a ring buffer. The streaming
// kind plays a sound from its file instead of loading it whole.

#include "platform/file.h"
#include "platform/sound.h"
#include "rigkit/sound.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// Bit 27 marks a channel handle (the channel number below it).
inline constexpr std::uint32_t kRKChannelHandle = 0x8000000;
inline constexpr int kRKSoundChannels = 16;
inline constexpr int kRKSoundCacheEntries = 500;
inline constexpr std::uint32_t kRKStreamBufferBytes = 88064;

// Play flags.
inline constexpr std::uint32_t kRKPlayLowerOnly = 0x1;
inline constexpr std::uint32_t kRKPlayLoop = 0x2;
inline constexpr std::uint32_t kRKPlayNotTwice = 0x4;
inline constexpr std::uint32_t kRKPlayCachedOnly = 0x8;

// Channel states.
inline constexpr std::uint8_t kRKChannelStatic = 0;
inline constexpr std::uint8_t kRKChannelStreaming = 1;
inline constexpr std::uint8_t kRKChannelEnded = 2;

// Attenuation in dB by 100 - effective volume percent.
extern const std::uint8_t g_RKVolumeTable[101];
// Set by the game: a device resumed after a full suspension reloads the
// cached sounds.
extern std::uint32_t g_RKSoundReloadOnResume;
// Null while every device is suspended (or none exists).
extern plat::SoundDevice* g_RKDirectSound;
// Serialises play, stop, suspend and every refill; the timer thread takes
// it, so the main thread never waits for the timer while holding it.
extern std::recursive_mutex g_RKSoundLock;

struct RKSoundChannel {
    plat::SoundBuffer* buffer = nullptr;
    std::unique_ptr<plat::File> file;
    std::int32_t remaining = 0;
    std::uint32_t writePosition = 0;
    std::int32_t lastPlayPosition = -1;
    std::uint32_t byteRate = 0;
    std::uint32_t loopOffset = 0;
    RKADPCMState decoder;
    std::uint32_t compressed = 0;
    // -1: the channel is free.
    std::int16_t cacheIndex = -1;
    std::uint8_t state = kRKChannelStatic;
    // The timer skips a channel whose lock is taken.
    std::atomic<std::uint8_t> lock{0};
    std::uint32_t priority = 0;
};

struct RKSoundCacheEntry {
    plat::SoundBuffer* buffer = nullptr;
    // 0: a free entry.
    std::uint32_t handle = 0;
    std::uint8_t references = 0;
    std::uint32_t size = 0;
};

class RKSoundDeviceDirect : public RKSoundDevice {
public:
    // A null dllName means "DSOUND.DLL". Errors: 13 the range overlaps a
    // device, 14 the sound output cannot be started, 8 no memory.
    static bool Create(
        std::uint32_t base, std::uint32_t count, const char* dllName, std::uint32_t streamFlag);
    static bool CreateStream(std::uint32_t base, std::uint32_t count, const char* dllName);

    ~RKSoundDeviceDirect() override;

    std::uint32_t Play(
        std::uint32_t handle, int priority, std::uint32_t flags, int pan, int volume, int frequency) override;
    void Stop(std::uint32_t handle) override;
    void Service() override;
    bool Preload(std::uint32_t handle) override;
    bool Unload(std::uint32_t handle) override;
    std::uint32_t IsPlaying(std::uint32_t handle) override;
    int Enable(int state) override;
    int Suspend(int state) override;
    int SetVolume(std::uint32_t handle, int percent) override;
    int SetPan(std::uint32_t handle, int pan) override;
    int SetFrequency(std::uint32_t handle, int hertz) override;
    const char* GetName(std::uint32_t handle) override;
    bool IsDirect() const override { return true; }

    // Mode 2: the timer's refill of a streaming channel; mode 1: a static
    // buffer found lost, written again from its file. The caller holds
    // g_RKSoundLock and the channel's lock. Answers 1 when it wrote.
    virtual int RefillStream(int channel, int mode);

    // The cache entry of handle, or -1; delta +1 loads the sound when needed,
    // -1 drops a reference (unloading at none), 0 only looks.
    int CacheRef(std::uint32_t handle, int delta);
    // A static buffer with the whole sound of the file; false on any failure.
    static bool LoadBuffer(const char* name, plat::SoundBuffer** out, std::uint32_t* size);
    // Frees every channel whose sound has ended.
    static void SweepChannels();
    // bytes of decoded stream into out: plain data as read, RKW1 decoded
    // through the channel's state. Answers the bytes produced (0 on a short
    // compressed read).
    static std::uint32_t ReadStream(
        RKADPCMState& state, std::uint8_t* out, std::uint32_t bytes, plat::File* file, bool compressed);
    // The timer procedure (every 50 ms, on the timer thread).
    static void TimerProc(std::uint32_t id, std::uintptr_t user);

    // DirectSound volume (hundredths of a dB) for a volume and master (percent).
    static int DirectVolume(int volume, int master);
    static int DirectPan(int pan);

protected:
    RKSoundDeviceDirect(std::uint32_t base, std::uint32_t count, std::uint32_t streamFlag);

    // Picks the channel for a play at priority (flags 1: only from a strictly
    // lower one), stopping what it played; -1 when none may be taken.
    int TakeChannel(int priority, std::uint32_t flags);
    bool PlaysAnywhere(std::uint32_t handle) const;
    // Calls apply on the buffer of each channel handle addresses (a channel
    // handle, the base handle: every sound of the device, or a sound), under
    // the channel's lock.
    template <typename Apply> void ForAddressed(std::uint32_t handle, Apply apply);

    std::uint32_t m_suspended = 0;
    std::uint32_t m_enabled = 1;
    std::uint32_t m_masterVolume = 100;
    std::uint32_t m_stream = 0;
};

class RKSoundDeviceDirectStream : public RKSoundDeviceDirect {
public:
    std::uint32_t Play(
        std::uint32_t handle, int priority, std::uint32_t flags, int pan, int volume, int frequency) override;

private:
    friend class RKSoundDeviceDirect;
    RKSoundDeviceDirectStream(std::uint32_t base, std::uint32_t count)
        : RKSoundDeviceDirect(base, count, 1)
    {
    }
};

// Test seams: the shared channel and cache records, and the timer's id.
RKSoundChannel& RKSoundChannelForTest(int channel);
RKSoundCacheEntry& RKSoundCacheForTest(int index);
std::uint32_t RKSoundTimerForTest();
