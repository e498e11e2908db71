// The particle effects of the particle games on the built eight-ball table:
// 1024 sparkles in flight, and 64 coins in a heap knocking into each other,
// each updated (one step, the time per iteration) and drawn into a screen in
// memory from the table's first view. The particles are put back in the air
// every 64 steps, so every step moves them all.
#include "game/core/balls.h"
#include "game/core/geometry.h"
#include "game/core/logicclock.h"
#include "game/core/prefs.h"
#include "game/core/vecmath.h"
#include "game/play/effects.h"
#include "game/view/camera.h"
#include "game/view/present.h"
#include "game/view/spans.h"
#include "platform/path.h"
#include "rigkit/volume.h"
#include "tests/support/sprite_scene.h"
#include "tests/support/table_scene.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr std::uint32_t kCommonPriority = 20;
constexpr int kStepsBetweenRefills = 64;

// The table, the common sprites, a screen and a camera, made once.
struct Stage {
    Stage()
    {
        InitVecMathTables();
        loaded = testsupport::LoadEightBallTable(CLACKTON_GAME_DIR)
            && RKMountVolume(
                   (plat::ToDosPath(CLACKTON_GAME_DIR) + "\\volumes\\common.rkv").c_str(), kCommonPriority)
                == 0;
        InitDirtySpans();
        InitPresentSpans();
        if (loaded) {
            camera.m_eye = g_TableViewPresets.m_presets[0].m_eye;
            camera.LookAt(g_TableViewPresets.m_presets[0].m_target);
        }
        for (int i = 0; i < kBallCount; ++i) {
            g_Balls[i] = BallState{};
            g_Balls[i].m_number = i;
        }
    }
    testsupport::MemoryScreen screen{false};
    Camera camera;
    bool loaded = false;
};

Stage& TheStage()
{
    static Stage stage;
    return stage;
}

// Every sparkle of the 16 balls' blocks in the air over the bed, rising.
std::vector<Particle> Sparkles(ParticleFx& fx)
{
    std::vector<Particle> out(static_cast<std::size_t>(fx.ParticleCount()));
    for (std::size_t i = 0; i < out.size(); ++i) {
        Particle& p = out[i];
        const float a = static_cast<float>(i % 64);
        const float b = static_cast<float>(i / 64);
        p.alive = 1;
        p.pushRadius = 2.0f;
        p.position = {-30.0f + a, -14.0f + b * 1.8f, 10.0f + static_cast<float>(i % 7)};
        p.velocity = {0.03f * (a - 32.0f) / 32.0f, 0.04f, 0.05f};
        p.colour = SparkleColour(static_cast<std::uint32_t>(i) * 37u);
    }
    return out;
}

// A 4 x 4 x 4 heap of coins, neighbours 1.2 apart (touching), each flying
// toward the heap's middle.
std::vector<Particle> Coins(ParticleFx& fx)
{
    std::vector<Particle> out(static_cast<std::size_t>(fx.ParticleCount()));
    for (std::size_t i = 0; i < out.size(); ++i) {
        Particle& p = out[i];
        const float x = static_cast<float>(i % 4) - 1.5f;
        const float y = static_cast<float>((i / 4) % 4) - 1.5f;
        const float z = static_cast<float>(i / 16) - 1.5f;
        p.alive = 1;
        p.pushRadius = 2.0f;
        p.position = {x * 1.2f, y * 1.2f, 6.0f + z * 1.2f};
        p.velocity = {-x * 0.02f, -y * 0.02f, -z * 0.02f};
        p.coinKind = static_cast<std::int32_t>(i % 4);
    }
    return out;
}

void Refill(ParticleFx& fx, const std::vector<Particle>& start)
{
    std::copy(start.begin(), start.end(), fx.Particles());
}

// range(0): 1 to draw after each update.
void Run(benchmark::State& state, std::int32_t gameId, std::vector<Particle> (*fill)(ParticleFx&))
{
    Stage& stage = TheStage();
    if (!stage.loaded) {
        state.SkipWithError("no table or no common volume");
        return;
    }
    ParticleFx fx;
    fx.SelectForGame(gameId);
    const std::vector<Particle> start = fill(fx);
    Refill(fx, start);
    const bool draw = state.range(0) != 0;
    int steps = 0;
    for (auto _ : state) {
        if (++steps == kStepsBetweenRefills) {
            state.PauseTiming();
            Refill(fx, start);
            steps = 0;
            state.ResumeTiming();
        }
        g_LogicClock.m_gameTime += 8;
        if (gameId == 12) {
            fx.UpdateSparkles();
            if (draw) {
                RestoreDirtySpans();
                fx.DrawSparkles(&stage.camera);
            }
        } else {
            fx.UpdateCoins();
            if (draw) {
                RestoreDirtySpans();
                fx.DrawCoins(&stage.camera);
            }
        }
        benchmark::ClobberMemory();
    }
    int alive = 0;
    for (int i = 0; i < fx.ParticleCount(); ++i)
        alive += fx.Particles()[i].alive;
    state.counters["alive_at_end"] = alive;
}

void BM_Sparkles(benchmark::State& state)
{
    Run(state, 12, Sparkles);
}
BENCHMARK(BM_Sparkles)->ArgName("draw")->Arg(0)->Arg(1);

void BM_CollidingCoins(benchmark::State& state)
{
    Run(state, 13, Coins);
}
BENCHMARK(BM_CollidingCoins)->ArgName("draw")->Arg(0)->Arg(1);

} // namespace
