#pragma once
// The two modal boxes through which the game reports failures: the fatal
// box ends the program, the warning lets the player go on or quit. Both do
// nothing and answer 0 when the condition is 0, so callers pass the failure
// test itself ("the pointer just allocated is null").
//
// The message is cut to fit the 255 characters of the box. A format written
// in the code goes to FatalErrorBox / WarningBox and is checked by the
// compiler; a text from the tables is never used as a format unchecked: it
// goes to the ...Text forms with the literal format its arguments fit.

#include "rigkit/report.h"

#include <cstddef>

inline constexpr std::size_t kErrorBoxTextSize = 256;

// The exit code of a program that could not go on, unless a quit message
// already gave it another non-zero one.
inline constexpr int kFatalExitCode = 1;

// Shows the message (caption kTextErrorCaption, "Fatal Error" without it)
// and ends the program through the ordinary shutdown; comes back only for
// condition 0.
int FatalErrorBox(int condition, const char* format, ...) RK_PRINTF_LIKE(2, 3);
// Asks whether to continue: 1 on Yes; No ends the program like a fatal box
// (a player who will not go on has met a failure too).
int WarningBox(int condition, const char* format, ...) RK_PRINTF_LIKE(2, 3);

// A text from the tables (may be null) that takes no arguments.
int FatalErrorBoxText(int condition, const char* text);
int WarningBoxText(int condition, const char* text);
// A text from the tables used as the format when its conversions are those
// of expected (a literal, e.g. "%s"); otherwise the text is shown as it
// stands with the arguments, formatted by expected, appended after a blank.
// A null text shows the arguments alone.
int FatalErrorBoxText(int condition, const char* text, const char* expected, ...) RK_PRINTF_LIKE(3, 4);
int WarningBoxText(int condition, const char* text, const char* expected, ...) RK_PRINTF_LIKE(3, 4);

// The warning that a file the game needs cannot be read (kTextFileMissing):
// 1 to go on; No ends the program. Once the player has chosen to go on with
// a data volume missing or damaged, the files then not found follow from
// it: they are not asked about again, and this answers 1 at once.
int WarnFileMissing();
// Notes that choice (the answer Yes to a damaged volume's question).
void AcceptDamagedData();
// Forgets it; a run never takes it back, tests do.
void ResetDamagedData();
