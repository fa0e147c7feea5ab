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
constexpr int laneChunk = 512;

// Four arrays into frames of four, and back.
void toFrames (const float* a, const float* b, const float* c, const float* d, float* frames, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        __m128 r0 = _mm_loadu_ps (a + i), r1 = _mm_loadu_ps (b + i), r2 = _mm_loadu_ps (c + i), r3 = _mm_loadu_ps (d + i);
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        _mm_store_ps (frames + 4 * i, r0);
        _mm_store_ps (frames + 4 * i + 4, r1);
        _mm_store_ps (frames + 4 * i + 8, r2);
        _mm_store_ps (frames + 4 * i + 12, r3);
    }
    for (; i < n; ++i)
        _mm_store_ps (frames + 4 * i, _mm_set_ps (d[i], c[i], b[i], a[i]));
}

void fromFrames (const float* frames, float* a, float* b, float* c, float* d, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        __m128 r0 = _mm_load_ps (frames + 4 * i), r1 = _mm_load_ps (frames + 4 * i + 4);
        __m128 r2 = _mm_load_ps (frames + 4 * i + 8), r3 = _mm_load_ps (frames + 4 * i + 12);
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        _mm_storeu_ps (a + i, r0);
        _mm_storeu_ps (b + i, r1);
        _mm_storeu_ps (c + i, r2);
        _mm_storeu_ps (d + i, r3);
    }
    for (; i < n; ++i)
    {
        a[i] = frames[4 * i];
        b[i] = frames[4 * i + 1];
        c[i] = frames[4 * i + 2];
        d[i] = frames[4 * i + 3];
    }
}

// Four lanes through N stages: processSample()'s arithmetic, term for term, in each lane.
//
// The stages run skewed: in one turn of the loop stage s works on sample j - s, fed by what
// stage s - 1 gave in the turn before. Every stage of a turn is then free of the others, and
// the processor overlaps them instead of waiting for one sample to pass through all N in turn.
// Each stage still sees its samples in order with the same inputs, so the results are the
// same. The lanes' inputs are all read before any output is written.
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
    // The four lanes' samples side by side, sample i at frames[4 i]; each output goes over its
    // frame after that frame was read.
    alignas (16) float frames[4 * laneChunk];
    toFrames (in0, in1, in2, in3, frames, numSamples);
    const auto read = [&] (int i) __attribute__ ((always_inline))
    {
        off = _mm256_xor_pd (off, sign);
        return _mm256_add_pd (_mm256_cvtps_pd (_mm_load_ps (frames + 4 * i)), off);
    };
    const auto write = [&] (int i, __m256d y) __attribute__ ((always_inline)) { _mm_store_ps (frames + 4 * i, _mm256_cvtpd_ps (y)); };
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
    fromFrames (frames, lanes[0].output, lanes[1].output, lanes[2].output, lanes[3].output, numSamples);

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
    float spareOutput[laneChunk];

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

        for (int done = 0; done < numSamples; done += laneChunk)
        {
            const int n = std::min (laneChunk, numSamples - done);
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
