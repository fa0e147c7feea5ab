// A song saved in a host sounds the same when it is opened again: the first notes after start-up
// and after a state load, every host-published parameter through a save and a load, and the
// level of the direct road.

#include "plugin/Headless.h"
#include "engine/VKSamplePool.h"
#include "engine/VKUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr double hostRate = 48000.0;
constexpr int hostBlock = 512;

struct Note
{
    int frame, key, velocity, length;
};

// Interleaved left and right frames of an offline render.
using Render = std::vector<float>;

Render renderNotes (GrwAudioProcessor& processor, const std::vector<Note>& notes, int frames)
{
    Render out;
    out.reserve ((size_t) frames * 2);
    juce::AudioBuffer<float> buffer (2, hostBlock);
    for (int start = 0; start < frames; start += hostBlock)
    {
        juce::MidiBuffer midi;
        for (const auto& n : notes)
        {
            if (n.frame >= start && n.frame < start + hostBlock)
                midi.addEvent (juce::MidiMessage::noteOn (1, n.key, (juce::uint8) n.velocity), n.frame - start);
            const int off = n.frame + n.length;
            if (off >= start && off < start + hostBlock)
                midi.addEvent (juce::MidiMessage::noteOff (1, n.key), off - start);
        }
        buffer.clear();
        processor.processBlock (buffer, midi);
        for (int i = 0; i < hostBlock; ++i)
        {
            out.push_back (buffer.getSample (0, i));
            out.push_back (buffer.getSample (1, i));
        }
    }
    return out;
}

float peakDb (const Render& r, int firstFrame, int endFrame)
{
    float peak = 0.0f;
    for (int i = 2 * firstFrame; i < 2 * endFrame && i < (int) r.size(); ++i)
        peak = std::max (peak, std::abs (r[(size_t) i]));
    return 20.0f * std::log10 (std::max (peak, 1.0e-9f));
}

juce::MemoryBlock stateOf (GrwAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void loadState (GrwAudioProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_TRUE (GrwHeadless::waitUntilLoaded (processor));
}

std::unique_ptr<GrwAudioProcessor> makeProcessor()
{
    return GrwHeadless::createProcessor (hostRate, hostBlock);
}

// Humanisation and round-robin picks follow sequences the whole process shares: a render that
// starts them afresh draws what a new process would.
void startSequencesAfresh (GrwAudioProcessor& processor)
{
    VKUtility::mx_.store (VKUtility::randomSeed[0]);
    VKUtility::my_.store (VKUtility::randomSeed[1]);
    VKUtility::mz_.store (VKUtility::randomSeed[2]);
    if (auto* pool = VKSamplePool::getInstance())
        pool->resetCycle();
    processor.getInstrument().getAudioModule().cycleCounter = 0;
}

const juce::Array<juce::AudioProcessorParameter*>& hostParameters (GrwAudioProcessor& processor)
{
    return static_cast<juce::AudioProcessor&> (processor).getParameters();
}
} // namespace

// The palm-muted key switch, then four identical notes: the first of them after start-up, and
// after a state load, is as loud as the three that follow, with the amp on.
TEST (SavedSong, FirstNoteIsAsLoudAsTheNextOnes)
{
    constexpr int spacing = 24000;
    std::vector<Note> notes { { 0, 14, 100, 1 } };
    for (int k = 0; k < 4; ++k)
        notes.push_back ({ 16 + k * spacing, 40, 100, spacing / 2 });

    auto check = [&] (GrwAudioProcessor& processor, const char* when) {
        ASSERT_GT (processor.getParameters().getParameter (188), 0.5f) << "the amp is on";
        const auto out = renderNotes (processor, notes, 4 * spacing);
        const float first = peakDb (out, 0, spacing);
        ASSERT_GT (first, -60.0f) << when;
        for (int k = 1; k < 4; ++k)
            EXPECT_NEAR (first, peakDb (out, k * spacing, (k + 1) * spacing), 1.0f) << when << ", note " << k + 1;
    };

    auto started = makeProcessor();
    check (*started, "after start-up");

    auto loaded = makeProcessor();
    loadState (*loaded, stateOf (*started));
    check (*loaded, "after a state load");
}

// Every parameter a host sees, set through the host on a prepared instance, saved, and loaded
// into another instance before the host prepares it (as a session opens): the two render the same
// notes bit for bit. A knob of a head, of the effects or of a mixer channel is set where it is
// heard (its head chosen, the effects on, every channel open). Knobs are set a few at a time;
// a switch that others depend on is set on its own.
TEST (SavedSong, EveryHostParameterRendersTheSameAfterASaveAndALoad)
{
    struct Context
    {
        int first, last;
        std::vector<std::pair<int, float>> settings;
    };
    const std::vector<Context> contexts {
        { 45, 187, { { 43, 1.0f }, { 44, 1.0f }, { 56, 1.0f }, { 114, 1.0f }, { 178, 1.0f } } },
        { 194, 202, { { 189, 1.0f }, { 202, 1.0f } } },
        { 203, 212, { { 189, 2.0f }, { 212, 1.0f } } },
        { 213, 219, { { 189, 3.0f } } },
        { 220, 241, { { 189, 4.0f } } },
        { 242, 263, { { 189, 5.0f } } },
        { 264, 280, { { 337, 0.0f }, { 338, 0.0f }, { 339, 0.0f } } },
    };
    const std::vector<int> switches { 43, 44, 56, 114, 178, 188, 189, 202, 212 };
    constexpr size_t knobsAtATime = 6;

    auto contextOf = [&] (int index) {
        const bool isSwitch = std::find (switches.begin(), switches.end(), index) != switches.end();
        const auto c = std::find_if (contexts.begin(), contexts.end(),
                                     [index] (const Context& x) { return index >= x.first && index <= x.last; });
        return isSwitch ? -1 : (int) std::distance (contexts.begin(), c);
    };

    auto original = makeProcessor();
    auto reopened = makeProcessor();
    const auto defaults = stateOf (*original);
    const auto published = hostParameters (*original);
    ASSERT_EQ (published.size(), 204);

    // Batches of parameters set together, each with the context it is heard in.
    std::vector<std::pair<int, std::vector<juce::AudioProcessorParameter*>>> batches;
    for (auto* parameter : published)
    {
        const int index = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->getParameterID().getIntValue();
        const int context = contextOf (index);
        if (context < 0 || batches.empty() || batches.back().first != context || batches.back().second.size() == knobsAtATime)
            batches.push_back ({ context, {} });
        batches.back().second.push_back (parameter);
    }

    const std::vector<Note> notes { { 0, 40, 100, 3000 }, { 480, 47, 90, 3000 }, { 960, 52, 110, 3000 } };
    constexpr int frames = 4096;
    int context = -2, heard = 0;

    for (const auto& [c, batch] : batches)
    {
        if (c != context)
        {
            context = c;
            loadState (*original, defaults);
            if (c >= 0 && c < (int) contexts.size())
                for (const auto& [i, v] : contexts[(size_t) c].settings)
                    original->getParameters().setParameter (i, v);
        }

        original->prepareToPlay (hostRate, hostBlock);
        std::vector<float> before;
        juce::String names;
        for (auto* parameter : batch)
        {
            before.push_back (parameter->getValue());
            parameter->setValueNotifyingHost (before.back() < 0.5f ? 0.9f : 0.1f);
            names << parameter->getName (64) << " (" << parameter->getValue() << ") ";
        }
        loadState (*reopened, stateOf (*original));
        reopened->prepareToPlay (hostRate, hostBlock);

        startSequencesAfresh (*original);
        const auto a = renderNotes (*original, notes, frames);
        startSequencesAfresh (*reopened);
        const auto b = renderNotes (*reopened, notes, frames);
        if (a != b)
        {
            float largest = 0.0f;
            for (size_t i = 0; i < a.size(); ++i)
                largest = std::max (largest, std::abs (a[i] - b[i]));
            ADD_FAILURE() << names << "set through the host render differently after a save and a load: largest difference "
                          << largest;
        }
        heard += peakDb (a, 0, frames) > -60.0f ? 1 : 0;
        for (size_t k = 0; k < batch.size(); ++k)
            batch[k]->setValueNotifyingHost (before[k]);
    }
    EXPECT_EQ (heard, (int) batches.size()) << "every render sounds";
}

// A host that sets a value between the steps of a toggle or a stepped parameter reads back, from
// that moment on, the value the plug-in uses; that is also the value it saves and restores.
TEST (SavedSong, HostsReadBackTheValuesThePlugInUsesAndSaves)
{
    auto processor = makeProcessor();
    auto& list = processor->getParameters();
    const auto published = hostParameters (*processor);

    auto used = [&list] (juce::AudioProcessorParameter* p) {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        return ranged->convertTo0to1 (list.getParameter (ranged->getParameterID().getIntValue()));
    };

    std::vector<float> readBack;
    for (auto* p : published)
    {
        // Off every grid: a third of the way between two steps of any stepped range here.
        p->setValueNotifyingHost (p->getValue() < 0.5f ? 0.806f : 0.194f);
        EXPECT_EQ (p->getValue(), used (p)) << p->getName (64) << " right after the host set it";
    }
    for (auto* p : published)
        readBack.push_back (p->getValue());

    const auto saved = stateOf (*processor);
    for (auto* p : published)
        p->setValueNotifyingHost (1.0f - p->getValue());
    loadState (*processor, saved);
    for (int k = 0; k < published.size(); ++k)
        EXPECT_EQ (published[k]->getValue(), readBack[(size_t) k]) << published[k]->getName (64) << " after the state came back";
}

// With the amp off, the direct road leaves headroom: open chords up to all nine strings, at the
// velocities that sound loudest, peak below -1 dBFS at the default settings.
TEST (SavedSong, AmpOffLeavesHeadroomForAFullChord)
{
    auto processor = makeProcessor();
    processor->getParameters().setParameter (188, 0.0f);

    struct Case { std::vector<int> keys; int velocity; };
    const Case cases[] = { { { 40, 45, 50, 55, 59, 64 }, 105 }, { { 40, 47, 52, 56, 59, 64 }, 126 },
                           { { 25, 30, 35, 40, 45, 50, 55, 59, 64 }, 126 }, { { 25, 30, 35, 40, 45, 50, 55, 59, 64 }, 127 } };
    for (const auto& c : cases)
    {
        processor->prepareToPlay (hostRate, hostBlock);
        std::vector<Note> chord;
        for (int key : c.keys)
            chord.push_back ({ 0, key, c.velocity, 20000 });
        const float peak = peakDb (renderNotes (*processor, chord, 24576), 0, 24576);
        EXPECT_LT (peak, -1.0f) << c.keys.size() << " strings at velocity " << c.velocity;
        EXPECT_GT (peak, -30.0f) << c.keys.size() << " strings at velocity " << c.velocity;
    }
}
