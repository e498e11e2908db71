/*
 * Routes sound calls to the device whose handle range holds the handle, and reads the wave files
 * those devices play. Devices put themselves at the head of one global list in their constructor
 * and leave it in their destructor; the base class supplies do-nothing answers for whatever a
 * device does not override. ReadWave checks the header once and passes RKW1 data on to Decompress,
 * which decodes it with the ADPCM routines below. Decoder and encoder share one prediction step,
 * so both follow the same predictor.
 */
#include "rigkit/sound.h"

#include "rigkit/byteorder.h"
#include "rigkit/file.h"
#include "rigkit/lasterror.h"
#include "rigkit/memory.h"
#include "rigkit/report.h"

#include <algorithm>
#include <cstring>

RKSoundDevice* g_RKSoundDevices = nullptr;

namespace {

constexpr int kAllDevices = -1;

// Indexed by the whole 4-bit code; the sign bit does not matter, so both halves are alike.
// Magnitudes 0 to 3 move the step down one place and 4 to 7 move it up by 2 to 8.
constexpr int kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
constexpr std::uint16_t kStepTable[89] = {7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37,
    41, 45, 50, 55, 60, 66, 73, 80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337,
    371, 408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066,
    2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442,
    11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int kMaxStepIndex = 88;

bool TagAt(const std::uint8_t* p, std::uint32_t offset, const char* tag)
{
    return std::memcmp(p + offset, tag, 4) == 0;
}

// One code applied to the predictor, as decoder and encoder both do it.
void ApplyCode(RKADPCMState& s, int code)
{
    // The code bits add up fractions of the step, and step / 8 goes in whatever the code. From a
    // fresh state (step 7, prediction 0) code 7 gives 0 + 7 + 3 + 1 = 11, the index moves to 8 and
    // the next step is 16.
    int step = s.step;
    int diff = step >> 3;
    if (code & 4)
        diff += step;
    if (code & 2)
        diff += step >> 1;
    if (code & 1)
        diff += step >> 2;
    if (code & 8)
        diff = -diff;
    // Without this clamp the prediction could leave 16 bits, and the decoder's cast to int16 would
    // wrap a loud peak to the opposite sign.
    s.predicted = std::clamp(s.predicted + diff, -32768, 32767);
    int index = std::clamp(s.stepIndex + kIndexTable[code], 0, kMaxStepIndex);
    s.stepIndex = static_cast<std::uint16_t>(index);
    s.step = kStepTable[index];
}

} // namespace

RKSoundDevice::RKSoundDevice(std::uint32_t base, std::uint32_t count)
    : m_next(g_RKSoundDevices)
    , m_base(base)
    , m_count(count)
    , m_linked(true)
{
    g_RKSoundDevices = this;
}

RKSoundDevice::~RKSoundDevice()
{
    Unlink();
}

void RKSoundDevice::Unlink()
{
    if (!m_linked)
        return;
    for (RKSoundDevice** p = &g_RKSoundDevices; *p != nullptr; p = &(*p)->m_next) {
        if (*p == this) {
            *p = m_next;
            break;
        }
    }
    m_linked = false;
}

std::uint32_t RKSoundDevice::Play(std::uint32_t, int, std::uint32_t, int, int, int)
{
    return 0;
}

void RKSoundDevice::Stop(std::uint32_t)
{
}

void RKSoundDevice::Service()
{
}

bool RKSoundDevice::Preload(std::uint32_t)
{
    return false;
}

bool RKSoundDevice::Unload(std::uint32_t)
{
    return false;
}

std::uint32_t RKSoundDevice::IsPlaying(std::uint32_t)
{
    return 0;
}

int RKSoundDevice::Enable(int)
{
    return 0;
}

int RKSoundDevice::Suspend(int)
{
    return 0;
}

int RKSoundDevice::SetVolume(std::uint32_t, int)
{
    return 0;
}

int RKSoundDevice::SetPan(std::uint32_t, int)
{
    return 0;
}

int RKSoundDevice::SetFrequency(std::uint32_t, int)
{
    return 0;
}

int RKSoundDevice::Reserved()
{
    return 0;
}

void RKSoundDevice::Notify(int)
{
}

const char* RKSoundDevice::GetName(std::uint32_t)
{
    return nullptr;
}

RKSoundDevice* RKSound::FindDeviceQuiet(std::uint32_t handle)
{
    for (RKSoundDevice* d = g_RKSoundDevices; d != nullptr; d = d->Next()) {
        if (d->Owns(handle))
            return d;
    }
    return nullptr;
}

RKSoundDevice* RKSound::FindDevice(int handle)
{
    RKSoundDevice* d = FindDeviceQuiet(static_cast<std::uint32_t>(handle));
    if (d == nullptr)
        g_RKLastError = RKERR_NO_SOUND_DEVICE;
    return d;
}

std::uint32_t RKSound::Play(int handle, int priority, int flags, int pan, int volume, int frequency)
{
    RKSoundDevice* d = FindDevice(handle);
    if (d == nullptr)
        return 0;
    return d->Play(static_cast<std::uint32_t>(handle), priority, static_cast<std::uint32_t>(flags), pan,
        volume, frequency);
}

int RKSound::Stop(int handle)
{
    // Checked before the lookup, since -1 cast to unsigned is the highest handle and would be
    // sought as a single sound.
    if (handle == kAllDevices) {
        for (RKSoundDevice* d = g_RKSoundDevices; d != nullptr; d = d->Next())
            d->Stop(d->Base());
        return 0;
    }
    if (RKSoundDevice* d = FindDevice(handle))
        d->Stop(static_cast<std::uint32_t>(handle));
    return 0;
}

bool RKSound::IsPlaying(int handle)
{
    RKSoundDevice* d = FindDevice(handle);
    return d != nullptr && d->IsPlaying(static_cast<std::uint32_t>(handle)) != 0;
}

void RKSound::Service()
{
    for (RKSoundDevice* d = g_RKSoundDevices; d != nullptr; d = d->Next())
        d->Service();
}

bool RKSound::Load(int handle)
{
    RKSoundDevice* d = FindDevice(handle);
    return d != nullptr && d->Preload(static_cast<std::uint32_t>(handle));
}

bool RKSound::Unload(int handle)
{
    if (handle == kAllDevices) {
        for (RKSoundDevice* d = g_RKSoundDevices; d != nullptr; d = d->Next())
            d->Unload(d->Base());
        return true;
    }
    RKSoundDevice* d = FindDevice(handle);
    return d != nullptr && d->Unload(static_cast<std::uint32_t>(handle));
}

int RKSound::SetVolume(int handle, int percent)
{
    RKSoundDevice* d = FindDevice(handle);
    return d != nullptr ? d->SetVolume(static_cast<std::uint32_t>(handle), percent) : 0;
}

int RKSound::Suspend(int handle, int state)
{
    if (handle == kAllDevices) {
        for (RKSoundDevice* d = g_RKSoundDevices; d != nullptr; d = d->Next())
            d->Suspend(state);
        return 0;
    }
    // Suspension works on whole devices: with a single sound's handle, the entire device that owns
    // it is suspended.
    RKSoundDevice* d = FindDevice(handle);
    return d != nullptr ? d->Suspend(state) : 0;
}

const char* RKSound::GetName(int handle)
{
    RKSoundDevice* d = FindDevice(handle);
    return d != nullptr ? d->GetName(static_cast<std::uint32_t>(handle)) : nullptr;
}

void RKSound::Notify(int handle, int value)
{
    if (RKSoundDevice* d = FindDevice(handle))
        d->Notify(value);
}

void RKSound::DestroyAllDevices()
{
    // Each delete unlinks the device, which moves the head on, so the loop ends without keeping a
    // next pointer. The devices must have come from new.
    while (g_RKSoundDevices != nullptr)
        delete g_RKSoundDevices;
}

bool RKWaveIsCompressed(const std::uint8_t* header)
{
    return TagAt(header, 0, "RKW1");
}

std::uint64_t RKWaveStoredBytes(const std::uint8_t* header)
{
    std::uint32_t bits = RKLoadU16(header + kWaveBits);
    if (bits != 8 && bits != 16)
        return 0;
    std::uint64_t size = RKLoadU32(header + kWaveDataSize);
    if (!RKWaveIsCompressed(header))
        return size;
    // At 16 bits a data size of 10 means 5 samples and 3 code bytes. The 64-bit type matters for
    // the + 1, which would wrap at 8 bits with a data size of 0xFFFFFFFF.
    std::uint64_t samples = size / (bits / 8);
    return (samples + 1) / 2;
}

std::uint8_t* RKSound::ReadWave(const char* name, bool headerOnly)
{
    RKFile file;
    if (!file.Open(name, "rb"))
        return nullptr;
    int length = file.Size();
    // Shorter than a header cannot be a wave file, whatever it holds.
    if (length < static_cast<int>(kWaveHeaderSize))
        return nullptr;
    auto size = static_cast<std::uint32_t>(headerOnly ? kWaveHeaderSize : static_cast<std::uint32_t>(length));
    auto* buffer = static_cast<std::uint8_t*>(RKAlloc(size, 0));
    if (buffer == nullptr) {
        RKReportError("RKSound::ReadWave();\nUnable to allocate memory for wave file (%s).  %d bytes needed.",
            name, static_cast<int>(size));
        return nullptr;
    }
    if (file.Read(buffer, size) != size) {
        RKFree(buffer);
        return nullptr;
    }
    bool compressed = RKWaveIsCompressed(buffer);
    bool canonical = TagAt(buffer, 0, "RIFF");
    // Fixed positions accept one layout only: a 16-byte fmt chunk directly followed by data. A
    // file with another chunk between them is refused, because the samples are later taken from
    // offset 44.
    bool tags = TagAt(buffer, 8, "WAVE") && TagAt(buffer, 12, "fmt ") && TagAt(buffer, 36, "data");
    std::uint32_t bits = RKLoadU16(buffer + kWaveBits);
    // The header must describe what the file holds: every size the devices
    // later take from it is checked here once.
    bool fits = (bits == 8 || bits == 16)
        && RKWaveStoredBytes(buffer) <= static_cast<std::uint64_t>(length) - kWaveHeaderSize;
    if (!(compressed || canonical) || !tags || !fits) {
        RKFree(buffer);
        return nullptr;
    }
    if (compressed && !headerOnly)
        return Decompress(buffer);
    return buffer;
}

std::uint8_t* RKSound::Decompress(std::uint8_t* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    // The data size of an RKW1 header counts decoded bytes, so it sizes the output directly; 64
    // bits keep the added header from wrapping past the limit test.
    std::uint64_t decoded = RKLoadU32(buffer + kWaveDataSize);
    std::uint64_t total = decoded + kWaveHeaderSize;
    std::uint32_t bits = RKLoadU16(buffer + kWaveBits);
    std::uint8_t* out = nullptr;
    if (total <= UINT32_MAX && (bits == 8 || bits == 16))
        out = static_cast<std::uint8_t*>(RKAlloc(static_cast<std::uint32_t>(total), kRKAllocZeroFill));
    if (out == nullptr) {
        RKReportError("RKSound::Decompress();\nDecompression failed.");
        RKFree(buffer);
        return nullptr;
    }
    // The copied header keeps its RKW1 tag, so the tag does not tell whether a buffer in memory
    // has been decoded.
    std::memcpy(out, buffer, kWaveHeaderSize);
    RKADPCMState state;
    state.input = buffer + kWaveHeaderSize;
    state.output = out + kWaveHeaderSize;
    state.bits = static_cast<std::uint16_t>(bits);
    RKADPCMDecode(state, static_cast<std::uint32_t>(decoded));
    RKFree(buffer);
    return out;
}

// The position within a code byte lives in the state, so a call may end on an odd sample and the
// next goes on with the high nibble. The caller must supply enough code bytes; ReadWave and
// ReadStream see to that beforehand.
std::uint32_t RKADPCMDecode(RKADPCMState& s, std::uint32_t byteCount)
{
    std::uint32_t samples = s.bits == 16 ? byteCount / 2 : byteCount;
    for (std::uint32_t i = 0; i < samples; ++i) {
        if (s.nibble & 1) {
            s.code = static_cast<std::uint16_t>((s.currentByte >> 4) & 0xF);
        } else {
            s.currentByte = *s.input++;
            ++s.byteCount;
            s.code = static_cast<std::uint16_t>(s.currentByte & 0xF);
        }
        ApplyCode(s, s.code);
        // 16-bit samples go out low byte first. At 8 bits the top byte is kept and its sign bit
        // flipped, since 8-bit wave data is unsigned: a prediction of 0 becomes 0x80.
        if (s.bits == 16) {
            auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(s.predicted));
            *s.output++ = static_cast<std::uint8_t>(v & 0xFF);
            *s.output++ = static_cast<std::uint8_t>(v >> 8);
        } else {
            *s.output++ = static_cast<std::uint8_t>(((s.predicted >> 8) & 0xFF) ^ 0x80);
        }
        ++s.sampleCount;
        ++s.nibble;
    }
    return byteCount;
}

std::uint32_t RKADPCMEncode(RKADPCMState& s, std::uint32_t byteCount)
{
    std::uint32_t samples = s.bits == 16 ? byteCount / 2 : byteCount;
    std::uint32_t written = 0;
    for (std::uint32_t i = 0; i < samples; ++i) {
        int sample;
        if (s.bits == 16) {
            sample = static_cast<std::int16_t>(RKLoadU16(s.input));
            s.input += 2;
        } else {
            sample = (static_cast<int>(*s.input++) - 128) * 256;
        }
        // Picks the code by taking step, step / 2 and step / 4 off the difference in turn. A
        // sample of 10 from a fresh state has 10 >= 7, leaving 3 >= 3, leaving 0, so the code is
        // 6, which ApplyCode turns back into exactly 10.
        int diff = sample - s.predicted;
        int code = 0;
        if (diff < 0) {
            code = 8;
            diff = -diff;
        }
        int step = s.step;
        if (diff >= step) {
            code |= 4;
            diff -= step;
        }
        step >>= 1;
        if (diff >= step) {
            code |= 2;
            diff -= step;
        }
        step >>= 1;
        if (diff >= step)
            code |= 1;
        // The encoder follows the decoder's prediction, not the true sample; otherwise the
        // rounding errors would add up in the decoded sound.
        ApplyCode(s, code);
        s.code = static_cast<std::uint16_t>(code);
        if (s.nibble & 1) {
            *s.output++ = static_cast<std::uint8_t>(s.currentByte | (code << 4));
            ++written;
        } else {
            s.currentByte = static_cast<std::uint16_t>(code);
        }
        ++s.sampleCount;
        ++s.nibble;
    }
    // Counting the filler nibble keeps the next call on a byte boundary. A sound encoded in pieces
    // therefore needs an even sample count in every piece but the last, or the filler would decode
    // as a sample in mid-stream.
    if (s.nibble & 1) {
        *s.output++ = static_cast<std::uint8_t>(s.currentByte);
        ++written;
        ++s.nibble;
    }
    s.byteCount += written;
    return written;
}
