// Streamed voices rendered by the instrument at a 48 kHz engine rate, as a real-time factor. The
// disk-streaming thread refills the voices' buffers from a packed file on disk meanwhile; what is
// measured is the audio thread's side: memory heads, buffer switches and refill requests.
#include "engine_bench_util.h"

#include "engine/VKDSHelper.h"
#include "engine/VKInstrument.h"
#include "engine/VKLibraryDescriptor.h"
#include "engine/VKPackedWavFile.h"
#include "engine/VKSamplePool.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{
using namespace enginebench;

constexpr int bufferFrames = 8192;

// A library of one 20-second mono note in a temporary folder, playable on every key.
struct BenchLibrary
{
    BenchLibrary()
    {
        folder = juce::File::createTempFile ("grw-bench-streaming");
        folder.createDirectory();

        constexpr int frames = 44100 * 20;
        juce::MemoryOutputStream pack;
        pack.write (VKPackedWavFile::magic, 18);
        pack.writeByte (1);
        pack.writeByte (2);
        pack.writeInt64 (frames);
        pack.write ("boom", 4);
        for (int i = 0; i < frames; ++i)
            pack.writeShort ((short) (9000.0 * std::sin (0.05 * i) * std::exp (-i / 400000.0)));
        folder.getChildFile ("b.pack").replaceWithData (pack.getData(), pack.getDataSize());

        juce::String cycles, samples;
        for (int note = 0; note < 128; ++note)
        {
            cycles << "<C CycleGroupID=\"" << note + 1 << "\" OwnerGroupID=\"" << groupCode << "\" NoteRangeL=\"" << note
                   << "\" NoteRangeR=\"" << note << "\" VelLayer=\"0\"/>";
            samples << "<S GroupName=\"g\" RootNote=\"" << note << "\" VelLayer=\"0\" Cycle=\"1\" CycleGroupID=\"" << note + 1
                    << "\" CompactFileName=\"b.pack\" Offset=\"0\" Gain=\"1\"/>";
        }
        descriptor = VKLibraryDescriptor::encode (
            "<DBConfigs DBName=\"BenchStream\"><CompactConfigs CompactFileName1=\"b.pack\"/><GroupConfigs><G GroupID=\""
            + juce::String (groupCode) + "\" Name=\"g\" Attack=\"0.001\" Decay=\"30\" Sustain=\"0\" Release=\"0.1\"/></GroupConfigs><CycleConfigs>"
            + cycles + "</CycleConfigs><SampleConfigs>" + samples + "</SampleConfigs></DBConfigs>");
    }

    ~BenchLibrary() { folder.deleteRecursively(); }

    juce::File folder;
    juce::String descriptor;
};

void BM_StreamedVoices (benchmark::State& state)
{
    const int voices = (int) state.range (0);
    VKSamplePool::getInstance(); // starts the streaming thread
    const BenchLibrary library;
    VKSamplePool pool;
    VKInstrument instrument (2, true, bufferFrames, &pool, nullptr, nullptr, 0);
    instrument.currentDBName = "BenchStream";
    instrument.setNumPolyphony (256);
    if (pool.addDBFromText (library.descriptor, "BenchStream", bufferFrames, &instrument, library.folder.getFullPathName()) != 0)
    {
        state.SkipWithError ("the benchmark library did not load");
        return;
    }
    VKDSHelper::addInst (&instrument);
    renderVoices (state, instrument, voices);

    VKDSHelper::removeInst (&instrument);
    {
        const VKDSHelper::ScopedPassBlock block;
        instrument.getAudioModule().cutAll();
        instrument.getAudioModule().closeQueuedFiles();
    }
}
} // namespace

BENCHMARK (BM_StreamedVoices)->Arg (1)->Arg (16)->Arg (64)->Unit (benchmark::kMicrosecond);
