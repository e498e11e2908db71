#pragma once
// A front end for suites that run the headless core alone: popups answer
// from a queue (the first button when it is empty) and are recorded, and so
// are the game screen's message lines.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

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
};

// Empties the record and installs the fake as the core's front end.
FakeFrontEnd& InstallFakeFrontEnd();
// Puts the core's do-nothing defaults back.
void RemoveFakeFrontEnd();

} // namespace testsupport
