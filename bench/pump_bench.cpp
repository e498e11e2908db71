// The cost of one trip through the message pump with a window and a few
// posted messages, as every game loop iteration pays it.
#include "platform/window.h"
#include "rigkit/window.h"

#include <benchmark/benchmark.h>

namespace {

void BM_PumpWithMessages(benchmark::State& state)
{
    plat::HWND main = RKWindow::CreateParent("Bench", nullptr, 0x00CA0000, RK_CENTRE, RK_CENTRE, 800, 600);
    if (!main) {
        state.SkipWithError("no main window");
        return;
    }
    const auto messages = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < messages; ++i)
            plat::PostMessage(main, plat::WM_USER, 0, 0);
        benchmark::DoNotOptimize(RKPumpMessages(0, false));
    }
    state.SetItemsProcessed(state.iterations() * messages);
    plat::ResetWindowsForTest();
    g_RKMainWindow = nullptr;
}

BENCHMARK(BM_PumpWithMessages)->Arg(0)->Arg(8)->Arg(64);

} // namespace
