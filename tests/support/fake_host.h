#pragma once
// A recording stand-in for the program's side of the rules plug-in
// interface: a match record of its own whose host-service slots record
// every call, sixteen balls on sixteen distinct rack places, scripted random
// values and scripted answers to the question commands. It applies to the
// record only what the rules read back (the rack over of commands 1 and 2,
// the new rack of command 13, the called pocket of command 17); everything
// else is only recorded.

#include "game/core/poolmatch.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct HostCommandCall {
    std::int32_t code;
    std::intptr_t a;
    std::intptr_t b;
    std::string text; // a's text for the commands that pass a name (23, 32)
};

class FakeHost {
public:
    // Becomes the one fake the slots reach (one at a time) and fills the
    // record's host slots; the balls stand on their own places, numbered,
    // on the table, with the game's kinds (1..7 and 8 solid, 9..15 stripe).
    FakeHost();
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    // The ball whose position is rack place n, -1 when none.
    int BallOnPlace(int place) const;
    // Takes ball n off the table as a pocketed ball (in pocket p) would be.
    void Pocket(int n, std::int32_t pocket = 1);

    // Recorded calls of one command code, oldest first.
    std::vector<HostCommandCall> Calls(std::int32_t code) const;
    int CountCalls(std::int32_t code) const { return static_cast<int>(Calls(code).size()); }
    // The a values of command 6 (messages) and 7 (sounds).
    std::vector<std::intptr_t> Messages() const;
    std::vector<std::intptr_t> Sounds() const;
    // The question commands asked, in order (3, 4, 5, 15, 27, 29, 34).
    std::vector<std::int32_t> Questions() const;

    PoolMatch m_match{};
    BallState m_balls[kBallCount]{};
    Vec3 m_places[kBallCount]{};

    // Answers of the question commands, oldest first; 0 once empty.
    std::deque<std::intptr_t> m_answers;
    // Values m_random gives, oldest first; then 0, 1, 2, ...
    std::deque<std::uint32_t> m_randoms;
    std::uint32_t m_randomCounter = 0;
    // The head-string test; false everywhere unless a test says otherwise.
    std::function<bool(float x, float y, float z)> m_behindHeadString;
    // What command 20 (custom ball looks) answers.
    std::intptr_t m_customBalls = 0;

    std::vector<HostCommandCall> m_commands;
    std::vector<std::pair<std::int32_t, std::int32_t>> m_soundRanges;
    std::vector<std::pair<std::int32_t, std::int32_t>> m_swaps;
    std::vector<std::pair<std::int32_t, std::int32_t>> m_scoreCalls;
    std::vector<std::int32_t> m_flashes;
    // The shared colour table's three colours the rules ask for, by index.
    RgbColour m_colours[11]{};
};

} // namespace testsupport
