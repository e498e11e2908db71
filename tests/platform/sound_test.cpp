/*
 * Checks the sound layer by pulling mixed frames out of it by hand and comparing samples and
 * cursors with exact numbers. The fixture turns on the pulled mode, creates a device and keeps the
 * buffers it has to release; a test fills a buffer between Lock and Unlock, plays it, and calls
 * Pull to move time forward. The last two tests do without the fixture: one reaches the device
 * through the module loader, the other leaves the pulled mode off and waits for the real callback.
 */
#include "platform/module.h"
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Derives the block size and byte rate from the other figures: two channels of 16 bits give 4
// bytes a frame, and at 44100 Hz 176400 bytes a second.
plat::SoundBufferDesc Desc(
    std::uint16_t channels, std::uint16_t bits, std::uint32_t rate, std::uint32_t bytes)
{
    plat::SoundBufferDesc d;
    // Volume and pan control are asked for but frequency control is not, which is why SetFrequency
    // is refused in the volume test.
    d.flags = plat::DSBCAPS_CTRLVOLUME | plat::DSBCAPS_CTRLPAN;
    d.bytes = bytes;
    d.format.channels = channels;
    d.format.bitsPerSample = bits;
    d.format.samplesPerSec = rate;
    d.format.blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    d.format.avgBytesPerSec = rate * d.format.blockAlign;
    return d;
}

// Owns the device and the buffers in m_buffers, and releases them itself after each test. A test
// that creates a buffer without Make must add it to the list, or the count of live buffers in
// TearDown won't be zero.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Pulled mode goes on before the device exists and off again only after its release, so it
        // covers the device's whole life.
        plat::SetPulledSoundForTest(true);
        ASSERT_EQ(plat::DirectSoundCreate(nullptr, &m_device, nullptr), plat::DS_OK);
    }
    void TearDown() override
    {
        for (plat::SoundBuffer* b : m_buffers)
            b->Release();
        m_device->Release();
        EXPECT_EQ(plat::LiveSoundBuffersForTest(), 0);
        plat::SetPulledSoundForTest(false);
    }

    // The fixture keeps the reference, so callers use the returned buffer but don't release it.
    plat::SoundBuffer* Make(const plat::SoundBufferDesc& d)
    {
        plat::SoundBuffer* b = nullptr;
        EXPECT_EQ(m_device->CreateSoundBuffer(d, &b), plat::DS_OK);
        if (b != nullptr)
            m_buffers.push_back(b);
        return b;
    }

    // A 16-bit mono buffer every sample of which is value.
    plat::SoundBuffer* Constant16(std::int16_t value, std::uint32_t samples)
    {
        // The buffer runs at the mixer's own rate, so one pulled frame uses up one sample, which
        // is two bytes.
        plat::SoundBuffer* b = Make(Desc(1, 16, plat::kMixRate, samples * 2));
        void* p1;
        std::uint32_t n1;
        // A lock from offset 0 over the whole length cannot wrap, so no second region is asked
        // for.
        EXPECT_EQ(b->Lock(0, samples * 2, &p1, &n1, nullptr, nullptr), plat::DS_OK);
        auto* bytes = static_cast<std::uint8_t*>(p1);
        for (std::uint32_t i = 0; i < samples; ++i) {
            // Samples are stored low byte first: 1000 is 0x03E8 and becomes E8 03.
            bytes[i * 2] = static_cast<std::uint8_t>(value & 0xFF);
            bytes[i * 2 + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
        }
        EXPECT_EQ(b->Unlock(p1, n1, nullptr, 0), plat::DS_OK);
        return b;
    }

    // The output is interleaved stereo: frame i has its left sample at i * 2 and its right one at
    // i * 2 + 1. A mono buffer shows up in both.
    std::vector<std::int16_t> Pull(std::uint32_t frames)
    {
        std::vector<std::int16_t> out(frames * 2);
        plat::PullSoundForTest(out.data(), frames);
        return out;
    }

    plat::SoundDevice* m_device = nullptr;
    std::vector<plat::SoundBuffer*> m_buffers;
};

TEST_F(SoundTest, CreateBuffer_TakesEightOrSixteenBitsInOneOrTwoChannels)
{
    // The accepted sizes go down to a single 16-bit sample. The refused cases are three channels,
    // 24 and 12 bits, an empty buffer and a rate of 50 Hz.
    struct Case {
        std::uint16_t channels, bits;
        std::uint32_t rate, bytes;
        bool accepted;
    } cases[] = {
        {1, 8, 22050, 100, true},
        {2, 16, 44100, 400, true},
        {1, 16, 11025, 2, true},
        {3, 16, 44100, 600, false},
        {1, 24, 44100, 300, false},
        {1, 12, 44100, 300, false},
        {2, 16, 44100, 0, false},
        {1, 16, 50, 100, false},
    };
    for (const Case& c : cases) {
        plat::SoundBuffer* b = nullptr;
        plat::SoundResult r = m_device->CreateSoundBuffer(Desc(c.channels, c.bits, c.rate, c.bytes), &b);
        EXPECT_EQ(r == plat::DS_OK, c.accepted) << c.channels << "x" << c.bits;
        EXPECT_EQ(b != nullptr, c.accepted);
        if (b != nullptr)
            m_buffers.push_back(b);
    }
}

TEST_F(SoundTest, Lock_WrapsIntoTwoRegionsAndWritesLandAtUnlock)
{
    plat::SoundBuffer* b = Make(Desc(1, 8, 22050, 100));
    void *p1, *p2;
    std::uint32_t n1, n2;
    // Thirty bytes from offset 90 of 100 give 10 up to the end and 20 more from the start.
    ASSERT_EQ(b->Lock(90, 30, &p1, &n1, &p2, &n2), plat::DS_OK);
    EXPECT_EQ(n1, 10u);
    EXPECT_EQ(n2, 20u);
    ASSERT_NE(p2, nullptr);
    std::memset(p1, 1, n1);
    std::memset(p2, 2, n2);
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), plat::DS_OK);
    ASSERT_EQ(b->Lock(0, 100, &p1, &n1, &p2, &n2), plat::DS_OK);
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(n2, 0u);
    EXPECT_EQ(p2, nullptr);
    const auto* bytes = static_cast<const std::uint8_t*>(p1);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[19], 2);
    // Bytes 20 to 89 were never written and still hold 0x80, which is silence for unsigned 8-bit
    // samples.
    EXPECT_EQ(bytes[20], 0x80);
    EXPECT_EQ(bytes[89], 0x80);
    EXPECT_EQ(bytes[90], 1);
    EXPECT_EQ(bytes[99], 1);
    // Nothing was changed, so zero bytes are handed back; the call still has to end the lock
    // before the next one.
    EXPECT_EQ(b->Unlock(p1, 0, nullptr, 0), plat::DS_OK);
    // Out of range and a second lock are refused.
    EXPECT_EQ(b->Lock(100, 1, &p1, &n1, &p2, &n2), plat::DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(0, 101, &p1, &n1, &p2, &n2), plat::DSERR_INVALIDPARAM);
    // Succeeds because the two refused calls before it left no lock behind.
    ASSERT_EQ(b->Lock(0, 10, &p1, &n1, &p2, &n2), plat::DS_OK);
    EXPECT_EQ(b->Lock(0, 10, &p1, &n1, &p2, &n2), plat::DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Unlock(p1, n1, nullptr, 0), plat::DS_OK);
}

TEST_F(SoundTest, PulledMixer_MovesThePlayCursorByWhatWasPulled)
{
    plat::SoundBuffer* b = Constant16(1000, 1000);
    ASSERT_EQ(b->Play(0), plat::DS_OK);
    std::vector<std::int16_t> out = Pull(100);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[1], 1000);
    EXPECT_EQ(out[199], 1000);
    std::uint32_t play = 0, write = 0;
    b->GetCurrentPosition(&play, &write);
    // The cursor counts bytes: 100 frames of one 16-bit sample make 200.
    EXPECT_EQ(play, 200u);
    // A 22050 Hz buffer moves at half the output rate.
    plat::SoundBuffer* half = Make(Desc(1, 8, 22050, 1000));
    half->Play(0);
    Pull(100);
    half->GetCurrentPosition(&play, &write);
    // 100 output frames use 50 samples at half the rate, each of them one byte.
    EXPECT_EQ(play, 50u);
}

TEST_F(SoundTest, PulledMixer_EndsAOneShotAndWrapsALoop)
{
    plat::SoundBuffer* once = Constant16(500, 100);
    plat::SoundBuffer* loop = Constant16(300, 100);
    once->Play(0);
    loop->Play(plat::DSBPLAY_LOOPING);
    std::vector<std::int16_t> out = Pull(150);
    // Frame 99 is the last one in which both sound, 500 + 300. From frame 100 the one-shot is over
    // and the loop starts again alone.
    EXPECT_EQ(out[99 * 2], 800);
    EXPECT_EQ(out[100 * 2], 300);
    EXPECT_EQ(out[149 * 2], 300);
    std::uint32_t status = 0;
    once->GetStatus(&status);
    // The one-shot lost its playing flag by reaching its end, without a Stop.
    EXPECT_EQ(status, 0u);
    loop->GetStatus(&status);
    EXPECT_EQ(status, plat::DSBSTATUS_PLAYING | plat::DSBSTATUS_LOOPING);
    std::uint32_t play = 0;
    loop->GetCurrentPosition(&play, nullptr);
    // 150 frames through 100 samples leave the loop 50 samples into its second pass, which is byte
    // 100.
    EXPECT_EQ(play, 100u);
    loop->Stop();
    loop->GetStatus(&status);
    EXPECT_EQ(status, 0u);
}

TEST_F(SoundTest, VolumeAndPan_AttenuateInHundredthsOfADecibel)
{
    // -2000 is -20 dB, a factor of 10^(-20/20) = 0.1, so 10000 comes out as 1000. A positive pan
    // weakens the left side and a negative one the right.
    struct Case {
        std::int32_t volume, pan;
        std::int16_t left, right;
    } cases[] = {
        {0, 0, 10000, 10000},
        {-2000, 0, 1000, 1000},
        {-10000, 0, 0, 0},
        {0, 10000, 0, 10000},
        {0, -2000, 10000, 1000},
    };
    for (const Case& c : cases) {
        plat::SoundBuffer* b = Constant16(10000, 100);
        ASSERT_EQ(b->SetVolume(c.volume), plat::DS_OK);
        ASSERT_EQ(b->SetPan(c.pan), plat::DS_OK);
        b->Play(0);
        std::vector<std::int16_t> out = Pull(10);
        EXPECT_EQ(out[0], c.left) << c.volume << " " << c.pan;
        EXPECT_EQ(out[1], c.right) << c.volume << " " << c.pan;
        // Buffers live until TearDown, so one left playing would be mixed into the next case's
        // output.
        b->Stop();
    }
    plat::SoundBuffer* b = m_buffers.back();
    // Zero is full volume and the top of the range; there is no amplification.
    EXPECT_EQ(b->SetVolume(1), plat::DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetPan(10001), plat::DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetFrequency(22050), plat::DSERR_CONTROLUNAVAIL);
}

TEST_F(SoundTest, Duplicate_SharesTheSamplesWithItsOwnCursor)
{
    plat::SoundBuffer* master = Constant16(700, 100);
    plat::SoundBuffer* dup = nullptr;
    ASSERT_EQ(m_device->DuplicateSoundBuffer(master, &dup), plat::DS_OK);
    // The duplicate is a reference of its own and has to be released like the master.
    m_buffers.push_back(dup);
    dup->Play(0);
    std::vector<std::int16_t> out = Pull(40);
    EXPECT_EQ(out[0], 700);
    std::uint32_t play = 0;
    dup->GetCurrentPosition(&play, nullptr);
    // 40 frames of two bytes moved the duplicate to 80, while the master, which never played,
    // stays at 0.
    EXPECT_EQ(play, 80u);
    master->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 0u);
}

TEST_F(SoundTest, EightBitAndStereo_MixAsSignedSamples)
{
    plat::SoundBuffer* b = Make(Desc(2, 8, plat::kMixRate, 20));
    void* p1;
    std::uint32_t n1;
    ASSERT_EQ(b->Lock(0, 20, &p1, &n1, nullptr, nullptr), plat::DS_OK);
    auto* bytes = static_cast<std::uint8_t*>(p1);
    for (int i = 0; i < 10; ++i) {
        // 8-bit samples are centred on 0x80: 0x90 is 16 above it and 0x70 is 16 below. Scaled by
        // 256 to 16 bits they become 4096 and -4096.
        bytes[i * 2] = 0x90;
        bytes[i * 2 + 1] = 0x70;
    }
    b->Unlock(p1, n1, nullptr, 0);
    b->Play(0);
    std::vector<std::int16_t> out = Pull(4);
    EXPECT_EQ(out[0], 16 * 256);
    EXPECT_EQ(out[1], -16 * 256);
}

TEST_F(SoundTest, LostBuffer_RefusesLockUntilRestored)
{
    plat::SoundBuffer* b = Constant16(100, 10);
    plat::LoseSoundBuffersForTest();
    std::uint32_t status = 0;
    b->GetStatus(&status);
    // The lost flag stands alone here, with no playing or looping flag beside it.
    EXPECT_EQ(status, plat::DSBSTATUS_BUFFERLOST);
    void* p1;
    std::uint32_t n1;
    EXPECT_EQ(b->Lock(0, 4, &p1, &n1, nullptr, nullptr), plat::DSERR_BUFFERLOST);
    EXPECT_EQ(b->Play(0), plat::DSERR_BUFFERLOST);
    EXPECT_EQ(b->Restore(), plat::DS_OK);
    // Only the lock is shown to work again after Restore; the test makes no claim about the
    // samples.
    EXPECT_EQ(b->Lock(0, 4, &p1, &n1, nullptr, nullptr), plat::DS_OK);
    b->Unlock(p1, n1, nullptr, 0);
}

TEST(SoundModule, BuiltInModule_AnswersDirectSoundCreateWhichCanBeMadeToFail)
{
    plat::HMODULE module = plat::LoadModule("dsound.dll");
    ASSERT_NE(module, nullptr);
    auto create
        = reinterpret_cast<plat::DirectSoundCreateProc>(plat::FindSymbol(module, "DirectSoundCreate"));
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(plat::FindSymbol(module, "DirectDrawCreate"), nullptr);
    plat::SetPulledSoundForTest(true);
    plat::SoundDevice* device = nullptr;
    ASSERT_EQ(create(nullptr, &device, nullptr), plat::DS_OK);
    EXPECT_EQ(device->SetCooperativeLevel(nullptr, plat::DSSCL_PRIORITY), plat::DS_OK);
    device->Release();
    plat::SetSoundCreateFailsForTest(true);
    EXPECT_EQ(create(nullptr, &device, nullptr), plat::DSERR_NODRIVER);
    // The variable still held the released device, so this proves that the failed call overwrote
    // it with null.
    EXPECT_EQ(device, nullptr);
    // Both switches are set through free functions and outlive this test, so they are put back for
    // the ones that follow.
    plat::SetSoundCreateFailsForTest(false);
    plat::SetPulledSoundForTest(false);
    EXPECT_TRUE(plat::FreeModule(module));
}

TEST(SoundCallback, SdlCallback_MovesThePlayCursor)
{
    plat::SoundDevice* device = nullptr;
    ASSERT_EQ(plat::DirectSoundCreate(nullptr, &device, nullptr), plat::DS_OK);
    plat::SoundBuffer* b = nullptr;
    // 88200 bytes are one second of 16-bit mono at 44100 Hz. The buffer loops, so it doesn't run
    // out while the test waits.
    ASSERT_EQ(device->CreateSoundBuffer(Desc(1, 16, 44100, 88200), &b), plat::DS_OK);
    b->Play(plat::DSBPLAY_LOOPING);
    std::uint32_t play = 0;
    // The dummy driver calls back on its own thread; only a dead callback
    // waits the whole patience.
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (play == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
        b->GetCurrentPosition(&play, nullptr);
    }
    EXPECT_GT(play, 0u);
    b->Release();
    device->Release();
}

} // namespace
