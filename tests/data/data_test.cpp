// The program folder the build makes: every file and text id the program
// opens or looks up is there, read back the way start-up reads it.
#include "game/core/balltexture.h"
#include "platform/inifile.h"
#include "platform/path.h"
#include "platform/sound.h"
#include "platform/time.h"
#include "rigkit/byteorder.h"
#include "rigkit/file.h"
#include "rigkit/memory.h"
#include "rigkit/sound.h"
#include "rigkit/sounddirect.h"
#include "rigkit/text.h"
#include "rigkit/volume.h"
#include "tools/lib/kla_writer.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string GameDir()
{
    return plat::ToDosPath(CLACKTON_GAME_DIR);
}

// Files of the program folder that the program opens by name.
const char* const kExpectedFiles[] = {
    "volumes/language.rkv",
    "volumes/common.rkv",
    "volumes/games/stripesolid.rkv",
    "volumes/sounds.rkv",
    "volumes/music.rkv",
    "Data/stripesolid/config.ini",
    "Data/stripesolid/geometry.ini",
    "Data/stripesolid/logic.rkt",
    "Data/stripesolid/tips.rkt",
    "gamelogic/Marlow.cfg",
    "gamelogic/Tilly.cfg",
    "gamelogic/Baxter.cfg",
};

// Text ids the program looks up, with the number of %s it formats them with
// (-1: shown as they are).
struct ExpectedText {
    std::uint32_t id;
    int strings;
};
const ExpectedText kExpectedTexts[] = {
    {10000, -1},
    {10004, -1},
    {10005, -1},
    {10006, -1},
    {10007, 0},
    {10008, 0},
    {10018, 0},
    {10019, -1},
    {10026, 2},
    {6001, -1},
    {6002, -1},
    {6003, -1},
    {6004, -1},
    {6005, -1},
    {6006, 0},
    {6007, 0},
    {6008, 0},
    {6009, 0},
    {6010, 0},
    {6011, -1},
    {6012, -1},
    {6013, -1},
    {6014, -1},
    {6029, -1},
    {6030, 0},
    {6031, -1},
    {6041, -1},
    {6043, 0},
    // The eight-ball game's rules texts.
    {7001, 0},
    {7002, 1},
    {7003, 1},
    {7004, 1},
    {7005, 1},
    {7008, 0},
    {7009, -1},
    {7010, -1},
    {7015, -1},
    {7016, -1},
    {7017, 0},
    {7018, 0},
    {7019, 0},
    {7020, 0},
    {7021, 0},
    {7022, 0},
    {7023, 0},
    {7024, 0},
    {7025, 0},
    {7026, 0},
    {7027, 0},
    {7028, 3},
    {7029, 3},
    {7030, 1},
    {7031, 0},
    {7032, -1},
    {7033, 1},
    {7034, 0},
    {7035, 0},
    {7036, 0},
    {7037, 1},
    {7052, 0},
    {7053, 0},
    {7057, 0},
    {7058, 0},
    // The end of the rack: its buttons, and the winner as the other machines
    // of a network game show it.
    {7011, -1},
    {7013, -1},
    {7038, 1},
    // The game's quick tips: the table is read from its first id on.
    {3000, -1},
};

// Sprites the match loads by name, with the frame counts it can show.
struct ExpectedSprite {
    const char* name;
    std::uint32_t minFrames;
    std::uint32_t maxFrames;
};
const ExpectedSprite kExpectedSprites[] = {
    {"scratchflash.kla", 1, 500}, {"foulflash.kla", 1, 500}, {"gameoverflash.kla", 1, 500},
    {"nextplayerflash.kla", 1, 500}, {"shootagainflash.kla", 1, 500}, {"choosepocketflash.kla", 1, 500},
    {"tiegameflash.kla", 1, 500}, {"fouledoutflash.kla", 1, 500}, {"balloffflash.kla", 1, 500},
    {"explosion.kla", 2, 1000}, // frame 0 and at least one more before the end
    {"cursor.kla", 18, 18}, // steady 0, 5, 6, 11 and the transitions between
    {"font001.kla", 256, 256}, // a glyph per character code
    {"font002.kla", 256, 256}, {"generic.kla", 4, 4}, // the panels draw frame 3
    {"generictip.kla", 4, 4}, {"results.kla", 4, 4}, {"genbutton1.kla", 3, 3}, // normal, hover, pressed
    {"small_deck.kla", 1, 53}, // frame 0 no card
};

int CountStrings(const char* text)
{
    int n = 0;
    for (const char* p = std::strchr(text, '%'); p; p = std::strchr(p + 2, '%')) {
        if (p[1] == 's')
            ++n;
        if (!p[1])
            break;
    }
    return n;
}

// Sound ids the program plays: every effect is preloaded, the music is
// streamed, the voices are spoken at build time.
std::vector<int> ExpectedEffects()
{
    std::vector<int> ids;
    for (int id = 3001; id <= 3047; ++id)
        ids.push_back(id);
    for (int id : {3050, 3051, 3052, 3055, 3066, 3251})
        ids.push_back(id);
    return ids;
}
const int kExpectedMusic[] = {4001, 4008, 4009, 4010, 4011};
const int kExpectedVoices[] = {5001, 5002, 5003, 5004, 5005, 5006, 5010, 5011, 5012, 5013, 5014, 5033, 5034,
    5035, 5036, 5037, 5038, 5041};

class ProgramFolder : public ::testing::Test {
protected:
    // The mounts of start-up: loose-file folders over their volumes.
    void SetUp() override
    {
        const std::string dir = GameDir();
        ASSERT_EQ(RKMountVolume((dir + "\\Data\\language").c_str(), 21), 0);
        ASSERT_EQ(RKMountVolume((dir + "\\volumes\\language.rkv").c_str(), 11), 0);
        ASSERT_EQ(RKMountVolume((dir + "\\Data\\Common").c_str(), 15), 0);
        ASSERT_EQ(RKMountVolume((dir + "\\volumes\\common.rkv").c_str(), 8), 0);
        m_language = RKText::Load(10000, "language.rkt", 0);
        m_misc = RKText::Load(6000, "misctext.rkt", 0);
        // A match mounts the game's data folder for its rules texts.
        ASSERT_EQ(RKMountVolume((dir + "\\Data\\stripesolid").c_str(), 17), 0);
        m_logic = RKText::Load(7000, "logic.rkt", 0);
        m_tips = RKText::Load(3000, "tips.rkt", 0);
    }
    void TearDown() override
    {
        if (m_tips)
            m_tips->Delete();
        if (m_logic)
            m_logic->Delete();
        if (m_misc)
            m_misc->Delete();
        if (m_language)
            m_language->Delete();
        for (std::uint32_t group : {21u, 17u, 15u, 11u, 8u})
            RKUnmountVolumes(group);
    }

    RKText* m_language = nullptr;
    RKText* m_misc = nullptr;
    RKText* m_logic = nullptr;
    RKText* m_tips = nullptr;
};

TEST_F(ProgramFolder, HoldsEveryFileTheProgramOpens)
{
    for (const char* file : kExpectedFiles)
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(CLACKTON_GAME_DIR) / file))
            << file;
}

TEST_F(ProgramFolder, TextTablesLoadThroughTheMountedVolumes)
{
    ASSERT_NE(m_language, nullptr);
    ASSERT_NE(m_misc, nullptr);
    ASSERT_NE(RKText::GetString(10000), nullptr);
    EXPECT_STREQ(RKText::GetString(10000), "Clackton");
    ASSERT_NE(RKText::GetString(6010), nullptr);
    EXPECT_NE(std::string(RKText::GetString(6010)).find('\n'), std::string::npos); // an escaped newline
}

TEST_F(ProgramFolder, EveryExpectedTextIsThereWithItsArguments)
{
    for (const ExpectedText& t : kExpectedTexts) {
        const char* text = RKText::GetString(t.id);
        ASSERT_NE(text, nullptr) << t.id;
        EXPECT_GT(std::strlen(text), 0u) << t.id;
        if (t.strings >= 0) {
            EXPECT_EQ(CountStrings(text), t.strings) << t.id;
        }
    }
}

TEST_F(ProgramFolder, EverySpriteIsThereAndReadsAsASpriteFile)
{
    for (const ExpectedSprite& e : kExpectedSprites) {
        RKFile file;
        ASSERT_TRUE(file.Open(e.name, "rb")) << e.name;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Size()));
        ASSERT_EQ(file.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size())), bytes.size()) << e.name;
        std::string error;
        EXPECT_TRUE(writers::ValidateKla(bytes, &error)) << e.name << ": " << error;
        const std::uint32_t frames = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24;
        EXPECT_GE(frames, e.minFrames) << e.name;
        EXPECT_LE(frames, e.maxFrames) << e.name;
    }
}

TEST_F(ProgramFolder, TheGamesPicturesReadAtTheSizesTheirReadersAddress)
{
    ASSERT_EQ(RKMountVolume((GameDir() + "\\volumes\\games\\stripesolid.rkv").c_str(), 10), 0);
    auto load = [](const std::string& name) {
        BallTexture t;
        RKFile file;
        if (!file.Open(name.c_str(), "rb"))
            return t;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Size()));
        if (file.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size())) == bytes.size())
            DecodeBmpTexture(std::move(bytes), t);
        return t;
    };
    for (const char* table : {"tabletop.bmp", "rails.bmp"})
        EXPECT_NE(TexturePixels(load(table), 1024, 1024, 24), nullptr) << table;
    // The cue picture of the game's cue number (the preference CueStick's
    // default), which the cue drawers address as 32 x 512.
    const std::string config = GameDir() + "\\Data\\stripesolid\\config.ini";
    const int cueNumber = plat::GetPrivateProfileInt("config", "CueStick", -1, config.c_str());
    ASSERT_GE(cueNumber, 0);
    const std::string cueName = "cue" + std::to_string(cueNumber) + ".bmp";
    const BallTexture cue = load(cueName);
    const std::uint8_t* cueTexels = TexturePixels(cue, 32, 512, 24);
    ASSERT_NE(cueTexels, nullptr) << cueName;
    // The centre column is never black: the textured drawer leaves no
    // texel out, and the lit one reads from there outward.
    for (int row = 0; row < 512; ++row) {
        const std::uint8_t* t = cueTexels + (row * 32 + 16) * 3;
        EXPECT_GT(t[0] + t[1] + t[2], 0) << "row " << row;
    }

    // The texture cache's list: every name a 64 x 64 picture of the volume,
    // and every numbered ball pointing at its own number, the cue ball at none.
    const int count = plat::GetPrivateProfileInt("TextureCache", "Count", 0, config.c_str());
    ASSERT_EQ(count, 15);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[64] = {};
        plat::GetPrivateProfileString(
            "TextureCache", ("cache" + std::to_string(i)).c_str(), "", name, sizeof name, config.c_str());
        names.push_back(name);
        const BallTexture t = load(name);
        const std::uint8_t* texels = TexturePixels(t, 64, 64, 24);
        ASSERT_NE(texels, nullptr) << name;
        EXPECT_EQ(texels[0], 240) << name << ": the corner is the ball's white";
        EXPECT_EQ(texels[2], 244) << name;
    }
    EXPECT_EQ(plat::GetPrivateProfileInt("TextureCache", "index0", 0, config.c_str()), -1);
    for (int ball = 1; ball < 16; ++ball) {
        const int index = plat::GetPrivateProfileInt(
            "TextureCache", ("index" + std::to_string(ball)).c_str(), -1, config.c_str());
        ASSERT_GE(index, 0) << ball;
        ASSERT_LT(index, count) << ball;
        EXPECT_EQ(names[static_cast<std::size_t>(index)], std::to_string(ball) + ".bmp");
    }
    RKUnmountVolumes(10);
}

} // namespace

namespace {

// The sound manager's mounts, over the pulled mixer.
class ProgramSounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string dir = GameDir();
        ASSERT_EQ(RKMountVolume((dir + "\\volumes\\sounds.rkv").c_str(), 5), 0);
        ASSERT_EQ(RKMountVolume((dir + "\\volumes\\music.rkv").c_str(), 7), 0);
        plat::SetPulledSoundForTest(true);
        plat::SetTimersManualForTest(true);
    }
    void TearDown() override
    {
        RKSound::DestroyAllDevices();
        plat::SetTimersManualForTest(false);
        plat::SetPulledSoundForTest(false);
        RKUnmountVolumes(5);
        RKUnmountVolumes(7);
    }
    static std::string Name(int id) { return "sx_" + std::to_string(id) + ".wav"; }
};

TEST_F(ProgramSounds, EverySoundIdReadsAsAWave)
{
    std::vector<int> ids = ExpectedEffects();
    ids.insert(ids.end(), std::begin(kExpectedVoices), std::end(kExpectedVoices));
    for (int id : ids) {
        std::uint8_t* wave = RKSound::ReadWave(Name(id).c_str(), false);
        ASSERT_NE(wave, nullptr) << id;
        EXPECT_EQ(std::memcmp(wave, "RIFF", 4), 0) << id;
        EXPECT_GT(RKLoadU32(wave + 40), 200u) << id;
        RKFree(wave);
    }
    for (int id : kExpectedMusic) {
        std::uint8_t* header = RKSound::ReadWave(Name(id).c_str(), true);
        ASSERT_NE(header, nullptr) << id;
        EXPECT_EQ(std::memcmp(header, "RKW1", 4), 0) << id;
        // Longer than a stream's first refill, so a loop is always whole.
        EXPECT_GT(RKLoadU32(header + 40), 5u * 44100u) << id;
        RKFree(header);
    }
}

// The default theme from the program folder: two seconds of it are heard,
// and its end runs into its start with no gap.
TEST_F(ProgramSounds, Theme_PlaysAndLoopsWithoutAGap)
{
    ASSERT_TRUE(RKSoundDeviceDirect::CreateStream(4000, 999, nullptr));
    std::uint8_t* whole = RKSound::ReadWave(Name(4001).c_str(), false);
    ASSERT_NE(whole, nullptr);
    std::uint32_t samples = RKLoadU32(whole + 40) / 2;
    std::vector<std::int16_t> tune(samples);
    for (std::uint32_t i = 0; i < samples; ++i)
        tune[i] = static_cast<std::int16_t>(RKLoadU16(whole + 44 + i * 2));
    RKFree(whole);
    ASSERT_NE(RKSound::Play(4001, 0, 2, 0, -1, 0), 0u);
    // 22050 Hz mono: two output frames to a sample.
    const std::uint32_t total = samples * 2 + 2 * 44100;
    std::vector<std::int16_t> heard;
    std::vector<std::int16_t> part(2205 * 2);
    while (heard.size() < total) {
        plat::PullSoundForTest(part.data(), 2205);
        for (std::size_t i = 0; i < part.size(); i += 2)
            heard.push_back(part[i]);
        plat::RunTimersForTest();
    }
    int silentRun = 0;
    int longestSilence = 0;
    for (std::uint32_t i = 0; i < 2 * 44100; ++i) {
        silentRun = heard[i] == 0 ? silentRun + 1 : 0;
        longestSilence = std::max(longestSilence, silentRun);
    }
    EXPECT_LT(longestSilence, 441) << "no tenth of a second of silence in the first two";
    for (std::uint32_t i = 0; i < total; ++i)
        ASSERT_EQ(heard[i], tune[(i / 2) % samples]) << "at output frame " << i;
}

} // namespace
