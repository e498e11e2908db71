#pragma once
// The camera control (three view buttons, lower right), the cue-rotation
// control (four buttons that turn the aim, lower left, also worked with
// Ctrl and the arrows) and the help control (a menu of eight items on the
// left edge, opened by a click): their hit tests and steps for HotSprite.

#include <cstdint>

class HotSprite;

void CameraHitTest(HotSprite* control, std::uint32_t* hover);
bool CameraStep(HotSprite* control, int phase);
void CameraHide(HotSprite* control);
void CuesHitTest(HotSprite* control, std::uint32_t* hover);
bool CuesStep(HotSprite* control, int phase);
void HelpHitTest(HotSprite* control, std::uint32_t* hover);
bool HelpStep(HotSprite* control, int phase);

// The help menu's items.
enum HelpItem : int {
    kHelpPages = 0,
    kHelpPreferences = 1,
    kHelpPass = 2,
    kHelpRulesAction = 3,
    kHelpUndo = 4,
    kHelpRedo = 5,
    kHelpResign = 6,
    kHelpMovie = 7,
};
inline constexpr int kHelpItemCount = 8;
// Whether the item can be chosen now (the others are greyed).
bool HelpItemAvailable(int item);

// The handlers' own state back to how the program starts; every game
// screen starts with it.
void ResetSideControls();

// Whether the shot history has nothing to take back, or nothing taken back
// to play again.
bool UndoListEmpty();
bool RedoListEmpty();
// Plays the movie file at path into the screen. Stand-in until movies
// land: no movie plays.
void PlayMovie(const char* path);
