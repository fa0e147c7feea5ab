#include "amp/wdf/CommonCathodeStage.h"
#include "amp/wdf/TriodeTableCache.h"

#include "amp/wdf/StagePorts.h"
#include "amp_bench_util.h"

namespace
{
const StagePorts::Ports& channel3V2a()
{
    static const auto stage = StagePorts::all()[5];
    return stage;
}

// The channel-3 V2a table, computed once per benchmark run into a temporary file.
const juce::File& tableFile()
{
    struct TemporaryTable
    {
        TemporaryTable()
        {
            const triodecc_ip_solver solver (params_triodek_model::used(), nullptr, channel3V2a().resistances, "bench");
            solver.export_table (file.getFullPathName(), channel3V2a().table->ranges);
        }
        ~TemporaryTable() { file.deleteFile(); }
        juce::File file = juce::File::createTempFile ("lktable.dat");
    };
    static const TemporaryTable table;
    return table.file;
}

// Waves as a triode stage sees them with a guitar signal at its grid: each sample near the last.
std::vector<std::array<double, 3>> wavePath (int n)
{
    std::vector<std::array<double, 3>> path ((size_t) n);
    for (int k = 0; k < n; ++k)
    {
        const double s = std::sin (0.0313 * k) + 0.3 * std::sin (0.177 * k);
        path[(size_t) k] = { 2.35 + 0.6 * s, 384.5 - 1.5 * s, 1.8 * s };
    }
    return path;
}

void BM_TriodeTableLookup (benchmark::State& state)
{
    interpolator3d_node node;
    node.loadTable (tableFile().getFullPathName());
    const auto path = wavePath (4096);
    size_t k = 0;
    double i = 0;
    for (auto _ : state)
    {
        const auto& p = path[k++ & 4095];
        benchmark::DoNotOptimize (node.lookup (p[0], p[1], p[2], i));
    }
    benchmark::DoNotOptimize (i);
}
BENCHMARK (BM_TriodeTableLookup);

// One Newton solve per iteration, warm-started from the neighbouring sample as at run time.
void BM_TriodeNewtonSolve (benchmark::State& state)
{
    triodecc_ip_solver solver (params_triodek_model::used(), nullptr, channel3V2a().resistances, "bench");
    const auto path = wavePath (4096);
    size_t k = 0;
    for (auto _ : state)
    {
        const auto& p = path[k++ & 4095];
        benchmark::DoNotOptimize (solver.solve_ip_without_grid_current (p[2], p[0], p[1]));
    }
}
BENCHMARK (BM_TriodeNewtonSolve);

// A whole triode stage per sample at 48 kHz, reading its table or solving every sample.
void benchStage (benchmark::State& state, bool withTable)
{
    CommonCathodeStage stage ((float) ampbench::sampleRate, CommonCathodeStage::channel3V2a());
    if (withTable)
        stage.table.loadTable (tableFile().getFullPathName());
    ampbench::runMono (state, [&] (float* x, int n)
    {
        for (int k = 0; k < n; ++k)
            x[k] = (float) stage.processSample (x[k]);
    });
}
void BM_TriodeStageWithTableMono (benchmark::State& s) { benchStage (s, true); }
void BM_TriodeStageNewtonMono (benchmark::State& s) { benchStage (s, false); }
BENCHMARK (BM_TriodeStageWithTableMono);
BENCHMARK (BM_TriodeStageNewtonMono);

// What the first start pays for the smallest table file.
void BM_ExportSmallestTable (benchmark::State& state)
{
    const auto stage = StagePorts::all()[0];
    const triodecc_ip_solver solver (params_triodek_model::used(), nullptr, stage.resistances, "bench");
    const auto file = juce::File::createTempFile ("lktable.dat");
    for (auto _ : state)
        solver.export_table (file.getFullPathName(), stage.table->ranges);
    file.deleteFile();
}
BENCHMARK (BM_ExportSmallestTable)->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace
