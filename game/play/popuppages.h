#pragma once
// The popup pages over the frozen table: preferences, help, hot keys,
// rankings and the card choice. RunPopup runs a chain of them: each page's
// update names the next page in g_PopupPage, 0 ends the chain. Meanwhile
// the clock, the physics, the replay and the network keep running, and
// Shift takes the page off the screen.

#include <cstdint>

class Sprite;
class PoolHotStateButton;
class PoolSpinnerButton;
class PoolHotButton;
class PoolHotZone;

// The page ids of g_PopupPage.
inline constexpr std::uint16_t kPreferencesPage = 1;
inline constexpr std::uint16_t kHelpPage = 2;
inline constexpr std::uint16_t kHotKeysPage = 3;
inline constexpr std::uint16_t kQuickTipsPage = 4; // the quick tips, then help
inline constexpr std::uint16_t kRankingsPage = 5;
inline constexpr std::uint16_t kCardPage = 6;

// Runs pages from page until the page id is 0.
void RunPopup(std::uint16_t page);
// The frame loop of the page just built (g_PageUpdate); frees it at the end.
void RunPopupPageLoop();
// Frees everything of the current page.
void FreePopupPage();

// The help item under (x, y) of a help page at left L, top T, right R; -1
// none. The last item wins the row it shares with the one before.
std::int32_t HelpItemAt(std::int32_t L, std::int32_t T, std::int32_t R, std::int32_t x, std::int32_t y);
// Letters, digits, '_', '-' and '.' only, and no "..": a file name that
// cannot leave the folder it is looked for in.
bool IsBareFileName(const char* name);

extern Sprite* g_PageSprite; // the page picture; its x, y the page's corner
extern bool (*g_PageUpdate)(); // true: the page is done
extern std::uint16_t* g_PageBackground; // the table buffer without the page
extern std::uint16_t* g_PageScreen; // the table buffer as the loop started
extern PoolHotStateButton** g_PageStateButtons; // preferences: 9
extern PoolSpinnerButton** g_PageSpinners; // preferences: effects, voice, music
extern PoolHotButton** g_PageButtons; // preferences: 3; hot keys: 2
extern std::uint16_t g_PageButtonCount;
extern PoolHotZone** g_PageZones; // tracked each frame; null without hot controls
extern std::uint16_t g_PageZoneCount;
extern Sprite* g_PrefStatesSprite;
extern std::uint8_t g_PageHidden;
extern std::int32_t g_HelpRect[4]; // left, top, right, bottom
extern std::int32_t g_HelpPageItem; // -1 none
extern std::uint8_t g_HelpArmed;
extern std::uint8_t g_HelpPressed;
extern std::uint8_t g_HelpClicked;
extern std::int32_t g_CardPicked; // -1 none
extern std::uint32_t g_CardPageTime; // logic-clock ms
