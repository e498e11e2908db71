#pragma once
// A front end for suites that run the headless core alone: popups answer
// at once from a queue (the first button when it is empty) and are recorded, and so
// are the game screen's message lines; the cue keeps its aim and strikes
// the cue ball.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct FrontEnd;

namespace testsupport {

enum class FakePopupKind { None, Question, Message, Info, Results, PeerWait };

struct FakeMessageLine {
    std::uint32_t kind;
    std::string text;
};

struct FakeFrontEnd {
    std::deque<std::int32_t> answers;
    int popups = 0;
    FakePopupKind lastPopupKind = FakePopupKind::None;
    std::string lastPopupText;
    std::vector<FakeMessageLine> messageLines;
    // The cue: where it aims, and the strokes played (the cue ball is
    // struck plainly, without spin).
    float aim[3] = {0.0f, 0.0f, 0.0f};
    int strokes = 0;
    float lastStroke[3] = {0.0f, 0.0f, 0.0f};
    std::vector<std::string> chatLines;
};

// Empties the record and installs the fake as the core's front end.
FakeFrontEnd& InstallFakeFrontEnd();
// Empties the record and puts only the fake's popups into fe, keeping the
// rest of it (suites that run the program's front end but answer its
// panels themselves).
FakeFrontEnd& InstallFakePopups(FrontEnd& fe);
// Puts the core's do-nothing defaults back.
void RemoveFakeFrontEnd();

} // namespace testsupport
