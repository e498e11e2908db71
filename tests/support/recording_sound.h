#pragma once
// A sound device that plays nothing and keeps the plays asked of it, for
// suites that check which sounds the game asks for. It joins the device list
// at its head, so it answers its range before any other device.

#include "rigkit/sound.h"

#include <vector>

namespace testsupport {

struct SoundPlay {
    int handle;
    int flags;
    int volume;
};

class RecordingSoundDevice : public RKSoundDevice {
public:
    explicit RecordingSoundDevice(std::uint32_t base = 3000, std::uint32_t count = 2999)
        : RKSoundDevice(base, count)
    {
    }
    std::uint32_t Play(std::uint32_t handle, int, std::uint32_t flags, int, int volume, int) override
    {
        m_plays.push_back({static_cast<int>(handle), static_cast<int>(flags), volume});
        return 0;
    }
    std::vector<SoundPlay> m_plays;
};

// Owns a recording device for a test's life; when something destroyed every
// device first (the sound manager's end), there is nothing left to do.
class ScopedRecordingSound {
public:
    ScopedRecordingSound()
        : m_device(new RecordingSoundDevice)
    {
    }
    ~ScopedRecordingSound()
    {
        for (RKSoundDevice* d = g_RKSoundDevices; d != nullptr; d = d->Next()) {
            if (d == m_device) {
                delete m_device;
                break;
            }
        }
    }
    ScopedRecordingSound(const ScopedRecordingSound&) = delete;
    ScopedRecordingSound& operator=(const ScopedRecordingSound&) = delete;

    const std::vector<SoundPlay>& Plays() const { return m_device->m_plays; }
    void Reset() { m_device->m_plays.clear(); }

private:
    RecordingSoundDevice* m_device;
};

} // namespace testsupport
