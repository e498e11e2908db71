// A tiny rules plug-in for the loader's tests: its ConfigureLogic fills one
// rule slot and declares a sound range, so a test sees that it ran.
#include "game/core/poolmatch.h"

namespace {

std::intptr_t AnswerQuery(std::int32_t code, std::intptr_t, std::intptr_t)
{
    return code == kQueryStillMoving ? 42 : 0;
}

} // namespace

extern "C" void ConfigureLogic(PoolMatch* match)
{
    match->m_queryRules = AnswerQuery;
    match->m_setGameSoundRange(100, 101);
}
