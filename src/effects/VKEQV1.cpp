/*
 * Runs the equaliser's bands in series on the audio thread and changes them with crossfades. Each
 * band's settings live in parallel vectors; bandFilters holds one filter per band, workingFilters
 * and workingFilterBands list those both activated and enabled, and a solo filter replaces them
 * while a band is soloed. Setters take the mutex, build new filters and install a FilterSwitch,
 * FilterFadeOut or FilterFadeIn with a number in switchState that processBlock dispatches on per
 * chunk. Replaced filters go to the graveyard, which collectGraveyard empties only while
 * switchState is 0, since a running crossfade may still use them.
 */
#include "effects/VKEQV1.h"
#include "effects/FxLog.h"

#include <algorithm>
#include <cmath>

namespace
{
// Chunk length of processBlock and size of each scratch buffer, so a switch or fade never gets
// more frames than its scratch holds.
constexpr int scratchFrames = 512;

juce::String onOff (bool initialised) { return initialised ? " initialized" : " not initialized"; }
} // namespace

FilterSwitch::FilterSwitch() : scratchLeft ((size_t) scratchFrames), scratchRight ((size_t) scratchFrames) {}

FilterSwitch::~FilterSwitch()
{
    // Only a switch that owns its sides deletes them; setSwitch and init clear ownsSides when they
    // hand the sides to the graveyard, so nothing is deleted twice.
    if (ownsSides)
    {
        delete newSide;
        delete oldSide;
    }
}

FilterFadeOut::FilterFadeOut() : scratchLeft ((size_t) scratchFrames), scratchRight ((size_t) scratchFrames) {}
FilterFadeIn::FilterFadeIn() : scratchLeft ((size_t) scratchFrames), scratchRight ((size_t) scratchFrames) {}

//==============================================================================
VKEQV1::VKEQV1()
    : frequencies ((size_t) numBands, 20.0f), gains ((size_t) numBands, 0.0f), qs ((size_t) numBands, 1.0f),
      orders ((size_t) numBands, 2), types ((size_t) numBands, 2), enabled ((size_t) numBands, false),
      activated ((size_t) numBands, false), emptyFilters (std::make_unique<std::vector<RBJFilter*>>())
{
    // Band 0 starts heard at 1000 Hz; the others start at 20 Hz, type 2, neither activated nor
    // enabled.
    frequencies[0] = 1000.0f;
    enabled[0] = true;
    activated[0] = true;
    // Builds the filters; initialized is set only afterwards, and while it is false setParam only
    // stores values.
    setSampleRate (44100.0f);
    initialized = true;
}

VKEQV1::~VKEQV1()
{
    filterSwitch.reset();
    fadeOut.reset();
    fadeIn.reset();
    // These filters were taken out of bandFilters without being buried, so they are deleted here.
    for (auto* f : retiredWorkingFilters)
        delete f;
    retiredWorkingFilters.clear();
}

void VKEQV1::bury (std::unique_ptr<SwitchableFilter> f)
{
    if (f != nullptr)
        graveyard.push_back (std::move (f));
}

void VKEQV1::collectGraveyard()
{
    // Callers hold the mutex, so processBlock is not running while the buried filters are freed.
    if (switchState.load() == 0)
        graveyard.clear();
}

void VKEQV1::setSampleRate (float rate)
{
    // An unchanged rate does nothing, not even the change message.
    if (rate == sampleRate)
        return;
    {
        const std::lock_guard<FxMutex> lock (mutex);
        sampleRate = rate;
        FxLog::line ("set EQ sample rate:" + juce::String (rate));
        // Analysis, crossfade and filters all follow the rate. init takes the mutex again, so this
        // nesting, like those in setParam, relies on FxMutex letting the thread that holds it lock
        // it a second time.
        reDeriveAnalysis (rate);
        crossFade.setSampleRate (rate);
        init();
    }
    // Listeners hear of the change after the lock is released.
    sendChangeMessage();
}

std::unique_ptr<RBJFilter> VKEQV1::createFilter (int band)
{
    const auto b = (size_t) band;
    const int kind = types[b];
    // Type 4 makes a low-pass cut and type 0 a high-pass cut; any other type becomes a biquad
    // whose type is clamped to 1..3.
    if (kind == 4 || kind == 0)
    {
        std::unique_ptr<LHPassFilter> f;
        if (kind == 4)
            f = std::make_unique<LowPassFilter>();
        else
            f = std::make_unique<HighPassFilter>();
        f->prepare (sampleRate, frequencies[b], orders[b], qs[b]);
        return f;
    }
    auto f = std::make_unique<BiquadFilter> (2);
    f->prepare (static_cast<RBJFilterType> (juce::jlimit (1, 3, kind)), sampleRate, frequencies[b], qs[b], gains[b]);
    return f;
}

void VKEQV1::doUpdateWorkingFiltersList_()
{
    // Rebuilt in band order, with workingFilterBands[i] naming the band of workingFilters[i];
    // callers that replace a band filter must call this, or the list keeps the old pointer.
    workingFilters.clear();
    workingFilterBands.clear();
    for (int b = 0; b < numBands && b < bandFilters.size(); ++b)
    {
        if (activated[(size_t) b] && enabled[(size_t) b])
        {
            workingFilters.push_back (bandFilters[b]);
            workingFilterBands.push_back (b);
        }
    }
}

std::unique_ptr<FilterSwitch> VKEQV1::makeSwitch (SwitchableFilter* newSide, SwitchableFilter* oldSide, bool owns, int band)
{
    // A switch shares the unit's crossfade; owns tells its destructor whether to delete both
    // sides.
    auto r = std::make_unique<FilterSwitch>();
    r->band = band;
    r->newSide = newSide;
    r->oldSide = oldSide;
    r->crossFade = &crossFade;
    r->ownsSides = owns;
    return r;
}

void VKEQV1::setSwitch (std::unique_ptr<FilterSwitch> r, int state)
{
    // The switch it replaces is abandoned where it stands; its sides may still be in the block
    // the audio thread finished last, never in the next one (we hold the mutex).
    if (filterSwitch != nullptr && filterSwitch->ownsSides)
    {
        bury (std::unique_ptr<SwitchableFilter> (filterSwitch->newSide));
        bury (std::unique_ptr<SwitchableFilter> (filterSwitch->oldSide));
        filterSwitch->ownsSides = false;
    }
    // The new switch fades from position 0, and switchState is written last.
    crossFade.setPosition (0);
    filterSwitch = std::move (r);
    switchState.exchange (state);
}

void VKEQV1::init (bool switchOver)
{
    const std::lock_guard<FxMutex> lock (mutex);
    collectGraveyard();

    // Filters still heard stay alive as the old side of the switch below.
    for (int b = bandFilters.size(); --b >= 0;)
    {
        // removeAndReturn takes a filter out of the array without deleting it.
        auto* f = bandFilters.removeAndReturn (b);
        if (! switchOver || std::find (workingFilters.begin(), workingFilters.end(), f) == workingFilters.end())
            bury (f);
    }
    // The previous switch-over's old filters wait in the graveyard with the rest.
    for (auto* f : retiredWorkingFilters)
        bury (f);
    retiredWorkingFilters.clear();

    for (int b = 0; b < numBands; ++b)
        bandFilters.add (createFilter (b).release());

    if (! switchOver)
    {
        // The audio thread is outside the block step while we hold the lock: whatever switch or
        // fade it ran ends here, and what it ran waits in the graveyard.
        if (filterSwitch != nullptr && filterSwitch->ownsSides)
        {
            bury (std::unique_ptr<SwitchableFilter> (filterSwitch->newSide));
            bury (std::unique_ptr<SwitchableFilter> (filterSwitch->oldSide));
            filterSwitch->ownsSides = false;
        }
        // Solo ends and its filter is buried; the list is rebuilt from the new filters and any
        // crossfade is cancelled, so the next block runs state 0 at once.
        soloInstanceIndex = -1;
        bury (std::move (soloFilter));
        doUpdateWorkingFiltersList_();
        crossFade.cancel();
        switchState.exchange (0);
        fadingOut = false;
        FxLog::line ("init, installed without a switch");
        return;
    }

    int state;
    // While soloing, the solo filter is what is heard: the old working filters can go, and state 3
    // fades from the solo filter, now held in retiredWorkingFilters, to the new working chain.
    if (soloInstanceIndex.load() >= 0)
    {
        soloInstanceIndex = -1;
        for (auto* f : workingFilters)
            bury (f);
        doUpdateWorkingFiltersList_();
        if (soloFilter != nullptr)
            retiredWorkingFilters.push_back (soloFilter.release());
        state = 3;
    }
    else
    {
        // Otherwise the old working filters stay as the old side, and state 5 fades from them to
        // the new ones.
        retiredWorkingFilters = workingFilters;
        doUpdateWorkingFiltersList_();
        state = 5;
    }
    setSwitch (makeSwitch (new SwitchableFilters (&workingFilters), new SwitchableFilters (&retiredWorkingFilters), true), state);
    FxLog::line ("init, fst:" + juce::String (state));
}

bool VKEQV1::isSounding (int band) const
{
    return std::find (workingFilterBands.begin(), workingFilterBands.end(), band) != workingFilterBands.end();
}

void VKEQV1::updateFilter (int band)
{
    auto f = createFilter (band);
    if (soloInstanceIndex.load() >= 0 || ! isSounding (band))
    {
        // Not heard: no switch. A band fading out may still run its old filter, so it is kept.
        bury (bandFilters[band]);
        bandFilters.set (band, f.release(), false);
        return;
    }
    // A heard band fades from its old filter, now in retiredFilter, to the new one in state 1; the
    // previous retiredFilter is buried first.
    bury (std::move (retiredFilter));
    retiredFilter.reset (bandFilters[band]);
    bandFilters.set (band, f.release(), false);
    setSwitch (makeSwitch (bandFilters[band], retiredFilter.get(), false, band), 1);
    FxLog::line ("updateFilter, fst:1");
}

std::unique_ptr<RBJFilter> VKEQV1::createSoloFilter (int band)
{
    const auto b = (size_t) band;
    const int t = types[b];
    const float f = frequencies[b], q = qs[b];
    // Types 0 and 1 solo through a fourth-order low-pass and types 3 and 4 through a fourth-order
    // high-pass, at the band's frequency.
    if (t == 0 || t == 1)
    {
        auto lp = std::make_unique<LowPassFilter>();
        lp->prepare (sampleRate, f, 4, 1.0f);
        return lp;
    }
    if (t == 3 || t == 4)
    {
        auto hp = std::make_unique<HighPassFilter>();
        hp->prepare (sampleRate, f, 4, 1.0f);
        return hp;
    }
    if (t == 2)
    {
        // A band-pass of width f/q whose edges have f as geometric mean: lower is the positive
        // root of lower² + bw·lower - f² = 0, upper is capped at 20 kHz. For 1000 Hz and q 1 the
        // edges are 618 and 1618 Hz, so the design gets centre 1118 Hz and bandwidth 1000 Hz.
        const float bw = f / q;
        const float lower = (std::sqrt (bw * bw + 4.0f * f * f) - bw) / 2.0f;
        const float upper = std::min (20000.0f, f * f / lower);
        auto bp = std::make_unique<BandPassFilter>();
        bp->prepare (sampleRate, (lower + upper) / 2.0f, upper - lower, 4);
        return bp;
    }
    // Any other type has no solo filter, and processBlock then passes the signal unfiltered while
    // soloing.
    return nullptr;
}

void VKEQV1::updateSoloFilterParameters (int band)
{
    if (band != soloInstanceIndex.load() || soloFilter == nullptr)
        return;
    const auto b = (size_t) band;
    const int t = types[b];
    const float f = frequencies[b], q = qs[b];
    if (t == 0 || t == 1 || t == 3 || t == 4)
    {
        // Cut types are redesigned at order 6 (they are created at 4), and only if the solo filter
        // already is a cut; a change of filter class goes through updateSoloFilter.
        if (auto* lh = dynamic_cast<LHPassFilter*> (soloFilter.get()))
            lh->prepare (sampleRate, f, 6, 1.0f);
    }
    else if (t == 2)
    {
        if (auto* bp = dynamic_cast<BandPassFilter*> (soloFilter.get()))
        {
            const float bw = f / q;
            const float lower = (std::sqrt (bw * bw + 4.0f * f * f) - bw) / 2.0f;
            const float upper = std::min (20000.0f, f * f / lower);
            // setParameters keeps the design's other values, where prepare would reset them to
            // defaults.
            bp->setParameters ({ { Dsp::idOrder, 6.0 }, { Dsp::idSampleRate, sampleRate },
                                 { Dsp::idFrequency, (lower + upper) / 2.0f }, { Dsp::idBandwidthHz, upper - lower } });
        }
    }
}

void VKEQV1::updateSoloFilter (int band)
{
    if (band != soloInstanceIndex.load())
        return;
    auto s = createSoloFilter (band);
    // The first solo filter goes in without a fade; a replacement fades from the old one in state
    // 4.
    if (soloFilter == nullptr)
    {
        soloFilter = std::move (s);
        return;
    }
    bury (std::move (retiredFilter));
    retiredFilter = std::move (soloFilter);
    soloFilter = std::move (s);
    setSwitch (makeSwitch (soloFilter.get(), retiredFilter.get(), false), 4);
    FxLog::line ("updateSolo, fst:4");
}

void VKEQV1::setSoloInstanceIndex (int index)
{
    // Checked before locking: an unchanged index does nothing.
    if (index == soloInstanceIndex.load())
        return;
    const std::lock_guard<FxMutex> lock (mutex);
    collectGraveyard();
    const int current = soloInstanceIndex.load();
    // Entering solo fades from a chain over the live working list to the new solo filter (state
    // 2).
    if (index >= 0 && current < 0)
    {
        bury (std::move (workingChain));
        workingChain = std::make_unique<SwitchableFilters> (&workingFilters);
        bury (std::move (soloFilter));
        soloFilter = createSoloFilter (index);
        soloInstanceIndex = index;
        setSwitch (makeSwitch (soloFilter.get(), workingChain.get(), false), 2);
        FxLog::line ("set solo index:" + juce::String (index) + "fst:2, switching from working filters to solo filter");
    }
    else if (index >= 0)
    {
        // Moving solo to another band fades from the old solo filter to the new one (state 4).
        bury (std::move (retiredFilter));
        retiredFilter = std::move (soloFilter);
        soloFilter = createSoloFilter (index);
        soloInstanceIndex = index;
        setSwitch (makeSwitch (soloFilter.get(), retiredFilter.get(), false), 4);
        FxLog::line ("set solo index:" + juce::String (index) + "fst:4, switching from solo filter to solo filter");
    }
    else if (current >= 0)
    {
        soloInstanceIndex = -1;
        // Leaving solo fades back to the working chain (state 3); without a solo filter the index
        // just clears.
        if (soloFilter != nullptr)
        {
            bury (std::move (workingChain));
            workingChain = std::make_unique<SwitchableFilters> (&workingFilters);
            setSwitch (makeSwitch (workingChain.get(), soloFilter.get(), false), 3);
            FxLog::line ("set solo index:-1fst:3, switching from solo filter to working filters");
        }
    }
}

void VKEQV1::startFadeOut()
{
    const std::lock_guard<FxMutex> lock (mutex);
    collectGraveyard();
    // Fades everything to the dry signal: from the solo filter or from the working filters to a
    // chain over the empty list; fadingOut stays set until the fade finishes or is cancelled.
    if (soloInstanceIndex.load() >= 0)
    {
        bury (std::move (workingChain));
        workingChain = std::make_unique<SwitchableFilters> (emptyFilters.get());
        setSwitch (makeSwitch (workingChain.get(), soloFilter.get(), false), 3);
        FxLog::line ("fadeout, fst:3, from solo filter to none");
    }
    else
    {
        setSwitch (makeSwitch (new SwitchableFilters (emptyFilters.get()), new SwitchableFilters (&workingFilters), true), 5);
        FxLog::line ("fadeout, fst:5, from working filters to none");
    }
    fadingOut = true;
}

void VKEQV1::fadeInWorkingInstances()
{
    const std::lock_guard<FxMutex> lock (mutex);
    collectGraveyard();
    // Filter state is cleared first, then state 7 fades from the dry signal to the working filters
    // or, while soloing, to the solo filter.
    for (auto* f : workingFilters)
        f->reset();
    auto r = std::make_unique<FilterFadeIn>();
    r->crossFade = &crossFade;
    if (soloInstanceIndex.load() >= 0 && soloFilter != nullptr)
    {
        soloFilter->reset();
        r->soloFilter = soloFilter.get();
    }
    else
    {
        r->filters = &workingFilters;
    }
    crossFade.setPosition (0);
    fadeIn = std::move (r);
    switchState.exchange (7);
}

void VKEQV1::fadeOutWorkingInstance (int band)
{
    const std::lock_guard<FxMutex> lock (mutex);
    collectGraveyard();
    // With no band heard there is nothing to fade.
    if (workingFilters.empty())
    {
        switchState.exchange (0);
        return;
    }
    // Copied before the rebuild below, so the fade still runs the departing band at its old
    // position.
    auto copy = std::make_unique<std::vector<RBJFilter*>> (workingFilters);
    const auto it = std::find (workingFilterBands.begin(), workingFilterBands.end(), band);
    // A band that was not heard needs only the rebuild.
    if (it == workingFilterBands.end())
    {
        doUpdateWorkingFiltersList_();
        return;
    }
    const int position = (int) (it - workingFilterBands.begin());
    doUpdateWorkingFiltersList_();
    auto r = std::make_unique<FilterFadeOut>();
    r->position = position;
    r->filters = std::move (copy);
    r->crossFade = &crossFade;
    crossFade.setPosition (0);
    fadeOut = std::move (r);
    switchState.exchange (6);
    FxLog::line ("fadeout, fst:6");
}

void VKEQV1::prepareBiquad (int band)
{
    const auto b = (size_t) band;
    // Redesigns the band's biquad in place; a filter of another class is left as it is.
    if (auto* bq = dynamic_cast<BiquadFilter*> (bandFilters[band]))
        bq->prepare (static_cast<RBJFilterType> (types[b]), sampleRate, frequencies[b], qs[b], gains[b]);
}

void VKEQV1::setMakeupGain (float db)
{
    outputGainDb = db;
    // dB to linear, with -100 dB and below muted: -6 dB gives about 0.501.
    outputGain = db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
}

void VKEQV1::setParam (int band, VKEQParamType type, float value)
{
    if (band < 0 || band >= numBands)
        return;
    // The band's settings are compared and stored under the lock too: automation on the audio
    // thread and a state or preset on another may set the same band at once.
    const std::lock_guard<FxMutex> serialised (mutex);
    const auto b = (size_t) band;
    const bool init = initialized.load();
    const auto log = [&] (const char* what, float v) {
        FxLog::line (juce::String (what) + juce::String (v) + " for instance:" + juce::String (band) + onOff (init));
    };

    switch (type)
    {
        case FilterType:
        {
            // A new type rebuilds the band filter, crossfading when it is heard, and the solo
            // filter, then refreshes the working list.
            const int k = (int) value;
            if (k == types[b])
                return;
            types[b] = k;
            log ("set filter type:", value);
            if (! init)
                return;
            const std::lock_guard<FxMutex> lock (mutex);
            collectGraveyard();
            updateFilter (band);
            updateSoloFilter (band);
            doUpdateWorkingFiltersList_();
            return;
        }
        case Q:
        {
            // Any other value takes effect: one the band ignored would be saved and come back
            // unlike what was heard.
            if (qs[b] == value)
                return;
            qs[b] = value;
            log ("set filter Q:", value);
            // Q reaches only the biquads, redesigned in place without a fade, and a type-2 solo
            // band-pass; cut filters just store it.
            if (! init || ! isBiquadKind (types[b]))
                return;
            const std::lock_guard<FxMutex> lock (mutex);
            prepareBiquad (band);
            if (types[b] == 2)
                updateSoloFilterParameters (band);
            return;
        }
        case Gain:
        {
            if (gains[b] == value)
                return;
            gains[b] = value;
            log ("set filter gain:", value);
            if (! init || ! isBiquadKind (types[b]))
                return;
            const std::lock_guard<FxMutex> lock (mutex);
            prepareBiquad (band);
            return;
        }
        case Order:
        {
            const int k = (int) value;
            if (k == orders[b])
                return;
            orders[b] = k;
            log ("set filter order:", value);
            // Order reaches only the cut filters, which are rebuilt at the new order through
            // updateFilter.
            if (! init || isBiquadKind (types[b]))
                return;
            const std::lock_guard<FxMutex> lock (mutex);
            collectGraveyard();
            updateFilter (band);
            doUpdateWorkingFiltersList_();
            return;
        }
        case Freq:
        {
            // Clamped before the comparison, so 25 kHz is stored as 20 kHz.
            const float v = juce::jlimit (20.0f, 20000.0f, value);
            if (frequencies[b] == v)
                return;
            frequencies[b] = v;
            log ("set filter frequency:", v);
            if (! init)
                return;
            const std::lock_guard<FxMutex> lock (mutex);
            if (isBiquadKind (types[b]))
                prepareBiquad (band);
            else if (auto* m = dynamic_cast<MITFilter*> (bandFilters[band]))
                m->setParameters ({ { Dsp::idFrequency, v } });
            updateSoloFilterParameters (band);
            return;
        }
        case Activated:
        case Enabled:
        {
            // A band is heard only with both flags set.
            const bool on = value > 0.5f;
            auto& flag = type == Activated ? activated : enabled;
            if (on == flag[b])
                return;
            flag[b] = on;
            log (type == Activated ? "set filter activated:" : "set filter enabled:", value);
            if (! init)
                return;
            const bool other = type == Activated ? enabled[b] : activated[b];
            if (on)
            {
                if (type == Activated && ! other)
                    return;
                const std::lock_guard<FxMutex> lock (mutex);
                collectGraveyard();
                if (type == Activated)
                {
                    // Activation builds a fresh filter; enabling keeps the existing one but clears
                    // its state. Either way the band joins the list at once, without a fade.
                    bury (bandFilters[band]);
                    bandFilters.set (band, createFilter (band).release(), false);
                    updateSoloFilter (band);
                }
                else
                {
                    bandFilters[band]->reset();
                }
                doUpdateWorkingFiltersList_();
                return;
            }
            if (type == Activated && ! other)
                return;
            // Turning off the soloed band drops it from the list, then leaves solo with a fade;
            // any other band fades out of the list.
            if (band == soloInstanceIndex.load())
            {
                {
                    const std::lock_guard<FxMutex> lock (mutex);
                    doUpdateWorkingFiltersList_();
                }
                setSoloInstanceIndex (-1);
            }
            else
            {
                fadeOutWorkingInstance (band);
            }
            return;
        }
    }
}

void VKEQV1::calculateAngularFreqsInLog10 (int numPoints, std::vector<float>& omegas) const
{
    omegas.resize ((size_t) std::max (0, numPoints));
    if (numPoints <= 0)
        return;
    const float step = numPoints > 1 ? (EQParamsRange::maxFreqInLog10 - EQParamsRange::minFreqInLog10) / (float) (numPoints - 1) : 0.0f;
    float lg = EQParamsRange::minFreqInLog10;
    for (int i = 0; i < numPoints; ++i)
    {
        // ω = 2πf / rate at the same log-spaced points as the spectrum display: 1000 Hz at 48 kHz
        // gives about 0.1309 rad per sample.
        omegas[(size_t) i] = std::pow (10.0f, lg) * (1.0f / sampleRate) * 6.2831855f;
        lg += step;
    }
}

//==============================================================================
void VKEQV1::runOne (SwitchableFilter& f, float* const* ch, int numChannels, int n) noexcept
{
    if (numChannels >= 2)
        f.process (n, ch);
    else
        f.processMono (n, ch[0]);
}

void VKEQV1::runList (const std::vector<RBJFilter*>& list, float* const* ch, int numChannels, int n, int skip) noexcept
{
    // skip is a list position, not a band; a negative value runs them all.
    for (size_t i = 0; i < list.size(); ++i)
        if ((int) i != skip)
            runOne (*list[i], ch, numChannels, n);
}

void VKEQV1::finishTransitions() noexcept
{
    const std::lock_guard<FxMutex> lock (mutex);
    // Ends every parameter glide at once, then any switch or fade; the switch object itself stays
    // installed.
    for (auto* f : bandFilters)
        f->finishGlide();
    if (soloFilter != nullptr)
        soloFilter->finishGlide();
    if (switchState.load() == 0)
        return;
    crossFade.cancel();
    switchState.exchange (0);
    fadingOut = false;
}

void VKEQV1::clearFilters() noexcept
{
    {
        // State is reset under the lock, then finishTransitions locks again on its own.
        const std::lock_guard<FxMutex> lock (mutex);
        for (auto* f : bandFilters)
            f->reset();
        for (auto* f : retiredWorkingFilters)
            f->reset();
        if (soloFilter != nullptr)
            soloFilter->reset();
    }
    finishTransitions();
}

void VKEQV1::finishSwitch (int numChannels) noexcept
{
    switchState.exchange (0);
    fadingOut = false;
    FxLog::realtime (numChannels >= 2 ? "switching finished, fst:0 in Stereo mode" : "switching finished, fst:0 in Mono mode", 0.0);
}

void VKEQV1::processSwitch (FilterSwitch& r, float* const* ch, int numChannels, int n) noexcept
{
    float* scratch[2] = { r.scratchLeft.data(), r.scratchRight.data() };
    // Scratch gets a copy of the input for the new side, while the old side filters the block in
    // place.
    for (int c = 0; c < numChannels; ++c)
        std::copy (ch[c], ch[c] + n, scratch[c]);
    if (r.newSide != nullptr)
        runOne (*r.newSide, scratch, numChannels, n);
    if (r.oldSide != nullptr)
        runOne (*r.oldSide, ch, numChannels, n);

    int fadeCount = n;
    // During a warm-up the block carries the old side only and the crossfade is held at 0. When
    // the warm-up ends inside the chunk, the fade covers the frames after it: length 1000,
    // position 800 and 512 frames leave 200, so processFrom is given 200 as its start and fades
    // 312 frames.
    if (r.warmUpPosition >= 0)
    {
        const int left = r.warmUpLength - r.warmUpPosition;
        if (left > n)
        {
            r.warmUpPosition += n;
            fadeCount = 0;
        }
        else
        {
            r.warmUpPosition = -1;
            fadeCount = n - left;
        }
        r.crossFade->setPosition (0);
    }
    if (fadeCount > 0)
        r.crossFade->processFrom (n, scratch, ch, numChannels, n - fadeCount);
    // Done once the warm-up is over and the crossfade has stopped.
    if (r.warmUpPosition < 0 && ! r.crossFade->isRunning())
        finishSwitch (numChannels);
}

void VKEQV1::processFadeOut (FilterFadeOut& r, float* const* ch, int numChannels, int n) noexcept
{
    float* scratch[2] = { r.scratchLeft.data(), r.scratchRight.data() };
    const auto& list = *r.filters;
    // The other bands filter the block in place; scratch copies that as the side without the band,
    // and the block then runs the fading band as well.
    runList (list, ch, numChannels, n, r.position);
    for (int c = 0; c < numChannels; ++c)
        std::copy (ch[c], ch[c] + n, scratch[c]);
    if (r.position >= 0 && r.position < (int) list.size())
        runOne (*list[(size_t) r.position], ch, numChannels, n);
    // The crossfade mixes scratch, the new side, with the block, the old side, into the block.
    r.crossFade->processFrom (n, scratch, ch, numChannels, 0);
    if (! r.crossFade->isRunning())
    {
        switchState.exchange (0);
        fadingOut = false;
    }
}

void VKEQV1::processFadeIn (FilterFadeIn& r, float* const* ch, int numChannels, int n) noexcept
{
    float* scratch[2] = { r.scratchLeft.data(), r.scratchRight.data() };
    // Scratch takes the filtered signal while the block keeps the dry one.
    for (int c = 0; c < numChannels; ++c)
        std::copy (ch[c], ch[c] + n, scratch[c]);
    if (r.soloFilter != nullptr)
        runOne (*r.soloFilter, scratch, numChannels, n);
    else if (r.filters != nullptr)
        runList (*r.filters, scratch, numChannels, n);
    r.crossFade->processFrom (n, scratch, ch, numChannels, 0);
    if (! r.crossFade->isRunning())
        switchState.exchange (0);
}

void VKEQV1::processBlock (float* const* channels, int numChannels, int n) noexcept
{
    if (n <= 0 || numChannels <= 0)
        return;
    // Channels past the second are left untouched.
    const int c = std::min (numChannels, 2);
    // Held for the whole block, so every setter that takes the mutex waits until the block ends.
    const std::lock_guard<FxMutex> lock (mutex);
    for (int done = 0; done < n; done += scratchFrames)
    {
        // switchState is read again per chunk, so a fade that ends mid-block leaves the remaining
        // chunks to state 0.
        const int len = std::min (scratchFrames, n - done);
        float* ch[2] = { channels[0] + done, c > 1 ? channels[1] + done : nullptr };
        switch (switchState.load())
        {
            case 0:
                if (soloInstanceIndex.load() >= 0)
                {
                    if (soloFilter != nullptr)
                        runOne (*soloFilter, ch, c, len);
                }
                else
                {
                    runList (workingFilters, ch, c, len);
                }
                break;
            case 1:
                if (filterSwitch != nullptr)
                {
                    // Every heard band but the switched one runs as usual, then the switch
                    // crossfades that band's old and new filter.
                    for (size_t i = 0; i < workingFilters.size(); ++i)
                        if (workingFilterBands[i] != filterSwitch->band)
                            runOne (*workingFilters[i], ch, c, len);
                    processSwitch (*filterSwitch, ch, c, len);
                }
                break;
            // These switch whole chains or solo filters, which the switch's two sides cover alone.
            case 2: case 3: case 4: case 5:
                if (filterSwitch != nullptr)
                    processSwitch (*filterSwitch, ch, c, len);
                break;
            case 6:
                if (fadeOut != nullptr)
                    processFadeOut (*fadeOut, ch, c, len);
                break;
            case 7:
                if (fadeIn != nullptr)
                    processFadeIn (*fadeIn, ch, c, len);
                break;
            default:
                break;
        }

        // Makeup gain per chunk, skipped at unity.
        const float g = outputGain.load (std::memory_order_relaxed);
        if (g != 1.0f)
            for (int k = 0; k < c; ++k)
                juce::FloatVectorOperations::multiply (ch[k], g, len);
    }
}
