/*
 * Plays sounds through DirectSound out of tables shared by all direct devices: channels hold the
 * playing buffers, cache entries hold a sound's handle, its references and, for static sounds, the
 * loaded buffer. Static play duplicates the cached buffer; streaming play fills a ring buffer that
 * a timer tick tops up from the file. The first device starts DirectSound and the timer;
 * destroying the last one, or suspending them all, takes both down. The recursive g_RKSoundLock is
 * taken first and a channel's own lock second. Finished channels stay bound until SweepChannels
 * collects them.
 */
#include "rigkit/sounddirect.h"

#include "platform/module.h"
#include "platform/time.h"
#include "rigkit/byteorder.h"
#include "rigkit/file.h"
#include "rigkit/lasterror.h"
#include "rigkit/memory.h"
#include "rigkit/report.h"
#include "rigkit/window.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

const std::uint8_t g_RKVolumeTable[101] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 5,
    5, 5, 6, 6, 7, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 13, 13, 14, 14, 15, 15, 16, 17, 17, 18, 19, 19, 20,
    21, 21, 22, 23, 24, 24, 25, 26, 27, 27, 28, 29, 30, 31, 31, 32, 33, 34, 35, 36, 36, 37, 38, 39, 40, 41,
    42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65};

std::uint32_t g_RKSoundReloadOnResume = 0;
plat::SoundDevice* g_RKDirectSound = nullptr;
std::recursive_mutex g_RKSoundLock;

namespace {

constexpr const char* kDefaultModule = "DSOUND.DLL";
constexpr std::uint32_t kTimerPeriodMs = 50;
constexpr std::uint32_t kTimerResolutionMs = 10;
constexpr std::uint32_t kWatchdogMs = 1000;
constexpr std::uint32_t kDecodeBufferBytes = 44032;
constexpr std::uint32_t kMinRefill = 4096;
// Sounds quieter than these limits are not started at all: by DirectVolume that is an effective
// volume of 4 percent or less for static sounds and 14 or less for streams.
constexpr int kStaticVolumeLimit = -6000;
constexpr int kStreamVolumeLimit = -5000;
constexpr int kPanFull = 127;
constexpr int kMinFrequency = 100;
constexpr int kMaxFrequency = 100000;
constexpr int kPercentFull = 100;
// Buffers get pan and volume control, never frequency control.
constexpr std::uint32_t kBufferControls = plat::DSBCAPS_CTRLVOLUME | plat::DSBCAPS_CTRLPAN;

plat::HMODULE s_module = nullptr;
int s_deviceCount = 0;
int s_suspendedCount = 0;
RKSoundChannel s_channels[kRKSoundChannels];
RKSoundCacheEntry s_cache[kRKSoundCacheEntries];
std::uint32_t s_timerId = 0;
// Timers stopped without waiting, whose last calls the teardown waits for.
std::vector<std::uint32_t> s_detachedTimers;
// Start time of a timer that has not ticked yet; the first tick sets it to 0. Service takes a
// value older than kWatchdogMs as a timer that did not come alive.
std::atomic<std::uint32_t> s_timerCreated{0};
std::atomic<bool> s_timerBusy{false};
std::vector<std::uint8_t> s_decode;
char s_name[32];

// A spin lock for one channel, taken while g_RKSoundLock is held. It does not count owners: a
// thread that locks a channel it already holds spins for ever, so code inside such a scope must
// not reach FreeChannel for that channel.
class ChannelLock {
public:
    explicit ChannelLock(RKSoundChannel& c)
        : m_c(c)
    {
        std::uint8_t expected = 0;
        while (!m_c.lock.compare_exchange_weak(expected, 1)) {
            // A failed exchange writes the value it found into expected; left at 1, the next try
            // would succeed on a lock still held.
            expected = 0;
            plat::Sleep(0);
        }
    }
    ~ChannelLock() { m_c.lock.store(0); }
    ChannelLock(const ChannelLock&) = delete;
    ChannelLock& operator=(const ChannelLock&) = delete;

private:
    RKSoundChannel& m_c;
};

RKSoundDeviceDirect* DirectDeviceOf(std::uint32_t handle)
{
    RKSoundDevice* d = RKSound::FindDeviceQuiet(handle);
    return d != nullptr && d->IsDirect() ? static_cast<RKSoundDeviceDirect*>(d) : nullptr;
}

std::uint32_t ChannelSound(const RKSoundChannel& c)
{
    return c.cacheIndex >= 0 ? s_cache[c.cacheIndex].handle : 0;
}

// Stops and releases the channel's buffer, closes its file, frees it; the
// caller holds the channel's lock.
void ReleaseChannel(RKSoundChannel& c)
{
    if (c.buffer != nullptr) {
        c.buffer->Stop();
        c.buffer->Release();
        c.buffer = nullptr;
    }
    c.file.reset();
    c.state = kRKChannelStatic;
    // -1 is what marks a channel as free. The cache reference is not touched here; whoever ends a
    // sound drops it with CacheRef.
    c.cacheIndex = -1;
}

void FreeChannel(RKSoundChannel& c)
{
    ChannelLock lock(c);
    ReleaseChannel(c);
}

void ClearEntry(RKSoundCacheEntry& e)
{
    if (e.buffer != nullptr)
        e.buffer->Release();
    e = RKSoundCacheEntry{};
}

// Failure leaves s_timerId at 0, and streaming play then refuses to start, since nothing would
// refill its buffer. Each successful timeBeginPeriod needs its timeEndPeriod, here on failure and
// otherwise in StopTimer.
void StartTimer()
{
    if (plat::timeBeginPeriod(kTimerPeriodMs) != 0)
        return;
    s_timerId = plat::timeSetEvent(kTimerPeriodMs, kTimerResolutionMs, RKSoundDeviceDirect::TimerProc, 0);
    if (s_timerId == 0) {
        plat::timeEndPeriod(kTimerPeriodMs);
        return;
    }
    s_timerCreated.store(plat::timeGetTime());
}

// wait false: the caller holds g_RKSoundLock, which a tick in progress may be
// waiting for.
void StopTimer(bool wait)
{
    if (s_timerId == 0)
        return;
    if (wait) {
        plat::timeKillEvent(s_timerId);
    } else {
        plat::timeKillEventNoWait(s_timerId);
        s_detachedTimers.push_back(s_timerId);
    }
    plat::timeEndPeriod(kTimerPeriodMs);
    s_timerId = 0;
    s_timerCreated.store(0);
}

bool StartDirectSound(const char* dllName)
{
    // The module stays loaded while DirectSound is suspended, so dllName matters only for the
    // first start and a resume can pass null.
    if (s_module == nullptr)
        s_module = plat::LoadModule(dllName != nullptr ? dllName : kDefaultModule);
    if (s_module == nullptr)
        return false;
    auto create
        = reinterpret_cast<plat::DirectSoundCreateProc>(plat::FindSymbol(s_module, "DirectSoundCreate"));
    plat::SoundDevice* device = nullptr;
    if (create == nullptr || create(nullptr, &device, nullptr) != plat::DS_OK || device == nullptr)
        return false;
    if (device->SetCooperativeLevel(g_RKMainWindow, plat::DSSCL_PRIORITY) != plat::DS_OK
        && device->SetCooperativeLevel(g_RKMainWindow, plat::DSSCL_NORMAL) != plat::DS_OK) {
        device->Release();
        return false;
    }
    g_RKDirectSound = device;
    return true;
}

// Drops the buffer pointers without releasing them, so it may run only when no channel owns a
// buffer. Both callers use it right after starting DirectSound, when a first start or an earlier
// ReleaseAll has left nothing behind.
void MarkChannelsFree()
{
    for (RKSoundChannel& c : s_channels) {
        c.buffer = nullptr;
        c.file.reset();
        c.state = kRKChannelStatic;
        c.cacheIndex = -1;
    }
}

void ReleaseAll()
{
    for (RKSoundChannel& c : s_channels)
        FreeChannel(c);
}

plat::WaveFormat WaveFormatOf(const std::uint8_t* header)
{
    plat::WaveFormat f;
    f.formatTag = RKLoadU16(header + kWaveFormatTag);
    f.channels = RKLoadU16(header + kWaveChannels);
    f.samplesPerSec = RKLoadU32(header + kWaveRate);
    f.avgBytesPerSec = RKLoadU32(header + kWaveByteRate);
    f.blockAlign = RKLoadU16(header + kWaveBlockAlign);
    f.bitsPerSample = RKLoadU16(header + kWaveBits);
    return f;
}

std::uint8_t Silence(std::uint16_t bits)
{
    // 8-bit wave samples are unsigned with their middle at 0x80; 16-bit samples are signed around
    // 0.
    return bits == 8 ? 0x80 : 0;
}

} // namespace

RKSoundDeviceDirect::RKSoundDeviceDirect(std::uint32_t base, std::uint32_t count, std::uint32_t streamFlag)
    : RKSoundDevice(base, count)
    , m_stream(streamFlag)
{
}

bool RKSoundDeviceDirect::Create(
    std::uint32_t base, std::uint32_t count, const char* dllName, std::uint32_t streamFlag)
{
    if (RKSound::FindDeviceQuiet(base) != nullptr || RKSound::FindDeviceQuiet(base + count) != nullptr) {
        g_RKLastError = RKERR_SOUND_RANGE;
        return false;
    }
    std::lock_guard lock(g_RKSoundLock);
    if (s_deviceCount == 0) {
        if (!StartDirectSound(dllName)) {
            if (s_module != nullptr)
                plat::FreeModule(s_module);
            s_module = nullptr;
            g_RKLastError = RKERR_SOUND_START;
            return false;
        }
        MarkChannelsFree();
        StartTimer();
        s_decode.assign(kDecodeBufferBytes, 0);
    }
    ++s_deviceCount;
    RKSoundDevice* device = streamFlag ? new (std::nothrow) RKSoundDeviceDirectStream(base, count)
                                       : new (std::nothrow) RKSoundDeviceDirect(base, count, 0);
    if (device == nullptr) {
        --s_deviceCount;
        g_RKLastError = RKERR_SOUND_MEMORY;
        return false;
    }
    return true;
}

bool RKSoundDeviceDirect::CreateStream(std::uint32_t base, std::uint32_t count, const char* dllName)
{
    return Create(base, count, dllName, 1);
}

RKSoundDeviceDirect::~RKSoundDeviceDirect()
{
    bool last;
    {
        // The timer walks the device list under the lock.
        std::lock_guard lock(g_RKSoundLock);
        Unlink();
        --s_deviceCount;
        // A suspended device must leave this count too; otherwise the remaining devices could look
        // all suspended while one is still active.
        if (m_suspended && s_suspendedCount > 0)
            --s_suspendedCount;
        last = s_deviceCount == 0;
    }
    if (!last)
        return;
    // Holding no lock: a tick in progress may finish before anything it uses
    // goes away.
    StopTimer(true);
    std::vector<std::uint32_t> detached;
    {
        std::lock_guard lock(g_RKSoundLock);
        detached.swap(s_detachedTimers);
    }
    for (std::uint32_t id : detached)
        plat::timeKillEvent(id);
    std::lock_guard lock(g_RKSoundLock);
    // Order matters: channel and cache buffers come from g_RKDirectSound and go first, then the
    // object itself, then the module that holds its code.
    ReleaseAll();
    for (RKSoundCacheEntry& e : s_cache)
        ClearEntry(e);
    if (g_RKDirectSound != nullptr) {
        g_RKDirectSound->Release();
        g_RKDirectSound = nullptr;
    }
    if (s_module != nullptr) {
        plat::FreeModule(s_module);
        s_module = nullptr;
    }
    s_decode.clear();
    s_decode.shrink_to_fit();
    s_suspendedCount = 0;
}

int RKSoundDeviceDirect::DirectVolume(int volume, int master)
{
    // A negative volume means the master volume alone. With volume 50 and master 100 the effective
    // 50 picks entry 50, which is 20, so the result is -2000; full volume gives 0 and an effective
    // 0 gives -6500.
    int effective = volume < 0 ? master : volume * master / kPercentFull;
    effective = std::max(effective, 0);
    int attenuation
        = effective >= kPercentFull ? g_RKVolumeTable[0] : g_RKVolumeTable[kPercentFull - effective];
    return -100 * attenuation;
}

int RKSoundDeviceDirect::DirectPan(int pan)
{
    // Both ends go to the hard limits, while the scale between them is gentle: a pan of 126 gives
    // 1984, and 127 jumps to full right.
    if (pan <= -kPanFull)
        return plat::DSBPAN_LEFT;
    if (pan >= kPanFull)
        return plat::DSBPAN_RIGHT;
    return 2000 * pan / kPanFull;
}

// Finds or loads handle's cache entry and changes its references by one. Answers the entry's
// index, or -1 when the sound is not cached and cannot be loaded, or when the last reference went.
// A delta of 0 only looks the sound up. Each playing channel holds one reference and a preload
// holds another, which is what keeps a preloaded sound in memory after it has stopped.
int RKSoundDeviceDirect::CacheRef(std::uint32_t handle, int delta)
{
    std::lock_guard lock(g_RKSoundLock);
    int firstFree = -1;
    for (int i = 0; i < kRKSoundCacheEntries; ++i) {
        RKSoundCacheEntry& e = s_cache[i];
        if (e.handle == 0) {
            if (firstFree < 0)
                firstFree = i;
            continue;
        }
        if (e.handle != handle)
            continue;
        if (delta > 0) {
            if (e.references < 255)
                ++e.references;
            // An entry can be without its buffer after all devices were suspended; the next use
            // loads it again under the same references.
            if (e.buffer == nullptr)
                LoadBuffer(GetName(handle), &e.buffer, &e.size);
        } else if (delta < 0) {
            if (e.references > 0)
                --e.references;
            if (e.references == 0) {
                // With no references left, Unload clears the entry and also frees every channel
                // still bound to it, so callers must not count on the channel afterwards.
                Unload(handle);
                return -1;
            }
        }
        return i;
    }
    if (delta <= 0 || firstFree < 0)
        return -1;
    RKSoundCacheEntry& e = s_cache[firstFree];
    if (!LoadBuffer(GetName(handle), &e.buffer, &e.size))
        return -1;
    e.handle = handle;
    e.references = 1;
    return firstFree;
}

bool RKSoundDeviceDirect::LoadBuffer(const char* name, plat::SoundBuffer** out, std::uint32_t* size)
{
    *out = nullptr;
    if (g_RKDirectSound == nullptr || name == nullptr)
        return false;
    std::uint8_t* wave = RKSound::ReadWave(name, false);
    if (wave == nullptr)
        return false;
    plat::SoundBufferDesc desc;
    desc.flags = plat::DSBCAPS_STATIC | kBufferControls;
    desc.bytes = RKLoadU32(wave + kWaveDataSize);
    desc.format = WaveFormatOf(wave);
    plat::SoundBuffer* buffer = nullptr;
    if (g_RKDirectSound->CreateSoundBuffer(desc, &buffer) != plat::DS_OK) {
        RKFree(wave);
        return false;
    }
    void* p1 = nullptr;
    std::uint32_t n1 = 0;
    void* p2 = nullptr;
    std::uint32_t n2 = 0;
    if (buffer->Lock(0, desc.bytes, &p1, &n1, &p2, &n2) != plat::DS_OK) {
        buffer->Release();
        RKFree(wave);
        return false;
    }
    std::copy(wave + kWaveHeaderSize, wave + kWaveHeaderSize + n1, static_cast<std::uint8_t*>(p1));
    buffer->Unlock(p1, n1, p2, n2);
    RKFree(wave);
    *out = buffer;
    *size = desc.bytes;
    return true;
}

// Frees the channels whose sound has ended and drops their cache references. A stream counts as
// playing until RefillStream marks it ended; a static buffer is asked for its status. A finished
// static sound therefore keeps its channel and reference until the next sweep or stop.
void RKSoundDeviceDirect::SweepChannels()
{
    std::lock_guard lock(g_RKSoundLock);
    for (RKSoundChannel& c : s_channels) {
        if (c.cacheIndex < 0)
            continue;
        bool playing = c.file != nullptr || c.state == kRKChannelStreaming;
        if (!playing && c.state == kRKChannelStatic && c.buffer != nullptr) {
            std::uint32_t status = 0;
            c.buffer->GetStatus(&status);
            playing = (status & plat::DSBSTATUS_PLAYING) != 0;
        }
        if (playing)
            continue;
        // The handle is read first, because CacheRef may free this channel through Unload; a
        // second FreeChannel then finds nothing to release. The device asked is the sound's own,
        // since the channels are shared by all direct devices.
        std::uint32_t handle = ChannelSound(c);
        if (RKSoundDeviceDirect* d = DirectDeviceOf(handle))
            d->CacheRef(handle, -1);
        FreeChannel(c);
    }
}

bool RKSoundDeviceDirect::PlaysAnywhere(std::uint32_t handle) const
{
    for (const RKSoundChannel& c : s_channels) {
        if (c.cacheIndex >= 0 && ChannelSound(c) == handle)
            return true;
    }
    return false;
}

int RKSoundDeviceDirect::TakeChannel(int priority, std::uint32_t flags)
{
    for (int i = 0; i < kRKSoundChannels; ++i) {
        if (s_channels[i].cacheIndex < 0)
            return i;
    }
    // No free channel: the lowest priority gives way, the highest index among equals. With
    // priorities 5, 3, 3 and a request of 3, channel 2 is taken; with kRKPlayLowerOnly none is and
    // the answer is -1.
    int best = -1;
    for (int i = 0; i < kRKSoundChannels; ++i) {
        auto p = static_cast<int>(s_channels[i].priority);
        bool allowed = (flags & kRKPlayLowerOnly) ? p < priority : p <= priority;
        if (allowed && (best < 0 || p <= static_cast<int>(s_channels[best].priority)))
            best = i;
    }
    if (best >= 0) {
        std::uint32_t handle = ChannelSound(s_channels[best]);
        if (RKSoundDeviceDirect* d = DirectDeviceOf(handle))
            d->Stop(kRKChannelHandle | static_cast<std::uint32_t>(best));
        if (s_channels[best].cacheIndex >= 0)
            FreeChannel(s_channels[best]);
    }
    return best;
}

std::uint32_t RKSoundDeviceDirect::Play(
    std::uint32_t handle, int priority, std::uint32_t flags, int pan, int volume, int frequency)
{
    std::lock_guard lock(g_RKSoundLock);
    SweepChannels();
    handle &= ~kRKChannelHandle;
    if (handle == Base() || m_suspended || !m_enabled)
        return 0;
    // Suspend(0) doubles as the way to bring DirectSound back: it restarts it when not all devices
    // are suspended and a main window is set.
    if (g_RKDirectSound == nullptr)
        Suspend(0);
    if (g_RKDirectSound == nullptr)
        return 0;
    int dsVolume = DirectVolume(volume, static_cast<int>(m_masterVolume));
    if (dsVolume < kStaticVolumeLimit)
        return 0;
    if ((flags & kRKPlayNotTwice) && PlaysAnywhere(handle))
        return 0;
    int ch = TakeChannel(priority, flags);
    if (ch < 0)
        return 0;
    RKSoundChannel& c = s_channels[ch];
    ChannelLock channelLock(c);
    int index = CacheRef(handle, (flags & kRKPlayCachedOnly) ? 0 : 1);
    if (index < 0)
        return 0;
    RKSoundCacheEntry& e = s_cache[index];
    if ((flags & kRKPlayCachedOnly) && e.references < 255)
        ++e.references;
    // cacheIndex is cleared before the reference goes: if it was the last, Unload frees every
    // channel still bound to the entry and would spin on the lock held here.
    auto fail = [&] {
        if (c.buffer != nullptr) {
            c.buffer->Release();
            c.buffer = nullptr;
        }
        c.cacheIndex = -1;
        CacheRef(handle, -1);
        return 0u;
    };
    // A duplicate shares the cached samples but has its own position and volume, so one sound can
    // run on several channels at once.
    if (e.buffer == nullptr || g_RKDirectSound->DuplicateSoundBuffer(e.buffer, &c.buffer) != plat::DS_OK)
        return fail();
    c.buffer->SetVolume(dsVolume);
    c.buffer->SetPan(DirectPan(pan));
    SetFrequency(kRKChannelHandle | static_cast<std::uint32_t>(ch), frequency);
    // Set before the lost-buffer check, because RefillStream finds the sound to reload through the
    // channel's cache entry.
    c.cacheIndex = static_cast<std::int16_t>(index);
    std::uint32_t status = 0;
    c.buffer->GetStatus(&status);
    if ((status & plat::DSBSTATUS_BUFFERLOST) && RefillStream(ch, 1) == 0)
        return fail();
    if (c.buffer->Play((flags & kRKPlayLoop) ? plat::DSBPLAY_LOOPING : 0) != plat::DS_OK)
        return fail();
    c.state = kRKChannelStatic;
    c.priority = static_cast<std::uint32_t>(priority);
    // The result names the slot, not this playback: once the channel has been reused, the same
    // value addresses the newer sound.
    return kRKChannelHandle | static_cast<std::uint32_t>(ch);
}

std::uint32_t RKSoundDeviceDirectStream::Play(
    std::uint32_t handle, int priority, std::uint32_t flags, int pan, int volume, int frequency)
{
    std::lock_guard lock(g_RKSoundLock);
    if (s_timerId == 0)
        return 0;
    SweepChannels();
    handle &= ~kRKChannelHandle;
    if (handle == Base() || m_suspended || !m_enabled || g_RKDirectSound == nullptr)
        return 0;
    int dsVolume = DirectVolume(volume, static_cast<int>(m_masterVolume));
    if (dsVolume < kStreamVolumeLimit)
        return 0;
    if ((flags & kRKPlayNotTwice) && PlaysAnywhere(handle))
        return 0;
    // The entry records only handle and references here; a stream keeps its own buffer and loads
    // nothing into the cache. An entry already held by this sound is preferred to a free one.
    int index = -1;
    for (int i = 0; i < kRKSoundCacheEntries && index < 0; ++i) {
        if (s_cache[i].handle == handle)
            index = i;
    }
    for (int i = 0; i < kRKSoundCacheEntries && index < 0; ++i) {
        if (s_cache[i].handle == 0)
            index = i;
    }
    if (index < 0)
        return 0;
    const char* name = GetName(handle);
    std::uint8_t* header = RKSound::ReadWave(name, true);
    if (header == nullptr)
        return 0;
    char path[kRKPathMax];
    std::uint32_t dataOffset = 0;
    std::uint32_t size = 0;
    bool found = RKFindFile(name, path, &dataOffset, &size);
    // The member or file must hold what the header promises; the refills
    // trust these sizes.
    if (!found || size < kWaveHeaderSize || RKWaveStoredBytes(header) > size - kWaveHeaderSize) {
        RKFree(header);
        return 0;
    }
    plat::SoundBufferDesc desc;
    desc.flags = kBufferControls;
    desc.bytes = kRKStreamBufferBytes;
    desc.format = WaveFormatOf(header);
    std::uint32_t dataSize = RKLoadU32(header + kWaveDataSize);
    bool compressed = RKWaveIsCompressed(header);
    RKFree(header);
    plat::SoundBuffer* buffer = nullptr;
    if (g_RKDirectSound->CreateSoundBuffer(desc, &buffer) != plat::DS_OK)
        return 0;
    buffer->SetVolume(dsVolume);
    buffer->SetPan(DirectPan(pan));
    SetFrequency(handle, frequency);
    int ch = TakeChannel(priority, flags);
    if (ch < 0) {
        buffer->Release();
        return 0;
    }
    RKSoundChannel& c = s_channels[ch];
    ChannelLock channelLock(c);
    c.file = plat::File::Open(path, "rb");
    if (c.file == nullptr) {
        buffer->Release();
        return 0;
    }
    c.buffer = buffer;
    // Counts decoded bytes still to be written, also for RKW1. After the file is closed,
    // RefillStream reuses it for bytes written but not yet played.
    c.remaining = static_cast<std::int32_t>(std::min<std::uint32_t>(dataSize, INT32_MAX));
    c.writePosition = 0;
    c.lastPlayPosition = -1;
    c.byteRate = desc.format.avgBytesPerSec;
    c.loopOffset = 0;
    c.decoder = RKADPCMState{};
    c.decoder.bits = desc.format.bitsPerSample;
    c.compressed = compressed ? 1 : 0;
    c.cacheIndex = static_cast<std::int16_t>(index);
    c.state = kRKChannelStreaming;
    RKSoundCacheEntry& e = s_cache[index];
    // The slot was chosen before TakeChannel, which may have stopped the last channel of this very
    // sound and cleared the entry, so the handle is written again.
    e.handle = handle;
    if (e.references < 255)
        ++e.references;
    c.priority = static_cast<std::uint32_t>(priority);
    std::int64_t start = static_cast<std::int64_t>(dataOffset) + kWaveHeaderSize;
    c.file->Seek(start, plat::kSeekSet);
    // The loop point is the header's size field, 4 bytes ahead of the samples: reading it again on
    // each wrap gives the length and leaves the file at the first sample. With 40 header bytes
    // before it, 0 is free to mean no looping.
    if (flags & kRKPlayLoop)
        c.loopOffset = static_cast<std::uint32_t>(start - 4);
    // The buffer plays as a ring whether or not the sound loops; the refills decide what is heard.
    // ReleaseChannel is used on failure because this scope holds the channel's lock, which
    // FreeChannel would wait for.
    if (RefillStream(ch, 2) == 0 || c.buffer->Play(plat::DSBPLAY_LOOPING) != plat::DS_OK) {
        ReleaseChannel(c);
        CacheRef(handle, -1);
        return 0;
    }
    return kRKChannelHandle | static_cast<std::uint32_t>(ch);
}

std::uint32_t RKSoundDeviceDirect::ReadStream(
    RKADPCMState& state, std::uint8_t* out, std::uint32_t bytes, plat::File* file, bool compressed)
{
    if (bytes == 0)
        return 0;
    if (!compressed)
        return static_cast<std::uint32_t>(file->Read(out, bytes));
    // One nibble per sample; a high nibble left from the last call comes first.
    std::uint32_t samples = state.bits == 16 ? bytes / 2 : bytes;
    // At 16 bits, 10 bytes are 5 samples and need 3 code bytes, leaving one nibble over; the next
    // 10 bytes then need only (5 - 1 + 1) / 2 = 2. Reading a byte too many would put all later
    // codes out of step.
    std::uint32_t pending = (state.nibble & 1) ? 1 : 0;
    std::uint32_t codes = samples > pending ? (samples - pending + 1) / 2 : 0;
    if (codes > s_decode.size()) {
        RKReportError("RKSoundDeviceDirect::ReadStream(): pCompressBuffer is not big enough.");
        s_decode.resize(codes);
    }
    if (codes != 0 && file->Read(s_decode.data(), codes) != codes)
        return 0;
    // s_decode is shared by all streams under g_RKSoundLock. Each call may overwrite it, because a
    // nibble left over is kept in the decoder's currentByte.
    state.input = s_decode.data();
    state.output = out;
    return RKADPCMDecode(state, bytes);
}

// Mode 1 rewrites a lost static buffer; other modes top up a stream's ring buffer. The caller
// holds g_RKSoundLock and the channel's lock. On a tick an answer of 0 can simply mean that too
// little has been played yet.
int RKSoundDeviceDirect::RefillStream(int channel, int mode)
{
    RKSoundChannel& c = s_channels[channel];
    if (c.buffer == nullptr || c.cacheIndex < 0)
        return 0;
    if (mode == 1) {
        // A lost static buffer: restore it and write the whole sound again.
        std::uint32_t handle = ChannelSound(c);
        if (c.buffer->Restore() != plat::DS_OK)
            return 0;
        std::uint8_t* wave = RKSound::ReadWave(GetName(handle), false);
        if (wave == nullptr)
            return 0;
        std::uint32_t size = RKLoadU32(wave + kWaveDataSize);
        void* p1 = nullptr;
        std::uint32_t n1 = 0;
        void* p2 = nullptr;
        std::uint32_t n2 = 0;
        int wrote = 0;
        if (size != 0 && c.buffer->Lock(0, size, &p1, &n1, &p2, &n2) == plat::DS_OK) {
            std::copy(wave + kWaveHeaderSize, wave + kWaveHeaderSize + n1, static_cast<std::uint8_t*>(p1));
            c.buffer->Unlock(p1, n1, p2, n2);
            wrote = 1;
        }
        RKFree(wave);
        return wrote;
    }
    std::uint32_t play = 0;
    c.buffer->GetCurrentPosition(&play, nullptr);
    std::int64_t played = 0;
    if (c.lastPlayPosition >= 0) {
        played = static_cast<std::int64_t>(play) - c.lastPlayPosition;
        if (played < 0)
            played += kRKStreamBufferBytes;
    }
    // The first fill takes half a second of sound and later ones what was played since, each with
    // a quarter more so that the writing gets ahead. At 44100 bytes a second the first is 22050 *
    // 125 / 100 = 27562, if the buffer is that large.
    std::int64_t amount = c.lastPlayPosition < 0 ? c.byteRate / 2 : played;
    amount = std::min<std::int64_t>(amount * 125 / 100, kRKStreamBufferBytes);
    // The space up to the play position bounds the write, so sound not yet heard is not
    // overwritten. Equal positions count as a buffer that is free from end to end.
    std::int64_t room = static_cast<std::int64_t>(play) - c.writePosition;
    if (room <= 0)
        room += kRKStreamBufferBytes;
    amount = std::min(amount, room);
    // Returning before lastPlayPosition is updated lets the played bytes add up. At 44100 bytes a
    // second a 50 ms tick sees about 2205, too few even with the extra quarter (2756); the next
    // sees about 4410, making 5512, and writes.
    if (amount < kMinRefill)
        return 0;
    auto bytes = static_cast<std::uint32_t>(amount) & ~3u;
    void* v1 = nullptr;
    std::uint32_t n1 = 0;
    void* v2 = nullptr;
    std::uint32_t n2 = 0;
    if (c.buffer->Lock(c.writePosition, bytes, &v1, &n1, &v2, &n2) != plat::DS_OK)
        return 0;
    auto* p1 = static_cast<std::uint8_t*>(v1);
    auto* p2 = static_cast<std::uint8_t*>(v2);
    std::uint8_t silence = Silence(c.decoder.bits);
    std::uint32_t w1 = n1;
    std::uint32_t w2 = n2;
    bool compressed = c.compressed != 0;
    if (c.file == nullptr) {
        std::fill(p1, p1 + n1, silence);
        std::fill(p2, p2 + n2, silence);
    } else if (static_cast<std::int64_t>(n1) + n2 > c.remaining
        || (c.loopOffset != 0 && static_cast<std::int64_t>(n1) + n2 == c.remaining)) {
        // A looping stream wraps as soon as its data is all written, so a
        // refill that ends exactly on the data's end does not close the file.
        if (c.loopOffset == 0) {
            std::fill(p1, p1 + n1, silence);
            std::fill(p2, p2 + n2, silence);
        }
        auto rest = static_cast<std::uint32_t>(std::max(c.remaining, 0));
        std::uint32_t a1 = std::min(rest, n1);
        std::uint32_t a2 = std::min(rest - a1, n2);
        ReadStream(c.decoder, p1, a1, c.file.get(), compressed);
        ReadStream(c.decoder, p2, a2, c.file.get(), compressed);
        if (c.loopOffset != 0) {
            c.file->Seek(c.loopOffset, plat::kSeekSet);
            std::uint8_t field[4] = {};
            c.file->Read(field, 4);
            std::uint32_t dataSize = RKLoadU32(field);
            if (compressed) {
                std::uint16_t bits = c.decoder.bits;
                // The codes at the start of the data build on a fresh predictor, so decoding must
                // begin from one again; only the sample width is carried over.
                c.decoder = RKADPCMState{};
                c.decoder.bits = bits;
            }
            ReadStream(c.decoder, p1 + a1, n1 - a1, c.file.get(), compressed);
            ReadStream(c.decoder, p2 + a2, n2 - a2, c.file.get(), compressed);
            // The whole write is subtracted below, so the new round is added in full: 3000 bytes
            // left, 100000 in the data and 7000 written leave 96000. The halved limit keeps the
            // sum within 32 bits.
            c.remaining += static_cast<std::int32_t>(std::min<std::uint32_t>(dataSize, INT32_MAX / 2));
        }
    } else {
        w1 = ReadStream(c.decoder, p1, n1, c.file.get(), compressed);
        w2 = ReadStream(c.decoder, p2, n2, c.file.get(), compressed);
    }
    c.buffer->Unlock(v1, w1, v2, w2);
    std::uint32_t written = w1 + w2;
    c.writePosition = (c.writePosition + written) % kRKStreamBufferBytes;
    // With the file closed, remaining measures sound not yet played. When it runs out the channel
    // is marked ended and the next sweep frees it.
    if (c.file == nullptr) {
        c.remaining -= static_cast<std::int32_t>(played);
        if (c.remaining <= 0)
            c.state = kRKChannelEnded;
    } else {
        c.remaining -= static_cast<std::int32_t>(written);
        if (c.remaining <= 0) {
            c.file.reset();
            // What lies between the play and write positions still has to be heard, across the
            // buffer's end if need be; this becomes the countdown.
            std::int64_t unplayed = static_cast<std::int64_t>(c.writePosition) - play;
            if (unplayed < 0)
                unplayed += kRKStreamBufferBytes;
            c.remaining = static_cast<std::int32_t>(unplayed);
        }
    }
    if (RKSoundDevice* d = RKSound::FindDeviceQuiet(ChannelSound(c)))
        d->Notify(0);
    c.lastPlayPosition = static_cast<std::int32_t>(play);
    return 1;
}

void RKSoundDeviceDirect::TimerProc(std::uint32_t, std::uintptr_t)
{
    // A tick that arrives while the last one is still running gives up, rather than queueing for
    // g_RKSoundLock.
    if (s_timerBusy.exchange(true))
        return;
    s_timerCreated.store(0);
    {
        std::lock_guard lock(g_RKSoundLock);
        for (int i = 0; i < kRKSoundChannels; ++i) {
            RKSoundChannel& c = s_channels[i];
            if (c.cacheIndex < 0 || (c.state == kRKChannelStatic && c.file == nullptr))
                continue;
            std::uint8_t expected = 0;
            if (!c.lock.compare_exchange_strong(expected, 1))
                continue;
            if (RKSoundDeviceDirect* d = DirectDeviceOf(ChannelSound(c)))
                d->RefillStream(i, 2);
            c.lock.store(0);
        }
    }
    s_timerBusy.store(false);
}

void RKSoundDeviceDirect::Service()
{
    {
        std::lock_guard lock(g_RKSoundLock);
        std::uint32_t created = s_timerCreated.load();
        // Restarts a timer that has not ticked once within a second of its start. The unsigned
        // difference stays right when timeGetTime wraps. StopTimer must not wait, because this
        // thread holds the lock a tick needs.
        if (s_timerId != 0 && created != 0 && plat::timeGetTime() - created > kWatchdogMs) {
            StopTimer(false);
            StartTimer();
        }
    }
    SweepChannels();
}

void RKSoundDeviceDirect::Stop(std::uint32_t handle)
{
    std::lock_guard lock(g_RKSoundLock);
    // The base handle stops each channel playing one of this device's sounds. Stop(sound) takes
    // the first channel with that sound, which is the current one, as earlier ones are already
    // free. The nested calls rely on g_RKSoundLock being recursive.
    if (handle == Base()) {
        for (RKSoundChannel& c : s_channels) {
            std::uint32_t sound = ChannelSound(c);
            if (c.cacheIndex >= 0 && Owns(sound) && sound != Base())
                Stop(sound);
        }
        return;
    }
    SweepChannels();
    int ch = -1;
    if (handle & kRKChannelHandle) {
        std::uint32_t n = handle & ~kRKChannelHandle;
        if (n < kRKSoundChannels && s_channels[n].cacheIndex >= 0)
            ch = static_cast<int>(n);
    } else {
        for (int i = 0; i < kRKSoundChannels && ch < 0; ++i) {
            if (s_channels[i].cacheIndex >= 0 && ChannelSound(s_channels[i]) == handle)
                ch = i;
        }
    }
    if (ch < 0)
        return;
    std::uint32_t sound = ChannelSound(s_channels[ch]);
    RKSoundDeviceDirect* owner = DirectDeviceOf(sound);
    int left = owner != nullptr ? owner->CacheRef(sound, -1) : -1;
    if (left >= 0 || s_channels[ch].cacheIndex >= 0)
        FreeChannel(s_channels[ch]);
}

bool RKSoundDeviceDirect::Unload(std::uint32_t handle)
{
    std::lock_guard lock(g_RKSoundLock);
    // The cache and channels are shared, so the base handle empties them for all direct devices,
    // not just for this range; a streaming device refuses it.
    if (handle == Base()) {
        if (m_stream)
            return false;
        ReleaseAll();
        for (RKSoundCacheEntry& e : s_cache)
            ClearEntry(e);
        return true;
    }
    int index = -1;
    for (int i = 0; i < kRKSoundCacheEntries && index < 0; ++i) {
        if (s_cache[i].handle == handle)
            index = i;
    }
    if (index < 0)
        return false;
    RKSoundCacheEntry& e = s_cache[index];
    int held = 0;
    for (const RKSoundChannel& c : s_channels)
        held += c.cacheIndex == index ? 1 : 0;
    // The references less the channels playing the sound leave its preloads. Preloaded once and
    // playing twice, 3 - 2 = 1, so the channels stop and the entry goes; preloaded twice and
    // silent, 2 - 0 = 2, so one reference is dropped and the answer is false.
    if (static_cast<int>(e.references) - held <= 1) {
        for (RKSoundChannel& c : s_channels) {
            if (c.cacheIndex == index)
                FreeChannel(c);
        }
        ClearEntry(e);
        return true;
    }
    --e.references;
    return false;
}

bool RKSoundDeviceDirect::Preload(std::uint32_t handle)
{
    if (m_suspended)
        return false;
    return CacheRef(handle, 1) >= 0;
}

std::uint32_t RKSoundDeviceDirect::IsPlaying(std::uint32_t handle)
{
    std::lock_guard lock(g_RKSoundLock);
    SweepChannels();
    if (handle & kRKChannelHandle) {
        std::uint32_t n = handle & ~kRKChannelHandle;
        // For a channel handle the answer is the sound's own handle, not just 1; a free channel
        // gives 0.
        return n < kRKSoundChannels ? ChannelSound(s_channels[n]) : 0;
    }
    for (const RKSoundChannel& c : s_channels) {
        std::uint32_t sound = ChannelSound(c);
        if (c.cacheIndex < 0)
            continue;
        if (handle == Base() ? Owns(sound) : sound == handle)
            return 1;
    }
    return 0;
}

int RKSoundDeviceDirect::Enable(int state)
{
    auto previous = static_cast<int>(m_enabled);
    if (state == 0) {
        Stop(Base());
        m_enabled = 0;
    } else if (state > 0) {
        m_enabled = 1;
    }
    return previous;
}

int RKSoundDeviceDirect::Suspend(int state)
{
    std::lock_guard lock(g_RKSoundLock);
    if (state == -1)
        return static_cast<int>(m_suspended);
    if (state == 0)
        s_suspendedCount = std::max(s_suspendedCount - 1, 0);
    else
        s_suspendedCount = std::min(s_suspendedCount + 1, s_deviceCount);
    m_suspended = state != 0 ? 1 : 0;
    if (state != 0) {
        Stop(Base());
        SweepChannels();
    }
    // With every device suspended DirectSound is let go, but entries keep their handles and
    // references without buffers. Preloaded sounds can thus come back on resume or at their next
    // use.
    if (s_suspendedCount == s_deviceCount && g_RKDirectSound != nullptr) {
        ReleaseAll();
        for (RKSoundCacheEntry& e : s_cache) {
            if (e.buffer != nullptr) {
                e.buffer->Release();
                e.buffer = nullptr;
            }
        }
        // The lock is held, and a tick may be waiting for it: do not wait.
        StopTimer(false);
        g_RKDirectSound->Release();
        g_RKDirectSound = nullptr;
    }
    if (s_suspendedCount < s_deviceCount && g_RKDirectSound == nullptr && s_deviceCount > 0
        && g_RKMainWindow != nullptr) {
        if (!StartDirectSound(nullptr)) {
            g_RKLastError = RKERR_SOUND_START;
            return s_suspendedCount;
        }
        MarkChannelsFree();
        StartTimer();
        if (g_RKSoundReloadOnResume) {
            for (RKSoundCacheEntry& e : s_cache) {
                RKSoundDeviceDirect* d = DirectDeviceOf(e.handle);
                if (e.handle != 0 && e.buffer == nullptr && d != nullptr)
                    LoadBuffer(d->GetName(e.handle), &e.buffer, &e.size);
            }
        }
    }
    return static_cast<int>(m_suspended);
}

// Runs apply on the bound channels that handle names: one slot for a channel handle, all sounds in
// range for the base handle, otherwise every channel playing that sound. Callers hold
// g_RKSoundLock.
template <typename Apply> void RKSoundDeviceDirect::ForAddressed(std::uint32_t handle, Apply apply)
{
    for (int i = 0; i < kRKSoundChannels; ++i) {
        RKSoundChannel& c = s_channels[i];
        std::uint32_t sound = ChannelSound(c);
        bool addressed;
        if (handle & kRKChannelHandle)
            addressed = (handle & ~kRKChannelHandle) == static_cast<std::uint32_t>(i);
        else
            addressed = handle == Base() ? Owns(sound) : sound == handle;
        if (c.cacheIndex >= 0 && addressed && c.buffer != nullptr) {
            ChannelLock channelLock(c);
            apply(*c.buffer);
        }
    }
}

int RKSoundDeviceDirect::SetVolume(std::uint32_t handle, int percent)
{
    std::lock_guard lock(g_RKSoundLock);
    int previous = 0;
    int dsVolume;
    if (handle == Base()) {
        previous = static_cast<int>(m_masterVolume);
        m_masterVolume = static_cast<std::uint32_t>(std::clamp(percent, 0, kPercentFull));
        // A master change sets every playing sound of the device to the master volume itself; the
        // volume each was started with is not stored, so it cannot be scaled in.
        dsVolume = DirectVolume(kPercentFull, static_cast<int>(m_masterVolume));
    } else {
        dsVolume = DirectVolume(percent, static_cast<int>(m_masterVolume));
    }
    ForAddressed(handle, [&](plat::SoundBuffer& b) { b.SetVolume(dsVolume); });
    return previous;
}

int RKSoundDeviceDirect::SetPan(std::uint32_t handle, int pan)
{
    std::lock_guard lock(g_RKSoundLock);
    ForAddressed(handle, [&](plat::SoundBuffer& b) { b.SetPan(DirectPan(pan)); });
    return 0;
}

int RKSoundDeviceDirect::SetFrequency(std::uint32_t, int hertz)
{
    // No buffer has frequency control: the request is only clamped.
    if (hertz == 0)
        return 0;
    return std::clamp(hertz, kMinFrequency, kMaxFrequency);
}

const char* RKSoundDeviceDirect::GetName(std::uint32_t handle)
{
    if (handle == Base())
        return m_stream ? "DirectSound Streaming audio device" : "DirectSound audio device";
    // Handle 7 gives sx_0007.wav. The text lives in one static buffer, so the next such call
    // overwrites the last answer.
    std::snprintf(s_name, sizeof s_name, "sx_%04u%s", static_cast<unsigned>(handle), ".wav");
    return s_name;
}

RKSoundChannel& RKSoundChannelForTest(int channel)
{
    return s_channels[channel];
}

RKSoundCacheEntry& RKSoundCacheForTest(int index)
{
    return s_cache[index];
}

std::uint32_t RKSoundTimerForTest()
{
    return s_timerId;
}
