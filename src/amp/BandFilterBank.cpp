#include "amp/BandFilterBank.h"

#include "amp/CompileTimeCount.h"

#include <algorithm>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
 #include <immintrin.h>
 #define GRW_BAND_BANK_AVX 1
#endif

namespace BandFilterBank
{
#if GRW_BAND_BANK_AVX
// The kernels and their helper lambdas compile for AVX; only process() calls them, after checking.
 #pragma GCC push_options
 #pragma GCC target("avx")
namespace
{
// Four lanes through N stages: processSample()'s arithmetic, term for term, in each lane.
//
// The stages run skewed: in one turn of the loop stage s works on sample j - s, fed by what
// stage s - 1 gave in the turn before. Every stage of a turn is then free of the others, and
// the processor overlaps them instead of waiting for one sample to pass through all N in turn.
// Each stage still sees its samples in order with the same inputs, so the results are the
// same. The output of sample j is written N - 1 turns after sample j was read.
template <int N>
__attribute__ ((target ("avx"))) void runFourLanes (const Lane* lanes, int numSamples) noexcept
{
    __m256d a1[N], a2[N], b0[N], b1[N], b2[N], d1[N], d2[N];
    for (int s = 0; s < N; ++s)
    {
        const auto& st0 = lanes[0].design->getStage (s);
        const auto& st1 = lanes[1].design->getStage (s);
        const auto& st2 = lanes[2].design->getStage (s);
        const auto& st3 = lanes[3].design->getStage (s);
        a1[s] = _mm256_set_pd (st3.a1, st2.a1, st1.a1, st0.a1);
        a2[s] = _mm256_set_pd (st3.a2, st2.a2, st1.a2, st0.a2);
        b0[s] = _mm256_set_pd (st3.b0, st2.b0, st1.b0, st0.b0);
        b1[s] = _mm256_set_pd (st3.b1, st2.b1, st1.b1, st0.b1);
        b2[s] = _mm256_set_pd (st3.b2, st2.b2, st1.b2, st0.b2);
        d1[s] = _mm256_set_pd (lanes[3].state[s].d1, lanes[2].state[s].d1, lanes[1].state[s].d1, lanes[0].state[s].d1);
        d2[s] = _mm256_set_pd (lanes[3].state[s].d2, lanes[2].state[s].d2, lanes[1].state[s].d2, lanes[0].state[s].d2);
    }

    const float* in0 = lanes[0].input; const float* in1 = lanes[1].input;
    const float* in2 = lanes[2].input; const float* in3 = lanes[3].input;
    float* out0 = lanes[0].output; float* out1 = lanes[1].output;
    float* out2 = lanes[2].output; float* out3 = lanes[3].output;
    const __m256d sign = _mm256_set1_pd (-0.0);
    __m256d off = _mm256_set_pd (*lanes[3].offset, *lanes[2].offset, *lanes[1].offset, *lanes[0].offset);

    // What stage s gave in the last turn, for stage s + 1.
    __m256d pipe[N];
    for (int s = 0; s < N; ++s)
        pipe[s] = _mm256_setzero_pd();

    const auto stage = [&] (int s, __m256d x) __attribute__ ((always_inline))
    {
        const __m256d w = _mm256_sub_pd (_mm256_sub_pd (x, _mm256_mul_pd (a1[s], d1[s])), _mm256_mul_pd (a2[s], d2[s]));
        const __m256d y = _mm256_add_pd (_mm256_add_pd (_mm256_mul_pd (b0[s], w), _mm256_mul_pd (b1[s], d1[s])),
                                         _mm256_mul_pd (b2[s], d2[s]));
        d2[s] = d1[s];
        d1[s] = w;
        return y;
    };
    const auto read = [&] (int i) __attribute__ ((always_inline))
    {
        off = _mm256_xor_pd (off, sign);
        return _mm256_add_pd (_mm256_cvtps_pd (_mm_set_ps (in3[i], in2[i], in1[i], in0[i])), off);
    };
    const auto write = [&] (int i, __m256d y) __attribute__ ((always_inline))
    {
        alignas (16) float v[4];
        _mm_store_ps (v, _mm256_cvtpd_ps (y));
        out0[i] = v[0];
        out1[i] = v[1];
        out2[i] = v[2];
        out3[i] = v[3];
    };
    // A turn at the start or end of the block, where some stages have no sample; the last
    // stage first, so each stage reads what the one before gave in the last turn.
    const auto partialTurn = [&] (int j)
    {
        for (int s = N - 1; s >= 0; --s)
        {
            const int i = j - s;
            if (i < 0 || i >= numSamples)
                continue;
            const __m256d y = stage (s, s == 0 ? read (i) : pipe[s - 1]);
            if (s == N - 1)
                write (i, y);
            else
                pipe[s] = y;
        }
    };

    for (int j = 0; j < N - 1; ++j)
        partialTurn (j);

    for (int j = N - 1; j < numSamples; ++j)
    {
#pragma GCC unroll 8
        for (int s = N - 1; s > 0; --s)
        {
            const __m256d y = stage (s, pipe[s - 1]);
            if (s == N - 1)
                write (j - s, y);
            else
                pipe[s] = y;
        }
        const __m256d y = stage (0, read (j));
        if constexpr (N == 1)
            write (j, y);
        else
            pipe[0] = y;
    }

    for (int j = std::max (N - 1, numSamples); j < numSamples + N - 1; ++j)
        partialTurn (j);

    alignas (32) double o[4], v1[4], v2[4];
    _mm256_store_pd (o, off);
    for (int k = 0; k < 4; ++k)
        *lanes[k].offset = o[k];
    for (int s = 0; s < N; ++s)
    {
        _mm256_store_pd (v1, d1[s]);
        _mm256_store_pd (v2, d2[s]);
        for (int k = 0; k < 4; ++k)
        {
            lanes[k].state[s].d1 = v1[k];
            lanes[k].state[s].d2 = v2[k];
        }
    }
}
} // namespace
 #pragma GCC pop_options

bool isAvailable() noexcept
{
    static const bool avx = __builtin_cpu_supports ("avx");
    return avx;
}

void process (const Lane* lanes, int numLanes, int numStages, int numSamples) noexcept
{
    // A short group is filled up with a lane that writes into a scratch of its own.
    Dsp::DirectFormII spareState[6];
    double spareOffset = 1e-8;
    float spareOutput[512];

    for (int first = ((numLanes - 1) / 4) * 4; first >= 0; first -= 4)
    {
        Lane group[4];
        for (int k = 0; k < 4; ++k)
        {
            if (first + k < numLanes)
            {
                group[k] = lanes[first + k];
                continue;
            }
            group[k] = lanes[first];
            group[k].state = spareState;
            group[k].offset = &spareOffset;
            group[k].output = spareOutput;
        }

        for (int done = 0; done < numSamples; done += 512)
        {
            const int n = std::min (512, numSamples - done);
            Lane chunk[4];
            for (int k = 0; k < 4; ++k)
            {
                chunk[k] = group[k];
                chunk[k].input += done;
                chunk[k].output += chunk[k].output == spareOutput ? 0 : done;
            }
            withCompileTimeCount<1, 6> (numStages, [&] (auto stages) { runFourLanes<decltype (stages)::value> (chunk, n); });
        }
    }
}
#else
bool isAvailable() noexcept
{
    return false;
}

void process (const Lane*, int, int, int) noexcept {}
#endif
} // namespace BandFilterBank
