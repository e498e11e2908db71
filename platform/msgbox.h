#pragma once
// Modal message boxes with the classic type flags and answers. Texts are
// Windows-1252, like every game text. Tests script the answers.

#include "platform/types.h"

#include <string>
#include <vector>

namespace plat {

// Buttons (the low four bits of the type).
inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
inline constexpr UINT MB_YESNOCANCEL = 0x0003;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr UINT MB_RETRYCANCEL = 0x0005;
inline constexpr UINT MB_TYPEMASK = 0x000F;

// Icons.
inline constexpr UINT MB_ICONHAND = 0x0010;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x0040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_ICONMASK = 0x00F0;

// Which button Return chooses.
inline constexpr UINT MB_DEFBUTTON1 = 0x0000;
inline constexpr UINT MB_DEFBUTTON2 = 0x0100;
inline constexpr UINT MB_DEFBUTTON3 = 0x0200;
inline constexpr UINT MB_DEFMASK = 0x0F00;

// Answers besides IDOK (1) and IDCANCEL (2).
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows a modal box and answers the button chosen. An owner attaches the box
// to the program's window (see SetMessageBoxParent); null shows it on its
// own. A null caption reads "Error". Without a display the caption and text
// go to stderr and the answer is the default button.
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

// The host window boxes with an owner attach to (an SDL_Window*); set by the
// window layer, null when the window goes away.
void SetMessageBoxParent(void* hostWindow);

// The button a box of this type answers when Return is pressed.
int DefaultMessageBoxAnswer(UINT type);

// Test seam: while answers are queued, each box takes the next one and none
// is shown.
void PushScriptedMessageBoxAnswer(int answer);

struct MessageBoxRecord {
    std::string caption; // as given, Windows-1252
    std::string text;
    UINT type = 0;
    int answer = 0;
};
// The boxes asked for so far (the most recent few), oldest first.
std::vector<MessageBoxRecord> MessageBoxRecords();
// Forgets the record and any answers still queued.
void ResetMessageBoxesForTest();

} // namespace plat
