#include "amp_bench_util.h"

#include <array>

// What a filter block should cost: a plain cascade of biquads (transposed direct form II, double
// state, no smoothing, no denormal guard) over a 512-sample block, three and six sections, mono
// and both channels. The amp chain's filter benchmarks read against these.
namespace
{
template <int Sections>
struct PlainCascade
{
    struct Section
    {
        double b0 = 0.2, b1 = 0.4, b2 = 0.2, a1 = -0.6, a2 = 0.3;
        double s1 = 0.0, s2 = 0.0;
    };
    std::array<Section, Sections> sections;

    void process (float* x, int n) noexcept
    {
        for (auto& s : sections)
            for (int i = 0; i < n; ++i)
            {
                const double in = x[i];
                const double y = s.b0 * in + s.s1;
                s.s1 = s.b1 * in - s.a1 * y + s.s2;
                s.s2 = s.b2 * in - s.a2 * y;
                x[i] = (float) y;
            }
    }
};

template <int Sections>
void BM_ReferenceCascadeMono (benchmark::State& state)
{
    PlainCascade<Sections> f;
    ampbench::runMono (state, [&] (float* x, int n) { f.process (x, n); });
}
BENCHMARK_TEMPLATE (BM_ReferenceCascadeMono, 3);
BENCHMARK_TEMPLATE (BM_ReferenceCascadeMono, 6);

template <int Sections>
void BM_ReferenceCascadeStereo (benchmark::State& state)
{
    PlainCascade<Sections> l, r;
    ampbench::runStereo (state, [&] (float* const* ch, int n) {
        l.process (ch[0], n);
        r.process (ch[1], n);
    });
}
BENCHMARK_TEMPLATE (BM_ReferenceCascadeStereo, 6);
} // namespace
