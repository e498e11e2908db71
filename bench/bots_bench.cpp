// The computer players' thinking on the eight-ball table the build makes:
// one think slice (one ball against every pocket, with and without the
// combinations through every other ball) and the whole shot choice on a full
// rack, every slice back to back without the delays. Every benchmark labels
// its run with a hash of the chosen candidate, so an optimisation that
// changes the choice shows at once.
#include "game/core/balls.h"
#include "game/core/bots.h"
#include "game/core/botshots.h"
#include "game/core/frontend.h"
#include "game/core/hostservices.h"
#include "game/core/logicclock.h"
#include "game/core/physics.h"
#include "game/core/poolmatch.h"
#include "tests/support/table_scene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint32_t kSeed = 20261219;
// The slice's ball: inside the rack, with neighbours all round.
constexpr std::int32_t kSliceBall = 5;
// Every object ball but the eight may be hit (an open table).
std::int32_t s_legal[kBallCount] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 0};
// The ball the rules let be hit but not pot directly, so its combinations
// are scored at every pocket; -1 none.
std::int32_t s_noDirect = -1;
Vec3 s_aim{0.0f, 0.0f, 0.0f};

std::intptr_t BenchRules(std::int32_t code, std::intptr_t a, std::intptr_t)
{
    switch (code) {
    case kQueryIsLegalTarget:
    case kQueryIsLegalCandidate:
        if (code == kQueryIsLegalCandidate && a == s_noDirect)
            return 0;
        return std::find(std::begin(s_legal), std::end(s_legal) - 1, a) != std::end(s_legal) - 1 ? 1 : 0;
    case kQueryLegalTargets:
        return reinterpret_cast<std::intptr_t>(s_legal);
    default:
        return 0;
    }
}

// The table and a match record whose rules answer as above; the cue keeps
// its aim.
bool EnsureScene()
{
    static const bool loaded = [] {
        if (!testsupport::LoadEightBallTable(CLACKTON_GAME_DIR))
            return false;
        FillHostServices(g_Match);
        g_Match.m_playerCount = 2;
        FillNextPlayerIndex(g_Match);
        g_Match.m_queryRules = BenchRules;
        g_Match.m_shotCounter = 1;
        g_FrontEnd.SetCueAimPoint = [](const Vec3& p) {
            s_aim = p;
            return true;
        };
        g_FrontEnd.GetCueAimPoint = [](Vec3& p) {
            p = s_aim;
            return true;
        };
        ComputePocketAims();
        return true;
    }();
    return loaded;
}

// A full rack at rest with the cue ball on its place, or the balls after a
// break.
void FullRack(bool broken)
{
    testsupport::RackBalls(kSeed);
    if (broken)
        testsupport::StartBreak();
    testsupport::RunUntilRest(20000);
    for (BallState& ball : g_Balls)
        ball.m_onTable = 1;
    g_Match.m_ballInHand = 0;
}

std::uint64_t Mix(std::uint64_t h, const void* data, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// The best candidate (or, without one, the aim the fallback chose).
void Label(benchmark::State& state)
{
    const BotCandidate* best = nullptr;
    int used = 0;
    for (const BotCandidate& c : g_BotCandidates) {
        used += c.m_used ? 1 : 0;
        if (c.m_used && (!best || c.m_score > best->m_score))
            best = &c;
    }
    std::uint64_t h = 1469598103934665603ull;
    if (best) {
        h = Mix(h, &best->m_aimPoint, sizeof best->m_aimPoint);
        h = Mix(h, &best->m_ball, sizeof best->m_ball);
        h = Mix(h, &best->m_pocket, sizeof best->m_pocket);
        h = Mix(h, &best->m_score, sizeof best->m_score);
    } else {
        h = Mix(h, &s_aim, sizeof s_aim);
        h = Mix(h, &g_Match.m_targetBall, sizeof g_Match.m_targetBall);
    }
    char text[96];
    std::snprintf(text, sizeof text, "hash=%016" PRIx64 " candidates=%d ball=%d pocket=%d", h, used,
        best ? best->m_ball : g_Match.m_targetBall, best ? best->m_pocket : 0);
    state.SetLabel(text);
}

BotConfig Player(bool combos)
{
    BotConfig cfg;
    cfg.m_flags = kBotShoots | (combos ? kBotCombos : 0u);
    cfg.m_aimError = 0.3f;
    cfg.m_power = 0.5f;
    return cfg;
}

void ClearCandidates()
{
    std::fill(std::begin(g_BotCandidates), std::end(g_BotCandidates), BotCandidate{});
}

// One think slice: ball 5 of the broken rack against every pocket; with
// combinations, through every other ball as well.
void ThinkSlice(benchmark::State& state, bool combos)
{
    if (!EnsureScene())
        return state.SkipWithError("the program folder's table is missing");
    FullRack(true);
    s_noDirect = combos ? kSliceBall : -1;
    const BotConfig cfg = Player(combos);
    for (auto _ : state) {
        ClearCandidates();
        ThinkBall(cfg, kSliceBall);
    }
    s_noDirect = -1;
    Label(state);
}

void BM_ThinkSliceDirect(benchmark::State& state)
{
    ThinkSlice(state, false);
}
BENCHMARK(BM_ThinkSliceDirect);

void BM_ThinkSliceWithCombos(benchmark::State& state)
{
    ThinkSlice(state, true);
}
BENCHMARK(BM_ThinkSliceWithCombos);

// The whole shot choice: every slice of the search back to back, the
// choice and the fallback aims, on the racked table (arg 0) and after the
// break (arg 1), with combinations.
void BM_WholeShotChoice(benchmark::State& state)
{
    if (!EnsureScene())
        return state.SkipWithError("the program folder's table is missing");
    FullRack(state.range(0) != 0);
    BotConfig cfg = Player(true);
    const Vec3 cue = g_Balls[kCueBall].m_position;
    int calls = 0;
    for (auto _ : state) {
        ResetBotThinking();
        cfg.m_strikeTime = 0;
        cfg.m_thinkUntil = 0;
        calls = 0;
        while (cfg.m_strikeTime == 0 && calls < 100) {
            ThinkShot(cfg);
            ++calls;
        }
        g_Balls[kCueBall].m_position = cue;
    }
    state.counters["think_calls"] = calls;
    Label(state);
}
BENCHMARK(BM_WholeShotChoice)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
