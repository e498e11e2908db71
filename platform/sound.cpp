/*
 * Mixes PCM buffers in software into one 44100 Hz stereo stream, which SDL pulls from its audio
 * thread or a test pulls by hand. DirectSoundCreate makes a device and the device makes buffers; a
 * buffer stands in g_buffers from its creation to its Release, and the mixer walks that list. A
 * caller fills samples between Lock and Unlock and then calls Play, after which mixing moves the
 * cursor. Duplicates share one SoundData, so they play the same bytes with their own cursor,
 * volume and pan. Samples, list and playback state are touched under g_mixMutex.
 */
#include "platform/sound.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace plat {

// Owned jointly by a buffer and its duplicates; the last one released frees it. Because the lost
// flag sits here, losing or restoring one of them does so for all.
struct SoundData {
    std::vector<std::uint8_t> bytes;
    WaveFormat format;
    bool lost = false;
};

namespace {

constexpr std::uint32_t kMinRate = 100;
constexpr std::uint32_t kMaxRate = 100000;
// A position is a frame number times 65536, so frame 3.5 is stored as 229376.
constexpr int kFractionBits = 16;
constexpr std::uint16_t kMixFramesPerCallback = 1024;
constexpr int kOutChannels = 2;

// One lock for every buffer's samples and cursor: the mixer (audio thread),
// the game (main thread) and the stream refills (timer thread) all meet here.
std::mutex g_mixMutex;
// Does not own the buffers. Release takes a buffer out under g_mixMutex before deleting it, so the
// mixer never meets a freed one.
std::vector<SoundBuffer*> g_buffers;
std::atomic<bool> g_createFails{false};
// Looked at only while a device is created; a change leaves existing devices as they are.
std::atomic<bool> g_pulled{false};
int g_devices = 0;

// A marker the module loader answers for the built-in "DSOUND.DLL".
const char g_builtInModule = 0;

// Turns hundredths of a decibel into an amplitude factor. 20 dB is a factor of ten, hence the
// 2000: -2000 gives 0.1 and -600 about 0.5. The minimum gives true silence instead of 0.00001.
double DecibelGain(std::int32_t hundredths)
{
    if (hundredths <= DSBVOLUME_MIN)
        return 0.0;
    return std::pow(10.0, static_cast<double>(hundredths) / 2000.0);
}

// Answers one sample on the 16-bit scale. The frame must lie below the buffer's frame count, as
// nothing is checked here. 8-bit samples are unsigned around 128, so 0 becomes -32768, 128 becomes
// 0 and 255 becomes 32512; 16-bit ones are stored low byte first.
std::int32_t SampleAt(const SoundData& data, std::uint64_t frame, int channel)
{
    const WaveFormat& f = data.format;
    std::size_t at = static_cast<std::size_t>(frame) * f.blockAlign;
    if (f.channels == 2)
        at += static_cast<std::size_t>(channel) * (f.bitsPerSample / 8);
    if (f.bitsPerSample == 8)
        return (static_cast<std::int32_t>(data.bytes[at]) - 128) * 256;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(data.bytes[at] | (data.bytes[at + 1] << 8)));
}

} // namespace

// SoundBuffer names this class as a friend, which is how Mix reaches the private cursor and flags.
class SoundMixer {
public:
    // Mixes frames of stereo output; the caller holds g_mixMutex.
    static void Mix(std::int16_t* out, std::uint32_t frames)
    {
        // Sums are kept in float and clamped once at the end, so several loud buffers cannot wrap
        // around on the way.
        std::vector<float> acc(static_cast<std::size_t>(frames) * kOutChannels, 0.0f);
        for (SoundBuffer* b : g_buffers) {
            if (!b->m_playing || b->m_data->lost)
                continue;
            const SoundData& data = *b->m_data;
            std::uint64_t total = data.bytes.size() / data.format.blockAlign;
            if (total == 0)
                continue;
            // Source frames per output frame in 16.16 form. At 22050 Hz this is 32768, half a
            // frame, so each source frame is heard twice; there is no interpolation.
            std::uint64_t step
                = (static_cast<std::uint64_t>(data.format.samplesPerSec) << kFractionBits) / kMixRate;
            double gain = DecibelGain(b->m_volume);
            // Pan only quietens the opposite side: 2000 leaves the right at full gain and cuts the
            // left to a tenth.
            double left = gain * (b->m_pan > 0 ? DecibelGain(-b->m_pan) : 1.0);
            double right = gain * (b->m_pan < 0 ? DecibelGain(b->m_pan) : 1.0);
            for (std::uint32_t i = 0; i < frames; ++i) {
                std::uint64_t frame = b->m_position >> kFractionBits;
                if (frame >= total) {
                    // A buffer that plays out is rewound, so the next Play starts from the
                    // beginning; Stop leaves the cursor where it was.
                    if (!b->m_looping) {
                        b->m_playing = false;
                        b->m_position = 0;
                        break;
                    }
                    // Subtracting the length instead of zeroing keeps the overshoot, so a loop
                    // does not drift: 100.5 in a loop of 100 frames goes on at 0.5.
                    b->m_position -= total << kFractionBits;
                    frame = b->m_position >> kFractionBits;
                }
                std::int32_t l = SampleAt(data, frame, 0);
                std::int32_t r = data.format.channels == 2 ? SampleAt(data, frame, 1) : l;
                acc[i * 2] += static_cast<float>(l * left);
                acc[i * 2 + 1] += static_cast<float>(r * right);
                b->m_position += step;
            }
        }
        for (std::size_t i = 0; i < acc.size(); ++i)
            out[i] = static_cast<std::int16_t>(std::clamp(std::lrint(acc[i]), -32768L, 32767L));
    }
};

namespace {

void AudioCallback(void*, Uint8* stream, int len)
{
    // A stereo 16-bit frame takes 4 bytes, so a 4096-byte request is 1024 frames.
    auto frames = static_cast<std::uint32_t>(len / (kOutChannels * 2));
    std::vector<std::int16_t> mixed(static_cast<std::size_t>(frames) * kOutChannels);
    {
        std::lock_guard lock(g_mixMutex);
        SoundMixer::Mix(mixed.data(), frames);
    }
    std::memcpy(stream, mixed.data(), mixed.size() * sizeof(std::int16_t));
}

bool FormatAccepted(const SoundBufferDesc& desc)
{
    const WaveFormat& f = desc.format;
    if (f.formatTag != WAVE_FORMAT_PCM || (f.channels != 1 && f.channels != 2))
        return false;
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16)
        return false;
    if (f.samplesPerSec < kMinRate || f.samplesPerSec > kMaxRate)
        return false;
    // The mixer divides by blockAlign and steps with it, so it must agree with the other fields:
    // 16-bit stereo needs 2 * 16 / 8 = 4. The size check gives every buffer at least one whole
    // frame.
    return f.blockAlign == f.channels * f.bitsPerSample / 8 && desc.bytes >= f.blockAlign;
}

} // namespace

SoundBuffer::SoundBuffer(std::shared_ptr<SoundData> data, std::uint32_t flags)
    : m_data(std::move(data))
    , m_flags(flags)
{
}

SoundResult SoundBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, void** part1, std::uint32_t* bytes1,
    void** part2, std::uint32_t* bytes2)
{
    if (part1 == nullptr || bytes1 == nullptr)
        return DSERR_INVALIDPARAM;
    std::lock_guard lock(g_mixMutex);
    auto size = static_cast<std::uint32_t>(m_data->bytes.size());
    // One lock at a time: a second is refused until Unlock. A range may run past the end, but may
    // not be longer than the buffer.
    if (m_locked || offset >= size || bytes == 0 || bytes > size)
        return DSERR_INVALIDPARAM;
    if (m_data->lost)
        return DSERR_BUFFERLOST;
    // With 1000 bytes, a lock of 300 at offset 900 gives 100 bytes up to the end and 200 from the
    // start.
    std::uint32_t first = std::min(bytes, size - offset);
    std::uint32_t second = bytes - first;
    // Refused before any state changes, so the buffer stays unlocked.
    if (second != 0 && (part2 == nullptr || bytes2 == nullptr))
        return DSERR_INVALIDPARAM;
    // The caller writes into a copy, so the mixer never reads half-written
    // samples; Unlock puts it in place.
    m_staging.assign(m_data->bytes.begin() + offset, m_data->bytes.begin() + offset + first);
    // Both regions lie back to back in the staging copy, so the second begins at first. They start
    // out holding the current samples.
    m_staging.insert(m_staging.end(), m_data->bytes.begin(), m_data->bytes.begin() + second);
    m_lockOffset = offset;
    m_locked = true;
    *part1 = m_staging.data();
    *bytes1 = first;
    if (part2 != nullptr)
        *part2 = second != 0 ? m_staging.data() + first : nullptr;
    if (bytes2 != nullptr)
        *bytes2 = second;
    return DS_OK;
}

SoundResult SoundBuffer::Unlock(void* part1, std::uint32_t bytes1, void* part2, std::uint32_t bytes2)
{
    std::lock_guard lock(g_mixMutex);
    // The first pointer must be the one Lock handed out; otherwise the lock stays in force.
    if (!m_locked || part1 != m_staging.data())
        return DSERR_INVALIDPARAM;
    auto size = static_cast<std::uint32_t>(m_data->bytes.size());
    // Works out the split Lock made, from the staging size and the offset: 300 staged bytes at 900
    // of 1000 give 100 and 200 again.
    std::uint32_t room1 = std::min(static_cast<std::uint32_t>(m_staging.size()), size - m_lockOffset);
    std::uint32_t room2 = static_cast<std::uint32_t>(m_staging.size()) - room1;
    bytes1 = std::min(bytes1, room1);
    // Counts are cut to what was locked, and smaller ones commit only that much. A second pointer
    // that is not Lock's own copies nothing.
    bytes2 = part2 != nullptr && part2 == m_staging.data() + room1 ? std::min(bytes2, room2) : 0;
    std::memcpy(m_data->bytes.data() + m_lockOffset, m_staging.data(), bytes1);
    std::memcpy(m_data->bytes.data(), m_staging.data() + room1, bytes2);
    m_locked = false;
    return DS_OK;
}

SoundResult SoundBuffer::Play(std::uint32_t flags)
{
    std::lock_guard lock(g_mixMutex);
    if (m_data->lost)
        return DSERR_BUFFERLOST;
    // The cursor is not moved, so this resumes after Stop; on a buffer already playing it only
    // changes looping.
    m_playing = true;
    m_looping = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

SoundResult SoundBuffer::Stop()
{
    std::lock_guard lock(g_mixMutex);
    m_playing = false;
    return DS_OK;
}

SoundResult SoundBuffer::GetStatus(std::uint32_t* status)
{
    if (status == nullptr)
        return DSERR_INVALIDPARAM;
    std::lock_guard lock(g_mixMutex);
    *status = 0;
    // Loss hides the playing bits without clearing m_playing, so a buffer that was playing goes on
    // once it is restored.
    if (m_data->lost)
        *status |= DSBSTATUS_BUFFERLOST;
    else if (m_playing)
        *status |= DSBSTATUS_PLAYING | (m_looping ? DSBSTATUS_LOOPING : 0);
    return DS_OK;
}

SoundResult SoundBuffer::GetCurrentPosition(std::uint32_t* play, std::uint32_t* write)
{
    std::lock_guard lock(g_mixMutex);
    auto cursor = static_cast<std::uint32_t>((m_position >> kFractionBits) * m_data->format.blockAlign);
    // Mixing can leave the position at or past the end until its next run wraps or rewinds it;
    // that is reported as the start.
    if (cursor >= m_data->bytes.size())
        cursor = 0;
    if (play != nullptr)
        *play = cursor;
    if (write != nullptr)
        *write = cursor;
    return DS_OK;
}

SoundResult SoundBuffer::SetCurrentPosition(std::uint32_t play)
{
    std::lock_guard lock(g_mixMutex);
    if (play >= m_data->bytes.size())
        return DSERR_INVALIDPARAM;
    // Rounds down to a whole frame and drops the fraction: byte 7 with 4-byte frames becomes frame
    // 1.
    m_position = static_cast<std::uint64_t>(play / m_data->format.blockAlign) << kFractionBits;
    return DS_OK;
}

namespace {

// A control the buffer must have been made with, and its range.
SoundResult SetControl(std::uint32_t flags, std::uint32_t control, std::int32_t value, std::int32_t low,
    std::int32_t high, std::int32_t& field)
{
    // The flags are fixed at construction, so they are read without the lock.
    if (!(flags & control))
        return DSERR_CONTROLUNAVAIL;
    // Values out of range are refused, not clamped, and the old setting stays.
    if (value < low || value > high)
        return DSERR_INVALIDPARAM;
    std::lock_guard lock(g_mixMutex);
    field = value;
    return DS_OK;
}

SoundResult GetControl(std::int32_t* out, const std::int32_t& field)
{
    if (out == nullptr)
        return DSERR_INVALIDPARAM;
    std::lock_guard lock(g_mixMutex);
    *out = field;
    return DS_OK;
}

} // namespace

SoundResult SoundBuffer::SetVolume(std::int32_t volume)
{
    return SetControl(m_flags, DSBCAPS_CTRLVOLUME, volume, DSBVOLUME_MIN, DSBVOLUME_MAX, m_volume);
}

SoundResult SoundBuffer::GetVolume(std::int32_t* volume)
{
    return GetControl(volume, m_volume);
}

SoundResult SoundBuffer::SetPan(std::int32_t pan)
{
    return SetControl(m_flags, DSBCAPS_CTRLPAN, pan, DSBPAN_LEFT, DSBPAN_RIGHT, m_pan);
}

SoundResult SoundBuffer::GetPan(std::int32_t* pan)
{
    return GetControl(pan, m_pan);
}

SoundResult SoundBuffer::SetFrequency(std::uint32_t)
{
    return DSERR_CONTROLUNAVAIL;
}

SoundResult SoundBuffer::Restore()
{
    std::lock_guard lock(g_mixMutex);
    if (m_data->lost) {
        // 8-bit samples are unsigned, so their silence is 0x80. Only the first Restore among
        // duplicates clears the samples; later ones find the flag down and keep what was written
        // since.
        std::uint8_t silence = m_data->format.bitsPerSample == 8 ? 0x80 : 0;
        std::fill(m_data->bytes.begin(), m_data->bytes.end(), silence);
        m_data->lost = false;
    }
    return DS_OK;
}

void SoundBuffer::Release()
{
    {
        std::lock_guard lock(g_mixMutex);
        g_buffers.erase(std::remove(g_buffers.begin(), g_buffers.end(), this), g_buffers.end());
    }
    // The buffer frees itself, so it must come from new, and the caller's pointer is dead after
    // this call.
    delete this;
}

SoundResult SoundDevice::SetCooperativeLevel(HWND, std::uint32_t level)
{
    if (level != DSSCL_NORMAL && level != DSSCL_PRIORITY)
        return DSERR_INVALIDPARAM;
    m_level = level;
    return DS_OK;
}

SoundResult SoundDevice::CreateSoundBuffer(const SoundBufferDesc& desc, SoundBuffer** out)
{
    if (out == nullptr)
        return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (!FormatAccepted(desc))
        return DSERR_BADFORMAT;
    auto data = std::make_shared<SoundData>();
    data->format = desc.format;
    // Whole frames only, so the cursor always stands on a frame.
    std::uint32_t bytes = desc.bytes - desc.bytes % desc.format.blockAlign;
    data->bytes.assign(bytes, desc.format.bitsPerSample == 8 ? 0x80 : 0);
    // Allocated and filled before the lock is taken, so the audio thread is not held up by it.
    auto* buffer = new SoundBuffer(std::move(data), desc.flags);
    std::lock_guard lock(g_mixMutex);
    g_buffers.push_back(buffer);
    *out = buffer;
    return DS_OK;
}

SoundResult SoundDevice::DuplicateSoundBuffer(SoundBuffer* original, SoundBuffer** out)
{
    if (original == nullptr || out == nullptr)
        return DSERR_INVALIDPARAM;
    std::lock_guard lock(g_mixMutex);
    // The duplicate starts stopped at frame 0, whatever the original is doing. The lock keeps the
    // original's volume and pan steady while they are copied.
    auto* buffer = new SoundBuffer(original->m_data, original->m_flags);
    buffer->m_volume = original->m_volume;
    buffer->m_pan = original->m_pan;
    g_buffers.push_back(buffer);
    *out = buffer;
    return DS_OK;
}

SoundDevice::~SoundDevice()
{
    // Zero means no SDL output was opened, as with pulled sound or a failed creation, and then
    // there is no subsystem reference to give back.
    if (m_audioDevice != 0) {
        SDL_CloseAudioDevice(m_audioDevice);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SoundDevice::Release()
{
    {
        std::lock_guard lock(g_mixMutex);
        --g_devices;
    }
    // Deleted outside the lock: closing the SDL device waits for its callback, which itself takes
    // g_mixMutex, so holding it here could deadlock.
    delete this;
}

SoundResult DirectSoundCreate(void*, SoundDevice** out, void*)
{
    if (out == nullptr)
        return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (g_createFails.load())
        return DSERR_NODRIVER;
    auto* device = new SoundDevice;
    if (!g_pulled.load()) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            delete device;
            return DSERR_NODRIVER;
        }
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(kMixRate);
        want.format = AUDIO_S16SYS;
        want.channels = kOutChannels;
        want.samples = kMixFramesPerCallback;
        want.callback = AudioCallback;
        SDL_AudioSpec have{};
        // No format changes are allowed, so SDL converts where the hardware differs and the
        // callback keeps getting 16-bit stereo at kMixRate.
        SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (id == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            delete device;
            return DSERR_NODRIVER;
        }
        device->m_audioDevice = id;
        // SDL opens devices paused; the callback starts running from here.
        SDL_PauseAudioDevice(id, 0);
    }
    std::lock_guard lock(g_mixMutex);
    ++g_devices;
    *out = device;
    return DS_OK;
}

bool IsBuiltInSoundModule(const void* module)
{
    // Only the marker's address matters, never its content.
    return module == &g_builtInModule;
}

const void* BuiltInSoundModule()
{
    return &g_builtInModule;
}

void* BuiltInSoundSymbol(const char* name)
{
    // The name is matched with regard to case. The caller must cast the pointer back to
    // DirectSoundCreateProc before calling it.
    if (name != nullptr && std::strcmp(name, "DirectSoundCreate") == 0)
        return reinterpret_cast<void*>(&DirectSoundCreate);
    return nullptr;
}

void SetSoundCreateFailsForTest(bool fails)
{
    g_createFails.store(fails);
}

void SetPulledSoundForTest(bool pulled)
{
    g_pulled.store(pulled);
}

void PullSoundForTest(std::int16_t* out, std::uint32_t frames)
{
    std::lock_guard lock(g_mixMutex);
    SoundMixer::Mix(out, frames);
}

void LoseSoundBuffersForTest()
{
    std::lock_guard lock(g_mixMutex);
    // Duplicates reach the same SoundData, which is then simply marked again.
    for (SoundBuffer* b : g_buffers)
        b->m_data->lost = true;
}

int LiveSoundBuffersForTest()
{
    std::lock_guard lock(g_mixMutex);
    return static_cast<int>(g_buffers.size());
}

bool SoundDeviceOpenForTest()
{
    std::lock_guard lock(g_mixMutex);
    return g_devices > 0;
}

} // namespace plat
