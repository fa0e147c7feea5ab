#pragma once

#include "amp/VKCrossFade.h"
#include "effects/FxMutex.h"
#include "effects/VKEQFilters.h"
#include "effects/VKEQHistory.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <vector>

enum VKEQParamType : int
{
    FilterType = 0,
    Q = 1,
    Gain = 2,
    Order = 3,
    Freq = 4,
    Activated = 5,
    Enabled = 6
};

// A switch from an old to a new filtering: the old one plays alone while the new one warms up on
// the same input, then the two cross-fade.
struct FilterSwitch
{
    int band = -1;
    SwitchableFilter* newSide = nullptr;
    SwitchableFilter* oldSide = nullptr;
    int warmUpLength = 2205;
    int warmUpPosition = 0;
    VKCrossFade* crossFade = nullptr;
    std::vector<float> scratchLeft, scratchRight;
    bool ownsSides = false;

    FilterSwitch();
    ~FilterSwitch();
};

// One band fading out of the working chain, over its own copy of the chain.
struct FilterFadeOut
{
    int position = 0;
    std::unique_ptr<std::vector<RBJFilter*>> filters;
    VKCrossFade* crossFade = nullptr;
    std::vector<float> scratchLeft, scratchRight;
    bool ownsFilters = true;

    FilterFadeOut();
};

// The processed signal fading in over the dry one.
struct FilterFadeIn
{
    const std::vector<RBJFilter*>* filters = nullptr;
    RBJFilter* soloFilter = nullptr;
    VKCrossFade* crossFade = nullptr;
    std::vector<float> scratchLeft, scratchRight;

    FilterFadeIn();
};

// Eight-band parametric equaliser. Every change that would click runs the old and the new
// filtering side by side and cross-fades. Set-up runs on parameter and message threads under the
// equaliser's mutex; the block step holds it for the chunk. Nothing the audio thread may still
// run is freed before the transition that runs it is over, and the audio thread frees nothing.
class VKEQV1 : public VKEQHistory, public juce::ChangeBroadcaster
{
public:
    static constexpr int numBands = 8;

    VKEQV1();
    ~VKEQV1() override;

    void setSampleRate (float rate);
    // Rebuilds every band from its settings. The rebuilt bands take over through a switch from
    // what was heard; after a whole new set of settings (a state load, `switchOver` false) they
    // take over at once, cleared, and an equaliser the settings switched on or off is on or off
    // at once, so that nothing of the settings before is heard in the next note.
    void init (bool switchOver = true);
    std::unique_ptr<RBJFilter> createFilter (int band);
    void doUpdateWorkingFiltersList_();
    void updateFilter (int band);
    std::unique_ptr<RBJFilter> createSoloFilter (int band);
    void updateSoloFilter (int band);
    void updateSoloFilterParameters (int band);
    void setSoloInstanceIndex (int index);
    void startFadeOut();
    void fadeInWorkingInstances();
    void fadeOutWorkingInstance (int band);
    void setParam (int band, VKEQParamType type, float value);
    void setMakeupGain (float db);
    void calculateAngularFreqsInLog10 (int numPoints, std::vector<float>& omegas) const;

    // Audio thread: filters and make-up gain of one chunk (1 or 2 channels) in place.
    void processBlock (float* const* channels, int numChannels, int n) noexcept;

    // Either thread, only while nothing the equaliser filters is heard (its filters are clear
    // and its input silent since): a switch or fade under way, and the filters' glides, end
    // where they were heading.
    void finishTransitions() noexcept;
    // Set-up side: every filter back to silence, then finishTransitions().
    void clearFilters() noexcept;

    FxMutex& getMutex() noexcept { return mutex; }
    int getSwitchState() const noexcept { return switchState.load(); }
    int getNumWorkingFilters() const noexcept { return (int) workingFilters.size(); }

    juce::OwnedArray<RBJFilter> bandFilters;
    std::vector<RBJFilter*> workingFilters;
    std::vector<int> workingFilterBands;
    std::atomic<int> soloInstanceIndex { -1 };
    float sampleRate = 0.0f;
    // Written by the parameter thread; the audio thread applies it to the next chunk.
    std::atomic<float> outputGain { 1.0f };
    VKCrossFade crossFade { 0.1f, Decibel };
    std::atomic<int> switchState { 0 };
    std::atomic<bool> analysisEnabled { false };
    std::atomic<bool> initialized { false };
    std::vector<float> frequencies, gains, qs;
    std::vector<int> orders, types;
    std::vector<bool> enabled, activated;
    std::atomic<bool> eqOn { false };
    float outputGainDb = 0.0f;
    std::atomic<bool> fadingOut { false };

private:
    void processSwitch (FilterSwitch& r, float* const* ch, int numChannels, int n) noexcept;
    void processFadeOut (FilterFadeOut& r, float* const* ch, int numChannels, int n) noexcept;
    void processFadeIn (FilterFadeIn& r, float* const* ch, int numChannels, int n) noexcept;
    void runList (const std::vector<RBJFilter*>& list, float* const* ch, int numChannels, int n, int skip = -1) noexcept;
    static void runOne (SwitchableFilter& f, float* const* ch, int numChannels, int n) noexcept;
    void finishSwitch (int numChannels) noexcept;

    // Keeps a filter the audio thread may still run (a retired working set, a band fading out)
    // until no transition is under way.
    void bury (std::unique_ptr<SwitchableFilter> f);
    void bury (RBJFilter* f) { bury (std::unique_ptr<SwitchableFilter> (f)); }
    void collectGraveyard();
    void setSwitch (std::unique_ptr<FilterSwitch> r, int state);
    bool isSounding (int band) const;
    bool isBiquadKind (int kind) const noexcept { return kind >= 1 && kind <= 3; }
    void prepareBiquad (int band);
    std::unique_ptr<FilterSwitch> makeSwitch (SwitchableFilter* newSide, SwitchableFilter* oldSide, bool owns, int band = -1);

    std::vector<RBJFilter*> retiredWorkingFilters;
    FxMutex mutex;
    std::unique_ptr<FilterFadeOut> fadeOut;
    std::unique_ptr<FilterFadeIn> fadeIn;
    std::unique_ptr<FilterSwitch> filterSwitch;
    std::unique_ptr<RBJFilter> soloFilter;
    std::unique_ptr<SwitchableFilters> workingChain;
    std::unique_ptr<RBJFilter> retiredFilter;
    std::unique_ptr<std::vector<RBJFilter*>> emptyFilters;
    std::vector<std::unique_ptr<SwitchableFilter>> graveyard;
};
