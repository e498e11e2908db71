#pragma once
// Sound buffers and their mixer: the small sound-output layer the library's
// DirectSound device is written against. Buffers hold 8- or 16-bit PCM in 1
// or 2 channels; a play cursor moves through them as the mixer takes their
// samples. The mixer runs in the SDL audio callback, or, for tests, only
// when a test pulls output by hand.
//
// The layer is reached as the old system reached it: LoadModule("DSOUND.DLL")
// answers a built-in module whose "DirectSoundCreate" makes the device.

#include "platform/types.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace plat {

// Results, numbered as the old interface numbered them.
using SoundResult = std::int32_t;
inline constexpr SoundResult DS_OK = 0;
inline constexpr SoundResult DSERR_GENERIC = static_cast<SoundResult>(0x80004005u);
inline constexpr SoundResult DSERR_INVALIDPARAM = static_cast<SoundResult>(0x80070057u);
inline constexpr SoundResult DSERR_OUTOFMEMORY = static_cast<SoundResult>(0x8007000Eu);
inline constexpr SoundResult DSERR_BADFORMAT = static_cast<SoundResult>(0x88780064u);
inline constexpr SoundResult DSERR_CONTROLUNAVAIL = static_cast<SoundResult>(0x8878001Eu);
inline constexpr SoundResult DSERR_BUFFERLOST = static_cast<SoundResult>(0x88780096u);
inline constexpr SoundResult DSERR_NODRIVER = static_cast<SoundResult>(0x88780078u);

// Buffer capabilities.
inline constexpr std::uint32_t DSBCAPS_STATIC = 0x0002;
inline constexpr std::uint32_t DSBCAPS_CTRLFREQUENCY = 0x0020;
inline constexpr std::uint32_t DSBCAPS_CTRLPAN = 0x0040;
inline constexpr std::uint32_t DSBCAPS_CTRLVOLUME = 0x0080;

// Play flags and status bits.
inline constexpr std::uint32_t DSBPLAY_LOOPING = 0x1;
inline constexpr std::uint32_t DSBSTATUS_PLAYING = 0x1;
inline constexpr std::uint32_t DSBSTATUS_BUFFERLOST = 0x2;
inline constexpr std::uint32_t DSBSTATUS_LOOPING = 0x4;

// Cooperative levels.
inline constexpr std::uint32_t DSSCL_NORMAL = 1;
inline constexpr std::uint32_t DSSCL_PRIORITY = 2;

// Volume in hundredths of a decibel (0 full, -10000 silent) and pan
// (-10000 left only .. 10000 right only).
inline constexpr std::int32_t DSBVOLUME_MIN = -10000;
inline constexpr std::int32_t DSBVOLUME_MAX = 0;
inline constexpr std::int32_t DSBPAN_LEFT = -10000;
inline constexpr std::int32_t DSBPAN_RIGHT = 10000;

inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;

struct WaveFormat {
    std::uint16_t formatTag = WAVE_FORMAT_PCM;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
};

struct SoundBufferDesc {
    std::uint32_t flags = 0;
    std::uint32_t bytes = 0;
    WaveFormat format;
};

struct SoundData;
class SoundBuffer {
public:
    // Locks bytes from offset for writing. The first region runs to the
    // buffer's end; what wraps comes as the second region (null, 0 when none).
    // What is written reaches the buffer at Unlock.
    SoundResult Lock(std::uint32_t offset, std::uint32_t bytes, void** part1, std::uint32_t* bytes1,
        void** part2, std::uint32_t* bytes2);
    SoundResult Unlock(void* part1, std::uint32_t bytes1, void* part2, std::uint32_t bytes2);
    SoundResult Play(std::uint32_t flags);
    SoundResult Stop();
    SoundResult GetStatus(std::uint32_t* status);
    // The play cursor (next byte the mixer takes) and the write cursor (here
    // the same: the mixer reads as it plays).
    SoundResult GetCurrentPosition(std::uint32_t* play, std::uint32_t* write);
    SoundResult SetCurrentPosition(std::uint32_t play);
    SoundResult SetVolume(std::int32_t volume);
    SoundResult GetVolume(std::int32_t* volume);
    SoundResult SetPan(std::int32_t pan);
    SoundResult GetPan(std::int32_t* pan);
    // No buffer offers frequency control: always DSERR_CONTROLUNAVAIL.
    SoundResult SetFrequency(std::uint32_t hertz);
    // A lost buffer must be restored before it is locked; its samples are
    // silence afterwards.
    SoundResult Restore();
    // Stops the buffer and frees it.
    void Release();

    explicit SoundBuffer(std::shared_ptr<SoundData> data, std::uint32_t flags);

private:
    friend class SoundMixer;
    friend class SoundDevice;
    friend void LoseSoundBuffersForTest();
    std::shared_ptr<SoundData> m_data;
    std::uint32_t m_flags;
    bool m_playing = false;
    bool m_looping = false;
    // Position in frames, with 16 bits of fraction for rate conversion.
    std::uint64_t m_position = 0;
    std::int32_t m_volume = 0;
    std::int32_t m_pan = 0;
    std::vector<std::uint8_t> m_staging;
    std::uint32_t m_lockOffset = 0;
    bool m_locked = false;
};

class SoundDevice {
public:
    SoundResult SetCooperativeLevel(HWND window, std::uint32_t level);
    // 8- or 16-bit PCM, 1 or 2 channels, 100..100000 Hz, a size of at least
    // one block; other descriptions are refused with DSERR_BADFORMAT.
    SoundResult CreateSoundBuffer(const SoundBufferDesc& desc, SoundBuffer** out);
    // A second buffer on the same samples, with its own cursor, volume and pan.
    SoundResult DuplicateSoundBuffer(SoundBuffer* original, SoundBuffer** out);
    // Closes the device; its buffers must have been released.
    void Release();

    SoundDevice() = default;
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

private:
    std::uint32_t m_audioDevice = 0;
    std::uint32_t m_level = 0;
    friend SoundResult DirectSoundCreate(void*, SoundDevice**, void*);
};

// The export "DirectSoundCreate" of the built-in "DSOUND.DLL".
using DirectSoundCreateProc = SoundResult (*)(void* guid, SoundDevice** out, void* outer);
SoundResult DirectSoundCreate(void* guid, SoundDevice** out, void* outer);

// The built-in module answered for "DSOUND.DLL", and its exports.
bool IsBuiltInSoundModule(const void* module);
const void* BuiltInSoundModule();
void* BuiltInSoundSymbol(const char* name);

// Test seams. While failing, DirectSoundCreate answers DSERR_NODRIVER, as on
// a machine without sound output. While pulled, the device opens no SDL
// output and the mixer runs only in PullSoundForTest, which mixes frames of
// 44100 Hz stereo 16-bit output (interleaved) and advances every playing
// buffer by what it took.
void SetSoundCreateFailsForTest(bool fails);
void SetPulledSoundForTest(bool pulled);
void PullSoundForTest(std::int16_t* out, std::uint32_t frames);
// Marks every existing buffer lost.
void LoseSoundBuffersForTest();
// Buffers alive now (every device), so tests see that nothing leaks.
int LiveSoundBuffersForTest();
// Whether a device exists now.
bool SoundDeviceOpenForTest();

inline constexpr std::uint32_t kMixRate = 44100;

} // namespace plat
