// The program folder the build makes: every file and text id the program
// opens or looks up is there, read back the way start-up reads it.
#include "game/core/balltexture.h"
#include "game/core/catalogue.h"
#include "game/core/prefs.h"
#include "game/core/textids.h"
#include "platform/inifile.h"
#include "platform/path.h"
#include "platform/sound.h"
#include "platform/time.h"
#include "rigkit/anim.h"
#include "rigkit/bitmap.h"
#include "rigkit/buffer.h"
#include "rigkit/byteorder.h"
#include "rigkit/file.h"
#include "rigkit/font.h"
#include "rigkit/memory.h"
#include "rigkit/sound.h"
#include "rigkit/sounddirect.h"
#include "rigkit/text.h"
#include "rigkit/volume.h"
#include "rigkit/window.h"
#include "tests/rigkit/buffer_image.h"
#include "tests/support/temp_dir.h"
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
    "volumes/language.rkv", "volumes/common.rkv", "volumes/games/stripesolid.rkv", "volumes/sounds.rkv",
    "volumes/music.rkv", "Data/stripesolid/config.ini", "Data/stripesolid/geometry.ini",
    "Data/stripesolid/logic.rkt", "Data/stripesolid/tips.rkt", "gamelogic/Marlow.cfg", "gamelogic/Tilly.cfg",
    "gamelogic/Baxter.cfg", "Data/stripesolid/Stripesolid.rka", "Data/stripesolid/Stripesolid.rkb",
    "Clackton.txt", // the help document, named by text 6000
};

// The menu screens' fonts, with the tallest line their layouts give them.
struct ExpectedFont {
    const char* name;
    int minLine;
    int maxLine;
};
const ExpectedFont kExpectedFonts[] = {
    {"brisk.rkf", 16, 26},
    {"briskbold32_39.rkf", 28, 40}, // the name and log-in fields are 40 high
    {"brisktini.rkf", 10, 16},
    {"brisksmall.rkf", 12, 19},
    {"switz12_14.rkf", 12, 19},
    {"arial14_16.rkf", 14, 20},
};

// The games' pictures: the large one on the game-selection screen, the small
// one in the lobby's game rows.
const char* const kExpectedPictures[] = {"generic.rka", "Stripesolid.rka"};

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
    {10009, -1},
    {10010, -1},
    {10011, -1},
    {10012, -1},
    {10013, -1},
    {10014, -1},
    {10015, -1},
    {10016, -1},
    {10017, -1},
    {10018, 0},
    {kTextErrorCaption, -1},
    {10026, 2},
    {6000, -1},
    {6001, -1},
    {6002, -1},
    {6003, -1},
    {6004, -1},
    {kTextReady, -1},
    {kTextOutOfMemory, 0},
    {6007, 0},
    {6008, 0},
    {6009, 0},
    {kTextFileMissing, 0},
    {6011, -1},
    {6018, -1},
    {6019, -1},
    {6020, -1},
    {6021, -1},
    {kTextQuitQuestion, -1},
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
    {kTipsTextBase, -1},
    // The game screen: the leave, resign and pass questions, the tip
    // panel's buttons and the first of the common tips.
    {kTextQuitQuestion, -1},
    {6016, 1},
    {6022, 0},
    {10002, -1},
    {10003, -1},
    {1000, -1},
    // The game screen's tooltips, one a hover bit, shown as they stand.
    {5000, 0},
    {5001, 0},
    {5002, 0},
    {5003, 0},
    {5004, 0},
    {5005, 0},
    {5006, 0},
    {5007, 0},
    {5008, 0},
    {5009, 0},
    {5010, 0},
    {5011, 0},
    {5012, 0},
    {5013, 0},
    {5014, 0},
    {5015, 0},
    {5016, 0},
    {5017, 0},
    {5018, 0},
    {5019, 0},
    {5020, 0},
    {5021, 0},
    {5022, 0},
    {5023, 0},
    {5024, 0},
    {5025, 0},
    {5026, 0},
    {5027, 0},
    {5028, 0},
};

// Sprites the match loads by name, with the frame counts it can show.
struct ExpectedSprite {
    const char* name;
    std::uint32_t minFrames;
    std::uint32_t maxFrames;
};
const ExpectedSprite kExpectedSprites[] = {
    {"scratchflash.kla", 1, 500},
    {"foulflash.kla", 1, 500},
    {"gameoverflash.kla", 1, 500},
    {"nextplayerflash.kla", 1, 500},
    {"shootagainflash.kla", 1, 500},
    {"choosepocketflash.kla", 1, 500},
    {"tiegameflash.kla", 1, 500},
    {"fouledoutflash.kla", 1, 500},
    {"balloffflash.kla", 1, 500},
    {"explosion.kla", 2, 1000}, // frame 0 and at least one more before the end
    {"cursor.kla", 18, 18}, // steady 0, 5, 6, 11 and the transitions between
    {"font001.kla", 256, 256}, // a glyph per character code
    {"font002.kla", 256, 256},
    // The in-game panels (frame 3) and their button plate.
    {"generic.kla", 4, 4},
    {"generictip.kla", 4, 4},
    {"results.kla", 4, 4},
    {"genbutton1.kla", 3, 3}, // normal, under the mouse, pressed
    {"small_deck.kla", 1, 53}, // frame 0: no card
    // The popup pages and their controls.
    {"prefs.kla", 1, 1},
    {"popup_button.kla", 4, 4}, // normal, hover, pressed, disabled
    {"pref_states.kla", 16, 16}, // the settings' states, three frames each
    {"popup_help.kla", 15, 15}, // 0, then lit and pressed per item
    {"hotkeys.kla", 1, 1},
    {"hotkeys_done.kla", 2, 2},
    {"deck.kla", 53, 53}, // frame 0 no card, then the cards
    // The game screen's hot controls and buttons: the frames their
    // handlers show.
    {"qball.kla", 2, 64}, // closed 0, opening to the last
    {"ballcross.kla", 2, 2}, // large, small
    {"stick0.kla", 2, 64}, // the eight-ball game's cue
    {"StickTick.kla", 1, 1},
    {"StckBall.kla", 1, 1},
    {"camera.kla", 9, 9},
    {"cues.kla", 13, 13},
    {"help.kla", 42, 42},
    {"mainbutton.kla", 3, 3}, // normal, under the mouse, pressed
    {"chatbutton.kla", 3, 3},
    {"rankings.kla", 3, 3},
    {"standpat.kla", 3, 3},
    // The score panel's digits and the eight-ball game's group pictures.
    {"score.kla", 10, 10},
    {"balltype.kla", 2, 2}, // solids, stripes
    {"arrows.kla", 4, 4}, // a picture per player
    {"flare.kla", 2, 100}, // a loop at 20 frames a second
    {"flame.kla", 112, 112}, // 14 size steps of 8 variants
    {"coin_m.kla", 90, 90}, // 9 sizes of 10 spin frames
    {"coin_y.kla", 90, 90},
    {"coin_o.kla", 90, 90},
    {"coin_g.kla", 90, 90},
    {"ct_highs.kla", 1, 1},
    {"ct_mids.kla", 1, 1},
    {"ct_lows.kla", 1, 1},
    {"ct_sink.kla", 1, 1},
    {"ct_red.kla", 1, 1},
    {"ct_green.kla", 1, 1},
    {"ct_blue.kla", 1, 1},
    {"score_icons.kla", 1, 64}, // a frame per icon kind the rules name
    {"standpaticon.kla", 1, 1},
    {"sig.kla", 1, 100}, // full-screen frames, 50 ms each
    {"spinner_up.kla", 4, 4}, // normal, hover, pressed, disabled
    {"spinner_dn.kla", 4, 4},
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
        m_common = RKText::Load(1000, "common.rkt", 0);
        m_tooltips = RKText::Load(5000, "tooltip.rkt", 0);
        // A match mounts the game's data folder for its rules texts.
        ASSERT_EQ(RKMountVolume((dir + "\\Data\\stripesolid").c_str(), 17), 0);
        m_logic = RKText::Load(kRulesTextBase, "logic.rkt", 0);
        m_tips = RKText::Load(kTipsTextBase, "tips.rkt", 0);
    }
    void TearDown() override
    {
        if (m_tips)
            m_tips->Delete();
        if (m_logic)
            m_logic->Delete();
        if (m_misc)
            m_misc->Delete();
        if (m_common)
            m_common->Delete();
        if (m_tooltips)
            m_tooltips->Delete();
        if (m_language)
            m_language->Delete();
        for (std::uint32_t group : {21u, 17u, 15u, 11u, 8u})
            RKUnmountVolumes(group);
    }

    RKText* m_language = nullptr;
    RKText* m_misc = nullptr;
    RKText* m_common = nullptr;
    RKText* m_tooltips = nullptr;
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
    ASSERT_NE(RKText::GetString(kTextFileMissing), nullptr);
    EXPECT_NE(
        std::string(RKText::GetString(kTextFileMissing)).find('\n'), std::string::npos); // an escaped newline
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

// The quick tips count through a table by its size: every id up to it must
// be a tip.
TEST_F(ProgramFolder, TipTablesHoldOnlyTipsWithoutGaps)
{
    for (std::uint32_t base : {1000u, kTipsTextBase}) {
        const std::uint32_t count = RKText::Count(base);
        ASSERT_GT(count, 0u) << base;
        for (std::uint32_t id = base; id < base + count; ++id) {
            const char* tip = RKText::GetString(id);
            ASSERT_NE(tip, nullptr) << id;
            EXPECT_GT(std::strlen(tip), 0u) << id;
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

// Eight-ball's id is 1, which gives it no particle effect and no score
// icons: the games with those (4 to 8, 12 to 16, 20) are others.
TEST_F(ProgramFolder, EightBallKeepsGameIdOne)
{
    const std::string config = GameDir() + "\\Data\\stripesolid\\config.ini";
    EXPECT_EQ(plat::GetPrivateProfileInt("config", "GameID", 0, config.c_str()), 1);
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

TEST_F(ProgramFolder, TheMenuFontsLoadAndFitTheirLayouts)
{
    for (const ExpectedFont& e : kExpectedFonts) {
        RKFont* font = RKFont::Load(e.name);
        ASSERT_NE(font, nullptr) << e.name;
        EXPECT_EQ(font->m_flags, kRKFontCoverage) << e.name;
        const int line = font->TextHeight("Ag", -1);
        EXPECT_GE(line, e.minLine) << e.name;
        EXPECT_LE(line, e.maxLine) << e.name;
        for (int c = 0x21; c < 0x7F; ++c)
            EXPECT_GT(font->m_glyphs[c].width, 0) << e.name << " " << static_cast<char>(c);
        EXPECT_TRUE(font->Delete());
    }
    // The loading screen centres the game's name in it on the 800-wide screen.
    RKFont* brisk = RKFont::Load("brisk.rkf");
    ASSERT_NE(brisk, nullptr);
    const int sentence = brisk->TextWidth("The quick brown fox jumps over the lazy dog.", -1, true);
    EXPECT_GT(sentence, 250);
    EXPECT_LT(sentence, 500);
    EXPECT_LT(brisk->TextWidth("Eight-Ball", -1, true), brisk->TextWidth("Eight-Ball Pool", -1, true));
    EXPECT_TRUE(brisk->Delete());
}

TEST_F(ProgramFolder, ASentenceInBriskInksWhereItsGlyphsAre)
{
    RKFont* brisk = RKFont::Load("brisk.rkf");
    ASSERT_NE(brisk, nullptr);
    const std::uint32_t background = 0x0008;
    RKBuffer buffer(560, 50, 16, true);
    buffer.Clear(0x10000 | background);
    buffer.SetColor(0x17FFF);
    buffer.SetFont(brisk);
    const char sentence[] = "The quick brown fox jumps over the lazy dog.";
    const int penX = 12;
    const int penY = 10;
    buffer.DrawString(sentence, penX, penY);
    testsupport::DumpBuffer(buffer, "brisk_sentence.png");

    // Every glyph with coverage inks its own box, and nothing is inked
    // outside the boxes.
    std::vector<bool> inBox(static_cast<std::size_t>(buffer.m_width * buffer.m_height));
    int pen = penX;
    int inked = 0;
    for (const char* c = sentence; *c; ++c) {
        const RKGlyph& g = brisk->m_glyphs[static_cast<unsigned char>(*c)];
        const int left = pen + g.xOffset;
        const int top = penY + g.yOffset;
        bool ink = false;
        bool covered = false;
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                ASSERT_LT(left + x, buffer.m_width) << *c;
                ASSERT_LT(top + y, buffer.m_height) << *c;
                inBox[static_cast<std::size_t>((top + y) * buffer.m_width + left + x)] = true;
                covered = covered || brisk->m_data[g.offset + y * g.width + x] != 0;
                ink = ink || testsupport::PixelAt(buffer, left + x, top + y) != background;
            }
        EXPECT_EQ(ink, covered) << "'" << *c << "' at " << pen;
        inked += covered;
        pen += g.advance;
    }
    EXPECT_GT(inked, 30);
    for (int y = 0; y < buffer.m_height; ++y)
        for (int x = 0; x < buffer.m_width; ++x)
            if (!inBox[static_cast<std::size_t>(y * buffer.m_width + x)]) {
                ASSERT_EQ(testsupport::PixelAt(buffer, x, y), background) << x << "," << y;
            }
    buffer.SetFont(nullptr);
    EXPECT_TRUE(brisk->Delete());
}

// Whether a 16-bit bitmap holds pixels of more than one colour.
bool HasInk(const RKBitmap* b)
{
    if (!b || !b->pixels || b->bytesPerPixel != 2)
        return false;
    for (int y = 0; y < b->height; ++y)
        for (int x = 1; x < b->width; ++x)
            if (RKLoadU16(b->pixels + y * b->stride + 2 * x) != RKLoadU16(b->pixels))
                return true;
    return false;
}

TEST_F(ProgramFolder, TheGamesPicturesLoadWithTheirBitmaps)
{
    for (const char* name : kExpectedPictures) {
        SCOPED_TRACE(name);
        RKAnim* anim = RKAnim::Load(name);
        ASSERT_NE(anim, nullptr);
        ASSERT_EQ(anim->FrameCount(), 2);
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(anim->GetFrameRect(0, &x, &y, &w, &h));
        EXPECT_GE(x, 0);
        EXPECT_LE(x + w, 800) << "on the screen";
        EXPECT_LE(y + h, 600);
        ASSERT_TRUE(anim->GetFrameRect(1, &x, &y, &w, &h));
        EXPECT_EQ(x, 0) << "drawn at the row's position";
        EXPECT_EQ(y, 0);
        ASSERT_EQ(anim->m_tableCount, 2);
        ASSERT_NE(anim->m_tables[1], nullptr);
        for (int frame = 0; frame < 2; ++frame) {
            const RKBitmap* b = anim->m_tables[1]->Get(frame);
            ASSERT_TRUE(HasInk(b)) << frame;
            ASSERT_TRUE(anim->GetFrameRect(frame, &x, &y, &w, &h));
            EXPECT_EQ(b->width, w) << "the frame's picture fills it";
            EXPECT_EQ(b->height, h);
        }
        EXPECT_TRUE(anim->Delete());
    }
}

// The catalogue of the program folder: the eight-ball game with its picture.
TEST_F(ProgramFolder, TheEightBallGameHoldsItsPicture)
{
    testsupport::ConfigDirFixture config;
    char savedDir[sizeof g_RKProgramDir];
    std::memcpy(savedDir, g_RKProgramDir, sizeof savedDir);
    std::snprintf(g_RKProgramDir, sizeof g_RKProgramDir, "%s", GameDir().c_str());
    g_Prefs.Load();
    LoadGameCatalogue();
    const std::int32_t id = FindGameByName("stripesolid");
    ASSERT_NE(id, 0);
    RKAnim* anim = GetGameAnim(id);
    ASSERT_NE(anim, nullptr);
    EXPECT_NE(anim, g_DefaultGameAnim);
    ASSERT_NE(g_DefaultGameAnim, nullptr) << "generic.rka from common.rkv";
    ASSERT_GE(anim->m_tableCount, 2);
    for (int frame = 0; frame < 2; ++frame)
        EXPECT_TRUE(HasInk(&anim->m_tables[1]->m_bitmaps[frame])) << "read at once, frame " << frame;
    // Both frames draw: frame 0 at its own place on the screen, frame 1 at
    // a row's position.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        const std::uint32_t background = 0x0421;
        RKBuffer screen(800, 600, 16, true);
        screen.Clear(0x10000 | background);
        RKBuffer* previous = RKBuffer::SetCurrent(&screen);
        const int at = frame == 0 ? 0 : 120;
        EXPECT_TRUE(anim->DrawFrame(frame, at, at, 0));
        RKBuffer::SetCurrent(previous);
        testsupport::DumpBuffer(screen, "eightball_frame" + std::to_string(frame) + ".png");
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(anim->GetFrameRect(frame, &x, &y, &w, &h));
        int ink = 0;
        int outside = 0;
        for (int py = 0; py < 600; ++py)
            for (int px = 0; px < 800; ++px) {
                const bool inFrame = px >= at + x && px < at + x + w && py >= at + y && py < at + y + h;
                const bool drawn = testsupport::PixelAt(screen, px, py) != background;
                ink += inFrame && drawn;
                outside += !inFrame && drawn;
            }
        EXPECT_GT(ink, w * h / 4) << "the picture's ink";
        EXPECT_EQ(outside, 0);
    }
    FreeGameCatalogue();
    for (RKResource* r = g_RKResources; r; r = r->m_next) {
        EXPECT_EQ(dynamic_cast<RKAnim*>(r), nullptr);
        EXPECT_EQ(dynamic_cast<RKBitmapTable*>(r), nullptr);
    }
    std::memcpy(g_RKProgramDir, savedDir, sizeof savedDir);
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
