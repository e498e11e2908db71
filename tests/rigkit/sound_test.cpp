/*
 * Exercises sound from the routing of handles down to the mixed samples. Handles select a device
 * by range, the device loads or streams a wave file from a mounted folder, and the tests compare
 * channels, cache entries and pulled output with values known beforehand. Most device tests
 * replace the audio output, the timer and the clock by ones they drive themselves, so a refill
 * happens only when a test runs the timers. The last fixture goes back to the real timer thread
 * and reads shared channel state under the lock. The switches and devices are global, so the
 * fixture's teardown has to undo them.
 */
#include "rigkit/sound.h"

#include "platform/path.h"
#include "platform/sound.h"
#include "platform/time.h"
#include "rigkit/byteorder.h"
#include "rigkit/lasterror.h"
#include "rigkit/memory.h"
#include "rigkit/sounddirect.h"
#include "rigkit/volume.h"
#include "tests/rigkit/window_fixture.h"
#include "tools/lib/wave_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Mounting and unmounting use the same number, since the teardown finds the test's volume by its
// priority alone.
constexpr std::uint32_t kFolderPriority = 40;

// A device that only notes the handles its calls were given.
class NotingDevice : public RKSoundDevice {
public:
    NotingDevice(std::uint32_t base, std::uint32_t count)
        : RKSoundDevice(base, count)
    {
    }
    std::uint32_t Play(std::uint32_t handle, int, std::uint32_t, int, int, int) override
    {
        plays.push_back(handle);
        // A fixed nonzero answer, so a test can tell a call that reached a device from the 0 of
        // one that found none.
        return 0x8000000;
    }
    void Stop(std::uint32_t handle) override { stops.push_back(handle); }
    std::vector<std::uint32_t> plays;
    std::vector<std::uint32_t> stops;
};

TEST(SoundRouting, HandlesGoToTheDeviceWhoseRangeHoldsThem)
{
    // Constructing a device is enough to list it. A range includes both ends: base 3000 with count
    // 999 takes 3000 to 3999, so 4000 and 4500 fall between the two devices.
    auto* effects = new NotingDevice(3000, 999);
    auto* voices = new NotingDevice(5000, 999);
    g_RKLastError = 0;
    EXPECT_EQ(RKSound::Play(4500, 0, 0, 0, -1, 0), 0u);
    EXPECT_EQ(g_RKLastError, RKERR_NO_SOUND_DEVICE);
    EXPECT_EQ(RKSound::Play(3000, 0, 0, 0, -1, 0), 0x8000000u);
    EXPECT_EQ(RKSound::Play(3999, 0, 0, 0, -1, 0), 0x8000000u);
    EXPECT_EQ(RKSound::FindDevice(4000), nullptr);
    EXPECT_EQ(RKSound::FindDevice(5999), voices);
    EXPECT_EQ(effects->plays, (std::vector<std::uint32_t>{3000, 3999}));
    // A handle of -1 addresses every device, and each one is given its own base handle in place of
    // the -1.
    RKSound::Stop(-1);
    EXPECT_EQ(effects->stops, std::vector<std::uint32_t>{3000});
    EXPECT_EQ(voices->stops, std::vector<std::uint32_t>{5000});
    EXPECT_TRUE(RKSound::Unload(-1));
    RKSound::DestroyAllDevices();
    EXPECT_EQ(g_RKSoundDevices, nullptr);
}

// A wave header with chosen fields, the data behind it.
std::string RawWave(
    const char* riff, const char* fmt, std::uint16_t bits, std::uint32_t dataSize, std::size_t bytes)
{
    // Starts from a valid file, a 44-byte header and then the data, and overwrites single fields:
    // the tag at 0, the format tag at 12, the bits at 34 and the data size at 40. dataSize may
    // therefore disagree with the bytes really present. Only the low byte of bits is stored, which
    // is enough for the values used here.
    std::string h = writers::WaveFile({1, 22050, 16}, std::vector<std::uint8_t>(bytes, 0));
    std::memcpy(h.data(), riff, 4);
    std::memcpy(h.data() + 12, fmt, 4);
    auto* p = reinterpret_cast<std::uint8_t*>(h.data());
    p[34] = static_cast<std::uint8_t>(bits);
    RKStoreU32(p + 40, dataSize);
    return h;
}

class WaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RKMountVolume(plat::ToDosPath(m_dir.Path()).c_str(), kFolderPriority), 0);
    }
    void TearDown() override { RKUnmountVolumes(kFolderPriority); }
    testsupport::TempDir m_dir;
};

TEST_F(WaveTest, Rkw1_ReadsDecodedWithItsHeaderKept)
{
    std::vector<std::int16_t> samples(500);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(8000.0 * std::sin(static_cast<double>(i) * 0.05));
    std::string file = writers::Rkw1File({1, 22050, 16}, writers::PcmBytes({1, 22050, 16}, samples));
    // 500 samples of 16 bits are 1000 bytes of PCM. RKW1 keeps four bits per sample, so 250 bytes
    // follow the 44-byte header.
    ASSERT_EQ(file.size(), 44u + 250u);
    m_dir.Write("a.wav", file);
    // With true the caller gets the header only, with false the header and the decoded data. Both
    // blocks belong to the caller and go back through RKFree.
    std::uint8_t* header = RKSound::ReadWave("a.wav", true);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(std::memcmp(header, "RKW1", 4), 0);
    RKFree(header);
    std::uint8_t* wave = RKSound::ReadWave("a.wav", false);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(std::memcmp(wave, "RKW1", 4), 0);
    // The tag still says RKW1, but the size and the data behind the header are those of the
    // decoded sound, so the tag does not tell whether the samples in memory are packed.
    EXPECT_EQ(RKLoadU32(wave + 40), 1000u);
    // Once the step has grown to the wave (a few dozen samples), the decoded
    // sound follows it closely.
    int worst = 0;
    for (std::size_t i = 64; i < samples.size(); ++i) {
        int got = static_cast<std::int16_t>(RKLoadU16(wave + 44 + i * 2));
        worst = std::max(worst, std::abs(got - samples[i]));
    }
    // The coding loses detail, so the samples can't be compared exactly; 400 is a twentieth of the
    // 8000 peak.
    EXPECT_LT(worst, 400);
    RKFree(wave);
}

TEST(Adpcm, FirstByteSevenDecodesToElevenThenThirteen)
{
    // The low four bits come first. Code 7 at the first step size, 7, adds 0 + 7 + 3 + 1 = 11 and
    // raises the step index by 8, where the step size is 16. Code 0 then adds 16 / 8 = 2, giving
    // 13, and lowers the index to 7.
    const std::uint8_t codes[] = {0x07};
    std::uint8_t out[4] = {};
    RKADPCMState s;
    s.input = codes;
    s.output = out;
    s.bits = 16;
    // The count asked for and answered is in output bytes, so 4 means two samples of 16 bits, both
    // out of one code byte.
    EXPECT_EQ(RKADPCMDecode(s, 4), 4u);
    EXPECT_EQ(static_cast<std::int16_t>(RKLoadU16(out)), 11);
    EXPECT_EQ(static_cast<std::int16_t>(RKLoadU16(out + 2)), 13);
    EXPECT_EQ(s.stepIndex, 7u);
    // At 8 bits the high byte comes out unsigned.
    std::uint8_t out8[2] = {};
    RKADPCMState e;
    e.input = codes;
    e.output = out8;
    e.bits = 8;
    RKADPCMDecode(e, 2);
    // The sample is 11, whose high byte is 0; unsigned 8-bit sound has its middle at 0x80.
    EXPECT_EQ(out8[0], 0x80);
}

TEST_F(WaveTest, MalformedFiles_AnswerNull)
{
    // Each file breaks one rule. 43 bytes is one short of a header, and long.wav promises 11 bytes
    // where 10 follow. rkw1long.wav promises 44 decoded bytes, which are 22 samples and need 11
    // code bytes, again one more than there are.
    struct Case {
        const char* name;
        std::string data;
    } cases[] = {
        {"short.wav", std::string(43, 'x')},
        {"nofmt.wav", RawWave("RIFF", "LIST", 16, 10, 10)},
        {"bits12.wav", RawWave("RIFF", "fmt ", 12, 10, 10)},
        {"bits0.wav", RawWave("RIFF", "fmt ", 0, 10, 10)},
        {"long.wav", RawWave("RIFF", "fmt ", 16, 11, 10)},
        {"rkw1long.wav", RawWave("RKW1", "fmt ", 16, 44, 10)},
        {"junk.wav", RawWave("RIFX", "fmt ", 16, 10, 10)},
    };
    for (const Case& c : cases) {
        m_dir.Write(c.name, c.data);
        EXPECT_EQ(RKSound::ReadWave(c.name, false), nullptr) << c.name;
        // The header-only read must refuse the same files, so a caller can rely on the sizes in a
        // header it gets without reading the data.
        EXPECT_EQ(RKSound::ReadWave(c.name, true), nullptr) << c.name;
    }
    EXPECT_EQ(RKSound::ReadWave("missing.wav", false), nullptr);
    // The edges that are fine: exactly the data, and RKW1 of 40 code bytes.
    m_dir.Write("exact.wav", RawWave("RIFF", "fmt ", 16, 10, 10));
    // 160 decoded bytes are 80 samples of 16 bits, which is exactly 40 code bytes.
    m_dir.Write("rkw1.wav", RawWave("RKW1", "fmt ", 16, 160, 40));
    for (const char* ok : {"exact.wav", "rkw1.wav"}) {
        std::uint8_t* w = RKSound::ReadWave(ok, false);
        EXPECT_NE(w, nullptr) << ok;
        RKFree(w);
    }
}

TEST(SoundVolume, PercentsBecomeHundredthsOfADecibel)
{
    // A volume of -1 leaves the master volume alone to decide, so -1 with 50 equals 50 with 100.
    // The scale is not linear in percent: half costs 20 dB, and 0 ends at -65 dB. Anything over
    // 100 is held at full volume.
    struct Case {
        int volume, master, direct;
    } cases[] = {{100, 100, 0}, {50, 100, -2000}, {-1, 50, -2000}, {4, 100, -6100}, {14, 100, -5100},
        {100, 0, -6500}, {200, 100, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(RKSoundDeviceDirect::DirectVolume(c.volume, c.master), c.direct)
            << c.volume << "/" << c.master;
    // Pan runs from -127 to 127, and values beyond are held at the end. It is symmetric but not
    // linear: 64, about half way, gives only 1007 of 10000.
    EXPECT_EQ(RKSoundDeviceDirect::DirectPan(-127), -10000);
    EXPECT_EQ(RKSoundDeviceDirect::DirectPan(-200), -10000);
    EXPECT_EQ(RKSoundDeviceDirect::DirectPan(127), 10000);
    EXPECT_EQ(RKSoundDeviceDirect::DirectPan(64), 1007);
    EXPECT_EQ(RKSoundDeviceDirect::DirectPan(-64), -1007);
}

// Three devices as the game makes them, over the pulled mixer and manual
// timers, with the sounds in a folder of the test's own.
class DirectSoundTest : public testsupport::RigkitWindowTest {
protected:
    void SetUp() override
    {
        RigkitWindowTest::SetUp();
        UseSteppedClock(5000);
        // Output and timers are switched over before a device is created, because creating one
        // opens the output and starts the timer.
        plat::SetPulledSoundForTest(true);
        plat::SetTimersManualForTest(true);
        ASSERT_EQ(RKMountVolume(plat::ToDosPath(m_dir.Path()).c_str(), kFolderPriority), 0);
        g_RKSoundReloadOnResume = 1;
        ASSERT_TRUE(RKSoundDeviceDirect::Create(3000, 999, nullptr, 0));
        ASSERT_TRUE(RKSoundDeviceDirect::CreateStream(4000, 999, nullptr));
        ASSERT_TRUE(RKSoundDeviceDirect::Create(5000, 999, nullptr, 0));
    }
    void TearDown() override
    {
        RKSound::DestroyAllDevices();
        // Checked after the devices are gone: a buffer still alive or an output still open here
        // was leaked by the test.
        EXPECT_EQ(plat::LiveSoundBuffersForTest(), 0);
        EXPECT_FALSE(plat::SoundDeviceOpenForTest());
        RKUnmountVolumes(kFolderPriority);
        plat::SetTimersManualForTest(false);
        plat::SetPulledSoundForTest(false);
        plat::SetSoundCreateFailsForTest(false);
        g_RKSoundReloadOnResume = 0;
        RigkitWindowTest::TearDown();
    }

    // Must match the name the devices build for a handle, such as sx_3001.wav for 3001, or Play
    // won't find the file.
    std::string Name(int id) { return "sx_" + std::to_string(id) + ".wav"; }

    void WriteSound(
        int id, const writers::WaveSpec& spec, const std::vector<std::int16_t>& samples, bool rkw1 = false)
    {
        std::vector<std::uint8_t> pcm = writers::PcmBytes(spec, samples);
        m_dir.Write(Name(id), rkw1 ? writers::Rkw1File(spec, pcm) : writers::WaveFile(spec, pcm));
    }
    // A short click of constant level, one second long at 22050 Hz.
    void WriteClick(int id) { WriteSound(id, {1, 22050, 16}, std::vector<std::int16_t>(22050, 1000)); }

    // Output frames, left channel only (every sound here is mono).
    std::vector<std::int16_t> Pull(std::uint32_t frames)
    {
        // The mixer delivers left and right in turn, so the buffer needs two values per frame and
        // the left ones stand at the even places.
        std::vector<std::int16_t> out(frames * 2);
        plat::PullSoundForTest(out.data(), frames);
        std::vector<std::int16_t> left(frames);
        for (std::uint32_t i = 0; i < frames; ++i)
            left[i] = out[i * 2];
        return left;
    }
    // Pulls in timer-sized steps, with a tick after each.
    std::vector<std::int16_t> PullTicking(std::uint32_t frames, std::uint32_t step = 2205)
    {
        std::vector<std::int16_t> all;
        while (all.size() < frames) {
            // The last step is cut to what is left, so exactly the requested frames come out. 2205
            // frames are 50 ms at 44100 Hz, and a whole second takes 20 steps.
            std::vector<std::int16_t> part = Pull(std::min<std::uint32_t>(step, frames - all.size()));
            all.insert(all.end(), part.begin(), part.end());
            plat::RunTimersForTest();
        }
        return all;
    }
    std::int32_t ChannelVolume(int ch)
    {
        // A real volume is 0 or less, so the 1 would remain visible if GetVolume failed to write.
        std::int32_t v = 1;
        RKSoundChannelForTest(ch).buffer->GetVolume(&v);
        return v;
    }

    testsupport::TempDir m_dir;
};

TEST_F(DirectSoundTest, Play_AnswersTheChannelAndRespectsTheVolumeLimits)
{
    WriteClick(3001);
    WriteSound(4001, {1, 22050, 16}, std::vector<std::int16_t>(22050, 500));
    // The answer is 0x8000000 with the channel number in the low bits, so the same sound played
    // twice gives channels 0 and 1. An answer of 0 means nothing was played.
    EXPECT_EQ(RKSound::Play(3001, 0, 0, 0, -1, 0), 0x8000000u);
    EXPECT_EQ(RKSound::Play(3001, 0, 0, 0, -1, 0), 0x8000001u);
    EXPECT_EQ(RKSound::Play(3001, 0, 0, 0, 4, 0), 0u) << "61 dB down is not played";
    EXPECT_EQ(RKSound::Play(4001, 0, 0, 0, 14, 0), 0u) << "51 dB down is not streamed";
    // The limit for streamed sounds is stricter than the one for sounds held in memory: 14 percent
    // is 51 dB down, refused above and accepted here.
    EXPECT_EQ(RKSound::Play(3001, 0, 0, 0, 14, 0), 0x8000002u) << "but played static";
    EXPECT_EQ(ChannelVolume(2), -5100);
    EXPECT_EQ(RKSound::Play(3001, 0, kRKPlayNotTwice, 0, -1, 0), 0u);
    EXPECT_EQ(RKSound::Play(3000, 0, 0, 0, -1, 0), 0u) << "the base handle is no sound";
    EXPECT_EQ(RKSound::Play(3002, 0, 0, 0, -1, 0), 0u) << "no such file";
    EXPECT_EQ(RKSound::Play(3001, 0, kRKPlayCachedOnly, 0, -1, 0), 0x8000003u);
    EXPECT_EQ(std::string(RKSound::GetName(3008)), "sx_3008.wav");
    EXPECT_EQ(std::string(RKSound::GetName(4000)), "DirectSound Streaming audio device");
    EXPECT_EQ(std::string(RKSound::GetName(5000)), "DirectSound audio device");
    std::vector<std::int16_t> out = Pull(100);
    // Channels 0, 1 and 3 each add 1000 and the quiet channel 2 adds a few more, so a value above
    // 2000 shows that at least three are mixed.
    EXPECT_GT(out[0], 2000);
}

TEST_F(DirectSoundTest, LostBuffer_IsWrittenAgainFromItsFileAtPlay)
{
    WriteClick(3001);
    ASSERT_TRUE(RKSound::Load(3001));
    plat::LoseSoundBuffersForTest();
    ASSERT_EQ(RKSound::Play(3001, 0, 0, 0, -1, 0), 0x8000000u);
    std::vector<std::int16_t> out = Pull(100);
    // The click has one constant level, so converting it from 22050 Hz leaves 1000 in every frame,
    // and the exact value proves that the buffer was filled again.
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[99], 1000);
}

TEST_F(DirectSoundTest, Enable_OffStopsAndRefusesUntilOn)
{
    WriteClick(3001);
    RKSound::Play(3001, 0, 0, 0, -1, 0);
    RKSoundDevice* effects = RKSound::FindDevice(3000);
    // Enable answers the state before the call, and -1 only asks. Turning the device off also
    // frees its channels, which is why the last Play gets channel 0 again.
    EXPECT_EQ(effects->Enable(0), 1);
    EXPECT_FALSE(RKSound::IsPlaying(3001));
    EXPECT_EQ(RKSound::Play(3001, 0, 0, 0, -1, 0), 0u);
    EXPECT_EQ(effects->Enable(-1), 0);
    EXPECT_EQ(effects->Enable(1), 0);
    EXPECT_EQ(RKSound::Play(3001, 0, 0, 0, -1, 0), 0x8000000u);
}

TEST_F(DirectSoundTest, Channels_SeventeenthTakesTheLastOfEqualPriorityUnlessLowerOnly)
{
    for (int id = 3001; id <= 3017; ++id)
        WriteClick(id);
    // Handles 3001 to 3016 fill all sixteen channels in order at priority 5. The next sound must
    // therefore displace one, and 3016 on channel 15, 0xF, is the last of equals.
    for (int id = 3001; id <= 3016; ++id)
        ASSERT_EQ(RKSound::Play(id, 5, 0, 0, -1, 0), 0x8000000u | static_cast<std::uint32_t>(id - 3001));
    EXPECT_EQ(RKSound::Play(3017, 5, kRKPlayLowerOnly, 0, -1, 0), 0u);
    EXPECT_EQ(RKSound::Play(3017, 4, 0, 0, -1, 0), 0u) << "no channel of priority 4 or less";
    EXPECT_EQ(RKSound::Play(3017, 5, 0, 0, -1, 0), 0x800000Fu);
    EXPECT_FALSE(RKSound::IsPlaying(3016));
    EXPECT_TRUE(RKSound::IsPlaying(3017));
    for (int i = 0; i < kRKSoundCacheEntries; ++i)
        EXPECT_NE(RKSoundCacheForTest(i).handle, 3016u) << "the dropped sound left the cache";
}

TEST_F(DirectSoundTest, Stop_OfASoundOnTwoChannelsStopsOnePerCall)
{
    WriteClick(3001);
    // Loaded explicitly, so the cached buffer is expected to outlive both stops and to go only
    // with Unload.
    ASSERT_TRUE(RKSound::Load(3001));
    RKSound::Play(3001, 0, 0, 0, -1, 0);
    RKSound::Play(3001, 0, 0, 0, -1, 0);
    RKSound::Stop(3001);
    EXPECT_TRUE(RKSound::IsPlaying(3001));
    // The first Stop frees channel 0 while channel 1 plays on, so one call is needed for each
    // playing copy.
    EXPECT_EQ(RKSoundChannelForTest(0).cacheIndex, -1);
    RKSound::Stop(3001);
    EXPECT_FALSE(RKSound::IsPlaying(3001));
    EXPECT_NE(RKSoundCacheForTest(0).buffer, nullptr) << "still loaded";
    EXPECT_TRUE(RKSound::Unload(3001));
    EXPECT_EQ(RKSoundCacheForTest(0).handle, 0u);
}

TEST_F(DirectSoundTest, SetVolume_OfTheEffectsDeviceLeavesTheVoices)
{
    WriteClick(3001);
    WriteClick(5001);
    RKSound::Play(3001, 0, 0, 0, -1, 0);
    RKSound::Play(5001, 0, 0, 0, -1, 0);
    // The base handle 3000 means the whole effects device. The answer is the volume before the
    // call, and 150 is held at 100, so channel 0 returns to 0. Handle 5001 below sets just that
    // sound.
    EXPECT_EQ(RKSound::SetVolume(3000, 50), 100);
    EXPECT_EQ(ChannelVolume(0), -2000);
    EXPECT_EQ(ChannelVolume(1), 0);
    EXPECT_EQ(RKSound::SetVolume(3000, 150), 50);
    EXPECT_EQ(ChannelVolume(0), 0);
    RKSound::SetVolume(5001, 50);
    EXPECT_EQ(ChannelVolume(1), -2000);
}

TEST_F(DirectSoundTest, Stream_FirstRefillIsOneAndAQuarterHalfSecondsThenWaitsForRoom)
{
    WriteSound(4001, {1, 22050, 16}, std::vector<std::int16_t>(88200, 300));
    ASSERT_EQ(RKSound::Play(4001, 0, 0, 0, -1, 0), 0x8000000u);
    RKSoundChannel& c = RKSoundChannelForTest(0);
    // Half a second at 22050 Hz and 16 bits is 22050 bytes. One and a quarter times that is
    // 27562.5, and 27560 is the multiple of four below it.
    EXPECT_EQ(c.writePosition, 27560u);
    // 2000 output frames use 1000 source samples, or 2000 bytes. A refill would be a quarter more,
    // 2500, and is put off because it is under 4096. After 4000 further frames 6000 bytes have
    // been played, and the refill is 7500.
    Pull(2000);
    plat::RunTimersForTest();
    EXPECT_EQ(c.writePosition, 27560u) << "2500 bytes is under 4096";
    Pull(4000);
    plat::RunTimersForTest();
    EXPECT_EQ(c.writePosition, 27560u + 7500u);
}

TEST_F(DirectSoundTest, Stream_WithoutLoopPlaysDataThenSilenceThenFreesTheChannel)
{
    // Every sample is nonzero and different from the others, so a gap, a repeat or an early end
    // shows at its exact place. At 44100 Hz one output frame is one sample.
    std::vector<std::int16_t> data(3000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::int16_t>(i + 1);
    WriteSound(4001, {1, 44100, 16}, data);
    ASSERT_NE(RKSound::Play(4001, 0, 0, 0, -1, 0), 0u);
    std::vector<std::int16_t> out = PullTicking(44100);
    for (std::size_t i = 0; i < data.size(); ++i)
        ASSERT_EQ(out[i], data[i]) << i;
    for (std::size_t i = data.size(); i < out.size(); ++i)
        ASSERT_EQ(out[i], 0) << i;
    // The channel is looked at only after Service has had its turn at the finished stream.
    RKSound::Service();
    EXPECT_FALSE(RKSound::IsPlaying(4001));
    EXPECT_EQ(RKSoundChannelForTest(0).cacheIndex, -1);
}

TEST_F(DirectSoundTest, Stream_LoopsWithoutAGapAndRkw1DecodesAcrossRefills)
{
    struct Case {
        bool rkw1;
    } cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        // Longer than one refill, as every tune is; odd, so RKW1 ends on half
        // a byte.
        std::vector<std::int16_t> data(40001);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::int16_t>(6000.0 * std::sin(static_cast<double>(i) * 0.01) + 7);
        WriteSound(4001, {1, 44100, 16}, data, c.rkw1);
        // What the file decodes to whole is what the stream must play.
        std::uint8_t* whole = RKSound::ReadWave("sx_4001.wav", false);
        ASSERT_NE(whole, nullptr);
        std::vector<std::int16_t> expect(data.size());
        for (std::size_t i = 0; i < expect.size(); ++i)
            expect[i] = static_cast<std::int16_t>(RKLoadU16(whole + 44 + i * 2));
        RKFree(whole);
        ASSERT_NE(RKSound::Play(4001, 0, kRKPlayLoop, 0, -1, 0), 0u);
        // 110250 frames are about 2.75 passes over 40001 samples, so the output crosses the joint
        // twice. The decoder must carry its state from refill to refill and start afresh at each
        // joint.
        std::vector<std::int16_t> out = PullTicking(110250);
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], expect[i % expect.size()]) << "rkw1 " << c.rkw1 << " at " << i;
        EXPECT_TRUE(RKSound::IsPlaying(4001));
        // The base handle stops whatever the streaming device plays, which clears the way for the
        // next case to write the same file name.
        RKSound::Stop(4000);
        EXPECT_FALSE(RKSound::IsPlaying(4001));
    }
}

TEST_F(DirectSoundTest, Stream_APromiseLargerThanTheFileIsNotPlayed)
{
    std::string file = writers::WaveFile({1, 44100, 16}, std::vector<std::uint8_t>(100, 0));
    // The size field now promises 100000 bytes while only 100 follow the header.
    RKStoreU32(reinterpret_cast<std::uint8_t*>(file.data()) + 40, 100000);
    m_dir.Write("sx_4001.wav", file);
    EXPECT_EQ(RKSound::Play(4001, 0, 0, 0, -1, 0), 0u);
}

TEST_F(DirectSoundTest, Suspend_AllReleasesTheOutputAndOneResumeReloads)
{
    CreateMain();
    WriteClick(3001);
    WriteClick(5001);
    ASSERT_TRUE(RKSound::Load(3001));
    RKSound::Play(3001, 0, 0, 0, -1, 0);
    EXPECT_EQ(RKSound::Suspend(-1, 1), 0);
    EXPECT_EQ(g_RKDirectSound, nullptr);
    EXPECT_FALSE(plat::SoundDeviceOpenForTest());
    EXPECT_EQ(RKSoundTimerForTest(), 0u);
    // The cache entry keeps its handle without a buffer, and that handle is what tells the resume
    // which file to load again.
    EXPECT_EQ(RKSoundCacheForTest(0).handle, 3001u);
    EXPECT_EQ(RKSoundCacheForTest(0).buffer, nullptr);
    EXPECT_EQ(RKSound::Play(3001, 0, 0, 0, -1, 0), 0u);
    // -1 only asks. Resuming this one device is enough to reopen the shared output and its timer,
    // yet each device keeps its own suspended state.
    EXPECT_EQ(RKSound::Suspend(3000, -1), 1);
    EXPECT_EQ(RKSound::Suspend(3000, 0), 0);
    EXPECT_NE(g_RKDirectSound, nullptr);
    EXPECT_NE(RKSoundTimerForTest(), 0u);
    EXPECT_NE(RKSoundCacheForTest(0).buffer, nullptr) << "reloaded";
    EXPECT_EQ(RKSound::Play(3001, 0, 0, 0, -1, 0), 0x8000000u);
    EXPECT_EQ(RKSound::Play(5001, 0, 0, 0, -1, 0), 0u) << "the voices stay suspended";
}

TEST_F(DirectSoundTest, Service_RestartsATimerSilentForASecond)
{
    std::uint32_t first = RKSoundTimerForTest();
    ASSERT_NE(first, 0u);
    // The timers are manual, so this one has not ticked yet. Exactly 1000 ms of silence is still
    // accepted, and at 1001 ms Service replaces it.
    m_clock += 1000;
    RKSound::Service();
    EXPECT_EQ(RKSoundTimerForTest(), first);
    m_clock += 1;
    RKSound::Service();
    std::uint32_t second = RKSoundTimerForTest();
    EXPECT_NE(second, first);
    plat::RunTimersForTest();
    m_clock += 5000;
    RKSound::Service();
    EXPECT_EQ(RKSoundTimerForTest(), second) << "a timer that ticked is left alone";
}

TEST_F(DirectSoundTest, Create_RefusesOverlapsAndAMissingOutput)
{
    g_RKLastError = 0;
    // Ranges include their last handle, so 2000 with count 1000 ends on 3000, the first handle of
    // the effects device.
    EXPECT_FALSE(RKSoundDeviceDirect::Create(2000, 1000, nullptr, 0));
    EXPECT_EQ(g_RKLastError, RKERR_SOUND_RANGE);
    // The old devices have to go first, or the next Create would fail on its range before it tried
    // the output.
    RKSound::DestroyAllDevices();
    plat::SetSoundCreateFailsForTest(true);
    g_RKLastError = 0;
    EXPECT_FALSE(RKSoundDeviceDirect::Create(3000, 999, nullptr, 0));
    EXPECT_EQ(g_RKLastError, RKERR_SOUND_START);
    EXPECT_EQ(g_RKSoundDevices, nullptr);
    EXPECT_EQ(RKSound::Play(3001, 0, 0, 0, -1, 0), 0u);
}

} // namespace

namespace {

// Writes the seed corpus of the wave fuzzer into the folder named by
// CLACKTON_WRITE_WAVE_SEEDS; skipped otherwise. Run once when the format or
// the seeds change, and commit the files.
TEST(WaveFuzzSeeds, Write)
{
    const char* folder = std::getenv("CLACKTON_WRITE_WAVE_SEEDS");
    if (folder == nullptr) {
        GTEST_SKIP() << "set CLACKTON_WRITE_WAVE_SEEDS to write the seeds";
    }
    std::vector<std::int16_t> ramp(301);
    // The sum is done in an unsigned type and wraps below zero while i is under 145; the cast to
    // 16 bits brings the intended negative value back. The ramp runs from -14000 to 300 * 97 -
    // 14000 = 15100, and its odd length ends the RKW1 seeds on half a byte.
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::int16_t>(i * 97 - 14000);
    const std::pair<const char*, std::string> seeds[] = {
        {"pcm16_mono.wav", writers::WaveFile({1, 22050, 16}, writers::PcmBytes({1, 22050, 16}, ramp))},
        {"pcm8_stereo.wav", writers::WaveFile({2, 11025, 8}, writers::PcmBytes({2, 11025, 8}, ramp))},
        {"rkw1_16.wav", writers::Rkw1File({1, 22050, 16}, writers::PcmBytes({1, 22050, 16}, ramp))},
        {"rkw1_8.wav", writers::Rkw1File({1, 22050, 8}, writers::PcmBytes({1, 22050, 8}, ramp))},
        {"header_only.wav", writers::WaveFile({1, 22050, 16}, {})},
    };
    for (const auto& [name, bytes] : seeds) {
        std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

} // namespace

namespace {

// The stream refilled by the real timer thread while the main thread pulls,
// suspends and resumes: what plays is the file, and nothing deadlocks.
class DirectSoundThreads : public DirectSoundTest {
protected:
    void SetUp() override
    {
        DirectSoundTest::SetUp();
        // The base fixture created its devices with manual timers, so they are destroyed and made
        // again after the switch to get a real timer.
        RKSound::DestroyAllDevices();
        plat::SetTimersManualForTest(false);
        ASSERT_TRUE(RKSoundDeviceDirect::Create(3000, 999, nullptr, 0));
        ASSERT_TRUE(RKSoundDeviceDirect::CreateStream(4000, 999, nullptr));
        ASSERT_TRUE(RKSoundDeviceDirect::Create(5000, 999, nullptr, 0));
    }
    static std::uint32_t WritePosition()
    {
        // The timer thread moves this position during a refill, so it is read under the same lock.
        std::lock_guard lock(g_RKSoundLock);
        return RKSoundChannelForTest(0).writePosition;
    }
};

TEST_F(DirectSoundThreads, StreamAndSuspend_WithTheRealTimer)
{
    CreateMain();
    std::vector<std::int16_t> data(60001);
    // The values run from 1 to 20000 and are never 0, so silence from a late refill can't pass for
    // data.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::int16_t>((i * 37) % 20000 + 1);
    WriteSound(4001, {1, 44100, 16}, data);
    // The second round shows that a stream starts from its first sample again after a suspend and
    // resume.
    for (int round = 0; round < 2; ++round) {
        ASSERT_NE(RKSound::Play(4001, 0, kRKPlayLoop, 0, -1, 0), 0u);
        std::size_t played = 0;
        for (int step = 0; step < 30; ++step) {
            // Noted before the pull, so a later change comes from the refill that this pull made
            // room for. 2205 frames use 4410 bytes and a refill is a quarter more, about 5512,
            // which is over the 4096 minimum, so each step must bring one.
            std::uint32_t before = WritePosition();
            std::vector<std::int16_t> out = Pull(2205);
            for (std::size_t i = 0; i < out.size(); ++i, ++played)
                ASSERT_EQ(out[i], data[played % data.size()]) << "round " << round << " at " << played;
            // The timer thread refills within a few ticks; only a stuck one
            // waits the whole patience.
            for (int wait = 0; wait < 5000 && WritePosition() == before; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_NE(WritePosition(), before) << "round " << round << " step " << step;
        }
        RKSound::Stop(-1);
        RKSound::Suspend(-1, 1);
        EXPECT_EQ(g_RKDirectSound, nullptr);
        RKSound::Suspend(-1, 0);
        ASSERT_NE(g_RKDirectSound, nullptr);
    }
}

} // namespace
