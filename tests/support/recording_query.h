#pragma once
// Counts the ball pass's word to the rules ("the balls are drawn") for the
// life of a test, passing every query on to the rules that were installed
// before, which come back at the end.

#include "game/core/poolmatch.h"

#include <cstdint>

namespace testsupport {

class ScopedBallsDrawnCount {
public:
    ScopedBallsDrawnCount()
        : m_before(g_Match.m_queryRules)
    {
        s_count = 0;
        s_before = m_before;
        g_Match.m_queryRules = Query;
    }
    ~ScopedBallsDrawnCount()
    {
        g_Match.m_queryRules = m_before;
        s_before = nullptr;
    }
    ScopedBallsDrawnCount(const ScopedBallsDrawnCount&) = delete;
    ScopedBallsDrawnCount& operator=(const ScopedBallsDrawnCount&) = delete;

    // The passes since the start or the last Reset.
    static int Count() { return s_count; }
    static void Reset() { s_count = 0; }
    // Puts the counter back after a match set-up installed its own rules,
    // passing on to those.
    static void Reinstall()
    {
        if (g_Match.m_queryRules != Query) {
            s_before = g_Match.m_queryRules;
            g_Match.m_queryRules = Query;
        }
    }

private:
    static std::intptr_t Query(std::int32_t code, std::intptr_t a, std::intptr_t b)
    {
        if (code == kQueryBallsDrawn && a == -1 && b == -1)
            ++s_count;
        return s_before ? s_before(code, a, b) : 0;
    }

    QueryRulesFn m_before;
    static inline int s_count = 0;
    static inline QueryRulesFn s_before = nullptr;
};

} // namespace testsupport
