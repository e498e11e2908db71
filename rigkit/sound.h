#pragma once
// The library's sound layer: free functions over a list of sound devices.
// Each device owns a range of sound handles (base .. base + count, both
// ends included); every call goes to the device whose range holds its
// handle, and the base handle stands for the whole device. Also the wave
// files the devices load: canonical RIFF WAVE and the library's "RKW1" form
// (IMA ADPCM, 4 bits per sample).

#include <cstdint>

class RKSoundDevice {
public:
    // Joins the device list at its head.
    RKSoundDevice(std::uint32_t base, std::uint32_t count);
    // Leaves the device list.
    virtual ~RKSoundDevice();
    RKSoundDevice(const RKSoundDevice&) = delete;
    RKSoundDevice& operator=(const RKSoundDevice&) = delete;

    virtual std::uint32_t Play(
        std::uint32_t handle, int priority, std::uint32_t flags, int pan, int volume, int frequency);
    virtual void Stop(std::uint32_t handle);
    // Once per frame.
    virtual void Service();
    virtual bool Preload(std::uint32_t handle);
    virtual bool Unload(std::uint32_t handle);
    virtual std::uint32_t IsPlaying(std::uint32_t handle);
    virtual int Enable(int state);
    virtual int Suspend(int state);
    virtual int SetVolume(std::uint32_t handle, int percent);
    virtual int SetPan(std::uint32_t handle, int pan);
    virtual int SetFrequency(std::uint32_t handle, int hertz);
    virtual int Reserved();
    virtual void Notify(int value);
    virtual const char* GetName(std::uint32_t handle);
    // Whether this is a DirectSound device (the timer refills only those).
    virtual bool IsDirect() const { return false; }

    bool Owns(std::uint32_t handle) const { return handle >= m_base && handle - m_base <= m_count; }
    std::uint32_t Base() const { return m_base; }
    std::uint32_t Count() const { return m_count; }
    RKSoundDevice* Next() const { return m_next; }

protected:
    // Takes the device off the list now (a derived destructor that must do it
    // under its own lock); the base destructor then has nothing to do.
    void Unlink();

private:
    RKSoundDevice* m_next = nullptr;
    std::uint32_t m_base;
    std::uint32_t m_count;
    bool m_linked = false;
};

// The device list, newest first.
extern RKSoundDevice* g_RKSoundDevices;

class RKSound {
public:
    static std::uint32_t Play(int handle, int priority, int flags, int pan, int volume, int frequency);
    // Handle -1 reaches every device, each with its own base handle.
    static int Stop(int handle);
    static bool IsPlaying(int handle);
    // Once per frame from the game loops.
    static void Service();
    // Loads handle into its device's cache without playing it.
    static bool Load(int handle);
    // Handle -1 reaches every device with its base handle and answers true.
    static bool Unload(int handle);
    // The base handle sets the device's master volume.
    static int SetVolume(int handle, int percent);
    // Handle -1 reaches every device and answers 0.
    static int Suspend(int handle, int state);
    static const char* GetName(int handle);
    static void Notify(int handle, int value);
    static void DestroyAllDevices();
    // The first device whose range holds handle; none: null, last error 15.
    static RKSoundDevice* FindDevice(int handle);
    // As FindDevice, but leaves the last error alone (for the timer thread).
    static RKSoundDevice* FindDeviceQuiet(std::uint32_t handle);

    // The file's 44-byte header and samples (RKW1 decoded unless
    // headerOnly), freed with RKFree; null for a missing, short or malformed
    // file.
    static std::uint8_t* ReadWave(const char* name, bool headerOnly);
    // The decoded PCM of an RKW1 buffer that holds the code bytes its header
    // promises (ReadWave checks that); the input is freed in every case.
    static std::uint8_t* Decompress(std::uint8_t* buffer);
};

// Offsets and size of the wave header.
inline constexpr std::uint32_t kWaveHeaderSize = 44;
inline constexpr std::uint32_t kWaveFormatTag = 20;
inline constexpr std::uint32_t kWaveChannels = 22;
inline constexpr std::uint32_t kWaveRate = 24;
inline constexpr std::uint32_t kWaveByteRate = 28;
inline constexpr std::uint32_t kWaveBlockAlign = 32;
inline constexpr std::uint32_t kWaveBits = 34;
inline constexpr std::uint32_t kWaveDataSize = 40;

// The bytes of stored data that a header describes: the data size itself for
// PCM, the code bytes (one nibble per sample, rounded up) for RKW1; 0 for
// bits other than 8 or 16.
std::uint64_t RKWaveStoredBytes(const std::uint8_t* header);
// Whether header (44 bytes) is "RKW1".
bool RKWaveIsCompressed(const std::uint8_t* header);

// IMA ADPCM state: decoding continues across calls.
struct RKADPCMState {
    const std::uint8_t* input = nullptr;
    std::uint8_t* output = nullptr;
    std::uint32_t byteCount = 0;
    std::uint32_t sampleCount = 0;
    // Bit 0 set: the high nibble of the current byte is next.
    std::uint32_t nibble = 0;
    std::int32_t predicted = 0;
    std::uint16_t currentByte = 0;
    std::uint16_t code = 0;
    std::uint16_t step = 7;
    std::uint16_t stepIndex = 0;
    std::uint16_t bits = 16;
};

// Decodes byteCount output bytes (byteCount / 2 samples at 16 bits, one per
// byte at 8); answers byteCount.
std::uint32_t RKADPCMDecode(RKADPCMState& state, std::uint32_t byteCount);
// The matching encoder: reads byteCount PCM bytes from input, writes one
// nibble per sample to output (low nibble first); answers the code bytes
// written (a last odd sample is flushed in a byte of its own).
std::uint32_t RKADPCMEncode(RKADPCMState& state, std::uint32_t byteCount);
