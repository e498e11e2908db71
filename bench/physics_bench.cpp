// The ball physics on the eight-ball table the build makes: time per logic
// frame in the scenes a match meets, and the whole break. Every benchmark
// labels its run with a hash of the final ball state, so an optimisation
// that changes what the physics computes shows at once.
#include "game/core/balls.h"
#include "game/core/geometry.h"
#include "game/core/logicclock.h"
#include "game/core/physics.h"
#include "tests/support/table_scene.h"

#include <benchmark/benchmark.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::uint32_t kSeed = 20261219;

bool EnsureTable()
{
    static const bool loaded = testsupport::LoadEightBallTable(CLACKTON_GAME_DIR);
    return loaded;
}

void Label(benchmark::State& state, int frames)
{
    char text[64];
    std::snprintf(text, sizeof text, "hash=%016" PRIx64 " frames=%d", testsupport::BallStateHash(), frames);
    state.SetLabel(text);
}

void FramesCounter(benchmark::State& state, std::int64_t framesPerIteration)
{
    state.counters["time_per_frame"] = benchmark::Counter(static_cast<double>(framesPerIteration),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void StepFrames(int n)
{
    for (int i = 0; i < n; ++i) {
        g_LogicClock.m_pendingFrames = 1;
        StepPhysics();
    }
}

// A settled rack: every ball on the table and at rest.
void BM_StepAllAtRest(benchmark::State& state)
{
    if (!EnsureTable())
        return state.SkipWithError("the program folder's table is missing");
    testsupport::RackBalls(kSeed);
    testsupport::RunUntilRest(2000);
    for (auto _ : state)
        StepFrames(1);
    FramesCounter(state, 1);
    Label(state, 1);
}
BENCHMARK(BM_StepAllAtRest);

// Times run on a fresh break, racking outside the timing; run answers the
// frames it ran.
template <class Run> void TimeFromTheBreak(benchmark::State& state, Run run)
{
    if (!EnsureTable())
        return state.SkipWithError("the program folder's table is missing");
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        testsupport::RackBalls(kSeed);
        testsupport::StartBreak();
        state.ResumeTiming();
        frames = run();
    }
    state.counters["frames"] = frames;
    FramesCounter(state, frames);
    Label(state, frames);
}

// The first 200 frames of a break, where most of the contacts are.
void BM_BreakFirst200Frames(benchmark::State& state)
{
    TimeFromTheBreak(state, [] {
        StepFrames(200);
        return 200;
    });
}
BENCHMARK(BM_BreakFirst200Frames);

// Sixteen balls running along the four cushions at once, where the cushion
// sweep does the most work.
void BM_SixteenAlongTheCushions(benchmark::State& state)
{
    if (!EnsureTable())
        return state.SkipWithError("the program folder's table is missing");
    const float w = 208.0f / 12.0f - 1.1f;
    const float l = 416.0f / 12.0f - 1.1f;
    for (auto _ : state) {
        state.PauseTiming();
        testsupport::RackBalls(kSeed);
        for (int i = 0; i < kBallCount; ++i) {
            BallState& b = g_Balls[i];
            const float t = -12.0f + 8.0f * static_cast<float>(i % 4);
            switch (i / 4) {
            case 0:
                b.m_position = {t, w, 1}, b.m_velocity = {0.6f, 0, 0};
                break;
            case 1:
                b.m_position = {t, -w, 1}, b.m_velocity = {-0.6f, 0, 0};
                break;
            case 2:
                b.m_position = {l, t / 2, 1}, b.m_velocity = {0, 0.4f, 0};
                break;
            default:
                b.m_position = {-l, t / 2, 1}, b.m_velocity = {0, -0.4f, 0};
                break;
            }
        }
        state.ResumeTiming();
        StepFrames(100);
    }
    FramesCounter(state, 100);
    Label(state, 100);
}
BENCHMARK(BM_SixteenAlongTheCushions);

// A whole break until every ball rests: the frames it takes and the time.
void BM_WholeBreak(benchmark::State& state)
{
    TimeFromTheBreak(state, [] { return testsupport::RunUntilRest(20000); });
}
BENCHMARK(BM_WholeBreak)->Unit(benchmark::kMillisecond);

// A burst of 1000 pending frames in one call, as after a long stall.
void BM_Burst1000Frames(benchmark::State& state)
{
    TimeFromTheBreak(state, [] {
        g_LogicClock.m_pendingFrames = 1000;
        StepPhysics();
        return 1000;
    });
}
BENCHMARK(BM_Burst1000Frames)->Unit(benchmark::kMillisecond);

// The aiming trace from the centre toward targets state.range(0) units
// away, in eight directions.
void BM_TraceToCushion(benchmark::State& state)
{
    if (!EnsureTable())
        return state.SkipWithError("the program folder's table is missing");
    const float length = static_cast<float>(state.range(0));
    const Vec3 p{-3.0f, 1.5f, 1.0f};
    Vec3 last{};
    for (auto _ : state) {
        for (int k = 0; k < 8; ++k) {
            const float a = 0.7853982f * static_cast<float>(k) + 0.1f;
            last = TraceToCushion(p, {p.x + length * std::cos(a), p.y + length * std::sin(a), 1.0f});
            benchmark::DoNotOptimize(last);
        }
    }
    char text[64];
    std::snprintf(
        text, sizeof text, "last=(%.6f, %.6f)", static_cast<double>(last.x), static_cast<double>(last.y));
    state.SetLabel(text);
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_TraceToCushion)->Arg(5)->Arg(20)->Arg(60);

std::uint64_t MixBits(std::uint64_t h, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (h ^ bits) * 1099511628211u;
}

// Traces as the computer players ask them: 256 paths from places all over
// the cloth (cushion sides and pocket mouths included), 0 to 60 units long.
// The label hashes every answer's bits.
void BM_TraceScattered(benchmark::State& state)
{
    if (!EnsureTable())
        return state.SkipWithError("the program folder's table is missing");
    constexpr int kPaths = 256;
    Vec3 from[kPaths];
    Vec3 to[kPaths];
    std::uint32_t r = kSeed;
    const auto next = [&r] {
        r = r * 1664525u + 1013904223u;
        return static_cast<float>(r >> 8) / 16777216.0f;
    };
    for (int k = 0; k < kPaths; ++k) {
        from[k] = {(next() - 0.5f) * 70.0f, (next() - 0.5f) * 36.0f, 1.0f};
        const float a = next() * 6.2831855f;
        const float length = next() * 60.0f;
        to[k] = {from[k].x + length * std::cos(a), from[k].y + length * std::sin(a), 1.0f};
    }
    std::uint64_t hash = 1469598103934665603u;
    for (auto _ : state) {
        hash = 1469598103934665603u;
        for (int k = 0; k < kPaths; ++k) {
            const Vec3 end = TraceToCushion(from[k], to[k]);
            hash = MixBits(MixBits(MixBits(hash, end.x), end.y), end.z);
        }
        benchmark::DoNotOptimize(hash);
    }
    char text[64];
    std::snprintf(text, sizeof text, "hash=%016" PRIx64, hash);
    state.SetLabel(text);
    state.SetItemsProcessed(state.iterations() * kPaths);
}
BENCHMARK(BM_TraceScattered);

} // namespace
