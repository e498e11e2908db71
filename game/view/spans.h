#pragma once
// Dirty spans: the parts of the back buffer drawn over this frame, restored
// from the background at the start of the next. Stand-in until the span
// lists land: nothing is recorded, so nothing is restored.

// Copies every recorded span back from the background and empties the lists.
void RestoreDirtySpans();
// Lets go of the span lists at the end of a match.
void FreeDirtySpans();
// Copies the whole table buffer into the back buffer.
void CopyTableBufferToBackBuffer();
// Marks the whole screen for the next present.
void InvalidateScreen();

// Test seams: the calls since the last reset.
int RestoreDirtySpansCallsForTest();
int InvalidateScreenCallsForTest();
void ResetRestoreDirtySpansCallsForTest();
