#pragma once
// The match record: at once the state of the match and the whole interface
// between the program and a rules plug-in. The program owns the one instance
// (g_Match) and fills the host-service slots; a plug-in's ConfigureLogic
// fills the rule slots. A plug-in builds against this header alone and calls
// nothing of the program but through the slots, so everything here is plain
// declarations (BallState comes with balls.h, which is declarations only).

#include "game/core/balls.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Slots that carry addresses take and answer intptr_t, so the plug-in and the
// program must agree that an address fits one.
static_assert(sizeof(std::intptr_t) == sizeof(void*), "addresses travel as intptr_t");
static_assert(sizeof(std::int32_t) == 4 && sizeof(float) == 4, "record fields are 32-bit");

inline constexpr int kMatchPlayers = 4;
inline constexpr int kEightBall = 8;
inline constexpr int kShotBitCount = 8;

// The bits of the shot's flag word.
enum MatchFlag : std::uint32_t {
    kFlagScratch = 0x0001, // the cue ball was pocketed or left the table
    kFlagKeepTurn = 0x0002, // the shooter shoots again
    kFlagFirstContact = 0x0004, // the shot's first ball contact happened
    kFlagCushionOrPocket = 0x0008, // a ball reached a cushion or a pocket after it
    kFlagBreakCushionFirst = 0x0010, // the break's cue ball touched a cushion first
    kFlagHeadStringCheck = 0x0020, // the first contact must lie beyond the head string
    kFlagWrongContact = 0x0040, // wrong first contact
    kFlagFoul = 0x0080,
    kFlagEightFirstOnOpen = 0x0100, // the eight-ball was hit first on an open table
    kFlagMessageShown = 0x0200, // later rules messages of the shot are dropped
    kFlagBallOffVoice = 0x0800, // the ball-off-the-table voice was played
    kFlagShotUnderWay = 0x2000,
};

// The query codes of m_queryRules. A plug-in answers 0 to a code it does not
// know, and every caller takes 0 as "nothing".
enum QueryCode : std::int32_t {
    kQueryVersion = '-', // -> the rules version text (address)
    kQueryFrame = '.', // once per logic frame
    kQueryBallsDrawn = '/',
    kQueryGlowChanged = '0', // a: the new Glow value
    kQueryLooksChanged = '1', // custom ball looks toggled
    kQueryRulesAction = '2',
    kQueryStillMoving = '3', // -> non-zero: the shot still counts as moving
    kQueryResign = '4',
    kQueryBallOffTable = '5', // a: ball number
    kQueryFlashName = '6', // a: flash id -> animation name (address) or 0
    kQueryFlashVoice = '7', // a: flash id -> voice id or 0
    kQueryStateSize = '8', // -> bytes of plug-in state for a snapshot
    kQueryStateAddress = '9', // -> address of that state
    kQueryRestoreState = ':', // a: address of the saved copy, b: its size
    kQueryIcon = ';', // a: player, b: icon slot -> frame, negative none
    kQueryIconValue = '<',
    kQueryStandPat = '=',
    kQueryMayStandPat = '>',
    kQueryShellValue = '?',
    kQueryRating = '@',
    kQueryLegalTargets = 'B', // -> address of a 0-ended list of balls, or 0
    kQueryChosenShot = 'C', // a: target ball, b: pocket
    kQueryIsLegalTarget = 'D', // a: ball -> non-zero when legal
    kQueryIsLegalCandidate = 'E', // a: ball -> non-zero when legal
};

// The codes of m_command (1..43; any other answers 0).
enum HostCommandCode : std::int32_t {
    kCmdRackWon = 1, // a: winner, b: outcome
    kCmdRackOver = 2, // a: the player concerned, b: outcome
    kCmdAskShooterGroup = 3, // question to the current player: 1 for the first button
    kCmdAskNextRerack = 4, // question to the next player
    kCmdAskShooterRerack = 5, // question to the current player
    kCmdMessage = 6, // a: text id (1 the scratch message), b < 0 also the foul flash
    kCmdPlaySound = 7,
    kCmdStopSound = 8,
    kCmdFlames = 9,
    kCmdTime = 10, // a = -1: game time in ms, else the logic frame being run
    kCmdColour = 11, // a: colour index -> address of three int32
    kCmdAimAtBall = 12,
    kCmdNewRack = 13,
    kCmdNothing14 = 14,
    kCmdAskAboutPlayer = 15,
    kCmdEightBallTarget = 16, // a: the ball to pocket in a called pocket
    kCmdCallPocket = 17,
    kCmdBallCount = 18,
    kCmdGlowBall = 19,
    kCmdCustomBalls = 20, // -> the CustomBalls preference
    kCmdClearTextures = 21,
    kCmdDefaultLooks = 22,
    kCmdAddTexture = 23, // a: name (address) -> texture index
    kCmdCoins = 24,
    kCmdStartCoins = 25,
    kCmdNothing26 = 26,
    kCmdAskCurrentAbout = 27,
    kCmdTellCurrent = 28,
    kCmdAskRedraw = 29,
    kCmdSparkles = 30,
    kCmdExplosion = 31,
    kCmdPanelSprite = 32, // a: sprite name (address)
    kCmdFinishTurn = 33,
    kCmdAskNextBallOff = 34, // question to the next player
    kCmdNearestBall = 35,
    kCmdRespot = 36,
    kCmdResetBall = 37,
    kCmdDistanceSq = 38, // a, b: addresses of three floats
    kCmdRackPlace = 39, // a: place -> address of three floats
    kCmdNothing40 = 40,
    kCmdWaitForPeer = 41,
    kCmdIsComputerPlayer = 42,
    kCmdPauseMusic = 43,
};
inline constexpr std::int32_t kHostCommandCount = 43;

// Rule slots (filled by the plug-in).
using QueryRulesFn = std::intptr_t (*)(std::int32_t code, std::intptr_t a, std::intptr_t b);
using RackBallsFn = void (*)();
using NextPlayerFn = std::int32_t (*)();
// 0: no response to the contact; 2: only a pushed back; 3: only b pushed on;
// anything else: the normal exchange.
using BallContactFn = std::int32_t (*)(BallState* a, BallState* b);
using BallEventFn = void (*)(BallState* ball);
using ShotEventFn = void (*)();

// Host-service slots (filled by the program).
using SetTargetBallFn = void (*)(std::int32_t ball, std::int32_t notify);
using NextPlayerIndexFn = std::int32_t (*)();
// Bounded: never writes more than size bytes, always terminates (size > 0);
// answers the characters written.
using FormatTextFn = std::int32_t (*)(char* buffer, std::size_t size, const char* format, ...);
using IsBallInHandFn = std::int32_t (*)();
using SwapRackPlacesFn = void (*)(std::int32_t a, std::int32_t b);
// Null for a ball number outside 0..15.
using GetBallFn = BallState* (*)(std::int32_t ball);
using RandomFn = std::uint32_t (*)();
using CommandFn = std::intptr_t (*)(std::int32_t code, std::intptr_t a, std::intptr_t b);
using IsBehindHeadStringFn = std::int32_t (*)(float x, float y, float z);
using ShowFlashFn = void (*)(std::int32_t id);
using SelectPocketFn = std::int32_t (*)(std::int32_t pocket);
using StartArrowEffectFn = void (*)(std::int32_t player, std::int32_t value, float x, float y, float z);
using ClearArrowEffectsFn = void (*)();
using SetGameSoundRangeFn = void (*)(std::int32_t first, std::int32_t end);
using SetFlagsFn = void (*)(std::uint32_t bits);
using TestFlagsFn = std::uint32_t (*)(std::uint32_t bits);
using ClearFlagsFn = std::uint32_t (*)(std::uint32_t bits);
using AddScoreFn = std::int32_t (*)(std::int32_t player, std::int32_t points);

struct PoolMatch {
    std::int32_t m_hintText; // text id replacing the ball-in-hand hint, 0 none
    std::int32_t m_state; // 0 play, 1..14 the match state machine's
    std::uint32_t m_messageExpiry; // game time at which the rules message goes
    std::int32_t m_ballInHand; // 0 none, 1 behind the head string, 2 anywhere
    std::uint32_t m_flashStart;
    std::int32_t m_outcomePlayer;
    std::int32_t m_outcome; // negative: the outcome player won; else a tie
    std::int32_t m_flashPhase; // 0 growing, 1 holding, 2 shrinking, 3 ended
    std::int32_t m_calledPocket; // 1..pocket count, 0 none
    std::int32_t m_targetBall;
    std::int32_t m_pocketSteps;
    std::int32_t m_rackOver; // nothing is judged or moves while set
    std::uint32_t m_flags; // MatchFlag
    std::int32_t m_currentPlayer;
    std::uint32_t m_pocketedMask; // bit n: ball n dropped in this shot
    std::int32_t m_playerCount; // 1..4
    std::int32_t m_shotCounter; // shots in this rack; 1 while the break is judged
    std::int32_t m_scores[kMatchPlayers];
    std::int32_t m_countersA[kMatchPlayers];
    std::int32_t m_scoreDisplay; // bit 0 scores shown, bit 1 as icons
    std::int32_t m_replayRunning;
    std::int32_t m_countersB[kMatchPlayers];
    std::int32_t m_groups[kMatchPlayers]; // 0 open table, 1 solids, 2 stripes
    std::int32_t m_shots[kMatchPlayers];
    std::uint32_t m_respotMask; // bit n: ball n goes back on the table
    std::int32_t m_breakingPlayer;
    std::uint8_t m_shotBits;

    QueryRulesFn m_queryRules;
    RackBallsFn m_rackBalls;
    NextPlayerFn m_nextPlayer;
    BallContactFn m_onBallContact;
    BallEventFn m_onBallPocketed;
    ShotEventFn m_onShotStart;
    ShotEventFn m_onShotEnd;
    BallEventFn m_onCushionHit;

    SetTargetBallFn m_setTargetBall;
    NextPlayerIndexFn m_nextPlayerIndex;
    FormatTextFn m_sprintf;
    IsBallInHandFn m_isBallInHand;
    SwapRackPlacesFn m_swapRackPlaces;
    GetBallFn m_getBall;
    RandomFn m_random;
    CommandFn m_command;
    IsBehindHeadStringFn m_isBehindHeadString;
    ShowFlashFn m_showFlash;
    SelectPocketFn m_selectPocket;
    StartArrowEffectFn m_startArrowEffect;
    ClearArrowEffectsFn m_clearArrowEffects;
    SetGameSoundRangeFn m_setGameSoundRange;
    SetFlagsFn m_setFlags;
    TestFlagsFn m_testFlags;
    ClearFlagsFn m_clearFlags;
    AddScoreFn m_addScore;

    // Program side only (a plug-in never calls these). Setup prepares the
    // record for a match and binds the current game's plug-in; Teardown
    // frees it again.
    void Setup();
    void Teardown();
    // Bits 0..7 of the shot bits; any other n is false / ignored.
    bool TestShotBit(int n) const;
    void SetShotBit(int n);
};

static_assert(std::is_standard_layout_v<PoolMatch> && std::is_trivially_copyable_v<PoolMatch>,
    "both sides read the record by its declaration");

// The program's one record (program side; a plug-in works on the address
// ConfigureLogic was given).
extern PoolMatch g_Match;

// Program side: ends whatever match the record holds (Teardown) and puts
// g_Match back as the program starts it, every field 0 and the host
// services filled.
void ResetMatch();

// The export every rules plug-in has, with C linkage: stores the record's
// address, fills the rule slots and declares the plug-in's sound range.
using ConfigureLogicFn = void (*)(PoolMatch* match);
inline constexpr const char* kConfigureLogicName = "ConfigureLogic";
