/*
 * Draws the reverb page and a spectral waterfall of the chosen impulse response, and routes the
 * page's widgets to the parameter list and the host API. IRSpectrumUI works in two steps.
 * updateIRData cuts nine windowed FFT slices from the response and normalises them, then
 * updatePaths turns the stored slices into one stroked path per row, which paint draws.
 * VKReverbUIV1 builds and lays out the widgets, mirrors each knob into its text field, and writes
 * paired values once a drag ends. It re-runs the analysis under the reverb unit's shape lock
 * whenever type, size or tone changes, and a metering callback set on the frame polls the unit's
 * level history into the two meters.
 */
#include "gui/fx/VKReverbUIV2.h"

#include "base/GrwLog.h"
#include "base/VKPluginExtAPI.h"
#include "effects/VKFxModuleV1.h"
#include "gui/presets/PresetBar.h"
#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKLabels.h"
#include "gui/widgets/VKMeters.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "gui/widgets/VKSliders.h"
#include "gui/widgets/VKTextSlider.h"
#include "params/KORParameterList.h"
#include "performance/KORParameterIndices.h"

#include <BinaryDataCommon.h>

#include <cmath>

// Expands to the data pointer and the byte size of one embedded image, the two arguments the image
// loaders below take.
#define GRW_REVERB_IMAGE(n) BinaryDataCommon::temp_binary_data_##n, BinaryDataCommon::temp_binary_data_##n##Size

// Meter positions in page pixels; the send slider at x 1199 sits in the gap between the two
// meters.
const juce::Rectangle<int> VKReverbUIV1::inMeterBound_ { 1165, 43, 35, 201 };
const juce::Rectangle<int> VKReverbUIV1::outMeterBound_ { 1211, 43, 35, 201 };

//==============================================================================
IRSpectrumUI::IRSpectrumUI() : fftBuffer ((size_t) (2 * fftSize), 0.0f), window ((size_t) fftSize)
{
    // The waterfall is display only: clicks pass through to whatever lies below it.
    setInterceptsMouseClicks (false, false);
    double sum = 0.0;
    // Four-term Blackman-Harris window over the full frame, with p running from 0 to 2π.
    for (int i = 0; i < fftSize; ++i)
    {
        const double p = juce::MathConstants<double>::twoPi * i / (fftSize - 1);
        window[(size_t) i] = (float) (0.35875 - 0.48829 * std::cos (p) + 0.14128 * std::cos (2.0 * p) - 0.01168 * std::cos (3.0 * p));
        sum += window[(size_t) i];
    }
    // Scales the window so its samples sum to fftSize (mean 1), which keeps windowed magnitudes
    // comparable to unwindowed ones.
    for (auto& v : window)
        v = (float) (v * fftSize / sum);
    // Each later row sits 10 px further right and 5 px lower, so row 0 is at the back. Row 0 spans
    // 11..368 at y 124 and row 11 spans 0..478 at y 179. The curve part, from curveStartX to
    // rowEndX, is 357 px wide on every row.
    for (int r = 0; r < numRows; ++r)
    {
        rowStartX[r] = 11 - r;
        curveStartX[r] = 11 + 10 * r;
        rowEndX[r] = 478 - (numRows - 1 - r) * 10;
        baselineY[r] = 125 + 5 * r - 1;
    }
    // Sized for every row, though only the first numSlices entries ever get a value.
    minima.assign ((size_t) numRows, 0.0f);
}

void IRSpectrumUI::updateIRData (const juce::AudioBuffer<float>& response, float sampleRate)
{
    responseRate = sampleRate;
    // Peak starts at -80 dB, so a silent response (all bins at -130) gets offset 55 and sits at
    // -75 dB instead of being lifted to -25.
    float peak = -80.0f;
    // Rebuilt from scratch each time; slices grows to exactly numSlices below, which updatePaths
    // checks before drawing.
    minima.assign ((size_t) numRows, 0.0f);
    slices.clear();
    const int n = response.getNumSamples();
    // Slices start at 5 %, 10 % … 45 % of the response. With 88200 samples the hop is 4410 and
    // slice 8 starts at 39690. Fewer than 20 samples give a hop of 0, so every slice then reads
    // from sample 0.
    const int hop = (int) (0.05 * n);
    // Only channel 0 is analysed; a buffer without channels yields all-silent slices.
    const float* data = response.getNumChannels() > 0 ? response.getReadPointer (0) : nullptr;

    for (int s = 0; s < numSlices; ++s)
    {
        // The real-only transform needs a 2*fftSize buffer; zeroing it also pads, as silence, any
        // part of the frame past the response's end.
        std::fill (fftBuffer.begin(), fftBuffer.end(), 0.0f);
        const int start = (s + 1) * hop;
        // A short response ends inside its last slices: what lies past its end reads as silence.
        const int available = data != nullptr ? juce::jlimit (0, fftSize, n - start) : 0;
        if (available > 0)
            std::copy (data + start, data + start + available, fftBuffer.begin());
        juce::FloatVectorOperations::multiply (fftBuffer.data(), window.data(), fftSize);
        // With the flag set, only bins up to Nyquist are produced, as interleaved real/imaginary
        // pairs; this is why numBins is fftSize/2 + 1.
        fft.performRealOnlyForwardTransform (fftBuffer.data(), true);
        std::vector<double> levels ((size_t) numBins);
        for (int k = 0; k < numBins; ++k)
        {
            // Magnitude is scaled by 1/fftSize and then taken in dB with a floor of -130, which
            // also covers an exact zero, where log10 would be -inf.
            const float m = std::hypot (fftBuffer[(size_t) (2 * k)], fftBuffer[(size_t) (2 * k + 1)]) * (1.0f / (float) fftSize);
            const float db = m > 0.0f ? 20.0f * std::log10 (m) : -130.0f;
            levels[(size_t) k] = db > -130.0f ? db : -130.0f;
        }
        // Tracks the loudest bin over all slices, so the slices keep their levels relative to each
        // other.
        peak = juce::jmax (peak, (float) *std::max_element (levels.begin(), levels.end()));
        slices.push_back (std::move (levels));
    }

    // Shifts every slice so the overall peak lands at -25 dB; for example, a peak of -10 dB gives
    // an offset of -15.
    const float offset = -25.0f - peak;
    for (size_t s = 0; s < slices.size(); ++s)
    {
        for (auto& v : slices[s])
            v += offset;
        // Per-slice floor after the shift; updatePaths measures each curve's height from it.
        minima[s] = (float) *std::min_element (slices[s].begin(), slices[s].end());
    }
}

double IRSpectrumUI::levelAt (const std::vector<double>& slice, double f) const
{
    // Interpolates linearly between the two bins around f, with bins taken as binSpacing apart
    // (44100/2048 ≈ 21.53 Hz). For f = 100 Hz, u is 4 (86.13 Hz), so bin 4 is weighted 0.356 and
    // bin 5 is weighted 0.644.
    const double reciprocal = 1.0 / binSpacing;
    // Clamped so that u + 1 stays in range; above the last bin pair, the formula extrapolates
    // along the final segment.
    const int u = juce::jlimit (0, numBins - 2, (int) std::floor (f * reciprocal));
    const double xu = u * binSpacing;
    return (slice[(size_t) u] * (xu + binSpacing - f) + slice[(size_t) u + 1] * (f - xu)) * reciprocal;
}

void IRSpectrumUI::updatePaths()
{
    // All paths are emptied first, so an incomplete analysis leaves nothing to draw and paint
    // returns early.
    for (auto& p : paths)
        p.clear();
    if ((int) slices.size() != numSlices)
    {
        repaint();
        return;
    }
    // A flat row is a bare baseline. It is used for the pre-delay rows at the back and for any
    // rows left over after the nine slices.
    const auto flatRow = [this] (int r) {
        paths[r].startNewSubPath ((float) rowStartX[r], (float) baselineY[r]);
        paths[r].lineTo ((float) rowEndX[r], (float) baselineY[r]);
    };
    for (int r = 0; r < preDelayRows; ++r)
        flatRow (r);
    // Slice s goes to row preDelayRows + s. With at most 3 pre-delay rows, the nine slices always
    // fit the 12 rows.
    for (int r = preDelayRows; r < preDelayRows + numSlices && r < numRows; ++r)
    {
        const int s = r - preDelayRows;
        const int a = curveStartX[r], b = rowEndX[r], t = baselineY[r];
        const int width = b - a;
        // The width is 357 on every row, which gives 178 points 2 px apart.
        const int points = (int) (width * 0.5);
        // Frequencies step logarithmically from 10^1.699 ≈ 50 Hz towards Nyquist. At 44100 Hz the
        // step is (4.343 - 1.699) * 2/357 ≈ 0.0148 decades, so point 177 reads about 10^4.32 ≈ 21
        // kHz.
        const float step = (std::log10 (responseRate * 0.5f) - 1.699f) * (2.0f / (float) width);
        // The maximum curve height shrinks 15 % per slice: 125 px for slice 0 and (int)(0.85^8 *
        // 125) = 34 px for slice 8.
        const int h = (int) (std::pow (0.85f, (float) s) * 125.0f);
        const double minimum = minima[(size_t) s];
        auto& path = paths[r];
        path.startNewSubPath ((float) rowStartX[r], (float) t);
        path.lineTo ((float) a, (float) t);
        float exponent = 1.699f;
        bool first = true;
        for (int k = 0; k < points; ++k)
        {
            const double level = levelAt (slices[(size_t) s], (double) std::pow (10.0f, exponent));
            exponent += step;
            const int x = a + 2 * (k + 1);
            // Height is the level above the slice's floor as a share of |minimum|, times h. With
            // minimum -100, level -50 and h 125, the point sits 62 px above the baseline. Levels
            // at or below the floor stay on the baseline.
            const double y = minimum >= level ? t : t - (int) ((level - minimum) / std::abs (minimum) * h);
            // The first 17 points, those within 35 px of the curve start, are computed but not
            // drawn; the exponent still advances past them.
            if (x - a < 35)
                continue;
            // The first drawn point, at a + 36, is reached by a quadratic bend with its control
            // point at a + 17, so the curve leaves the baseline smoothly.
            if (first)
                path.quadraticTo ((float) a + 17.0f, (float) y, (float) x, (float) y);
            else
                path.lineTo ((float) x, (float) y);
            first = false;
        }
        // Each row returns to its baseline at rowEndX.
        path.lineTo ((float) b, (float) t);
    }
    for (int r = preDelayRows + numSlices; r < numRows; ++r)
        flatRow (r);
    repaint();
}

void IRSpectrumUI::paint (juce::Graphics& g)
{
    // Nothing is drawn until updatePaths has built a full set of paths.
    if (paths[0].isEmpty())
        return;
    const float c = 0.9f / (float) (numRows - 1);
    for (int r = 0; r < numRows; ++r)
    {
        // Drawing stops at the first empty row.
        if (paths[r].isEmpty())
            break;
        // Pre-delay rows take alpha 0.1, 0.2 and 0.3. Slice rows fade from fully opaque by 0.9/11
        // ≈ 0.082 per row, so row 11 with no pre-delay ends at 0.1.
        const float a = r < preDelayRows ? (float) (r + 1) * 0.1f : 1.0f - (float) (r - preDelayRows) * c;
        // Clamped to 0..255; the factor 255.996 lets values just under 1 still reach 255.
        const auto alpha = (juce::uint8) (a >= 1.0f ? 0xff : a <= 0.0f ? 0 : (int) (a * 255.996f));
        g.setColour (juce::Colour (0x00b0ee).withAlpha (alpha));
        g.strokePath (paths[r], juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }
}

//==============================================================================
VKReverbUIV1::VKReverbUIV1 (VKPluginExtAPI* services, KORParameterList* parameterList, juce::Image backgroundImage)
    : frame (*this, *this, services, parameterList, reverbOnOffParameter, 4, FxPage::reverb), background (backgroundImage), api (services), list (parameterList)
{
    // The page registers itself as the control bound to the type parameter.
    bindToParameter (list, reverbTypeParameter, this);
    auto* fx = FxPage::rackOf (list);
    // reverb stays null when no rack is found; every later use checks for this.
    reverb = fx != nullptr ? &fx->reverb : nullptr;
    setOpaque (true);

    const auto bar = juce::ImageCache::getFromMemory (GRW_REVERB_IMAGE (52));
    // Both meters share the same bar image and the -60..0 dB range.
    inMeter = std::make_unique<FXMeter> (bar, -60.0f, 0.0f, -60.0f);
    outMeter = std::make_unique<FXMeter> (bar, -60.0f, 0.0f, -60.0f);
    // Each of size, pre-delay, treble and bass has a knob and a text field. sliderValueChanged
    // keeps each pair in step, and the value goes to the host only when a drag ends.
    sizeKnob = std::make_unique<VKKnob> (this, 1.0, GRW_REVERB_IMAGE (429), list, reverbSizeParameter);
    preDelayKnob = std::make_unique<VKKnob> (this, 1.0, GRW_REVERB_IMAGE (429), list, reverbPreDelayParameter);
    // Bass and treble cut or boost around 0 dB: their arcs start at the centre.
    const auto* bipolar = BinaryDataCommon::bipolar_knob;
    const int bipolarSize = BinaryDataCommon::bipolar_knobSize;
    trebleKnob = std::make_unique<VKKnob> (this, 0.1, bipolar, bipolarSize, list, reverbTrebleGainParameter);
    bassKnob = std::make_unique<VKKnob> (this, 0.1, bipolar, bipolarSize, list, reverbBassGainParameter);
    typeButtons[0] = std::make_unique<FXRadioButton> (this, GRW_REVERB_IMAGE (35));
    typeButtons[1] = std::make_unique<FXRadioButton> (this, GRW_REVERB_IMAGE (36));
    typeButtons[2] = std::make_unique<FXRadioButton> (this, GRW_REVERB_IMAGE (33));
    typeButtons[3] = std::make_unique<FXRadioButton> (this, GRW_REVERB_IMAGE (34));
    nameLabel = std::make_unique<FXLabel> (nullptr, 0, "IRName");
    nameLabel->setFont (VKLookAndFeelV1::widgetFontInfo_.get().getFont());
    nameLabel->setJustificationType (juce::Justification::centred);
    nameLabel->setColour (juce::Label::textColourId, juce::Colour (0xff00b0ec));
    preDelayIcon = std::make_unique<FXLabel> (GRW_REVERB_IMAGE (24), "PreDelayIcon");
    sizeField = std::make_unique<VKTextSlider> (this, 1.0, GRW_REVERB_IMAGE (38), list, reverbSizeParameter, "SizeSlider", false);
    preDelayField = std::make_unique<VKTextSlider> (this, 1.0, GRW_REVERB_IMAGE (38), list, reverbPreDelayParameter, "PreDelaySlider", false);
    bassField = std::make_unique<VKTextSlider> (this, 0.1, GRW_REVERB_IMAGE (38), list, reverbBassGainParameter, "BassSlider", false);
    trebleField = std::make_unique<VKTextSlider> (this, 0.1, GRW_REVERB_IMAGE (38), list, reverbTrebleGainParameter, "TrebleSlider", false);
    sendSlider = std::make_unique<FXSlider> (this, 0.1, GRW_REVERB_IMAGE (51), list, reverbSendParameter);
    sendField = std::make_unique<VKTextSlider> (this, 0.1, GRW_REVERB_IMAGE (38), list, reverbSendParameter, "SendSlider", false);
    volumeIcon = std::make_unique<FXLabel> (GRW_REVERB_IMAGE (28), "VolumeLabel");
    volumeField = std::make_unique<VKTextSlider> (this, 0.1, GRW_REVERB_IMAGE (38), list, reverbVolumeParameter, "VolGainSlider", false);
    bassSwitch = std::make_unique<FXStateButton> (this, GRW_REVERB_IMAGE (17), list, reverbBassOnParameter);
    trebleSwitch = std::make_unique<FXStateButton> (this, GRW_REVERB_IMAGE (27), list, reverbTrebleOnParameter);
    // The lock has no parameter (null list, index -1); its state lives in the reverb unit and is
    // written by buttonClicked.
    sendLock = std::make_unique<FXStateButton> (this, GRW_REVERB_IMAGE (21), nullptr, -1);
    sizeField->setValueSuffix ("%");
    preDelayField->setValueSuffix ("ms");
    bassField->setValueSuffix ("dB");
    trebleField->setValueSuffix ("dB");
    volumeField->setValueSuffix ("dB");
    sendField->setValueSuffix ("dB");

    // Tooltip keys go through juce::translate, so the shown text comes from the active
    // translation, or is the key itself when none matches.
    const std::pair<juce::SettableTooltipClient*, const char*> tips[] = {
        { inMeter.get(), "InMeter" }, { outMeter.get(), "OutMeter" }, { sizeKnob.get(), "ReverbRoomSize" },
        { preDelayKnob.get(), "ReverbPreDelay" }, { trebleKnob.get(), "ReverbTrebleGain" }, { bassKnob.get(), "ReverbBassGain" },
        { typeButtons[0].get(), "ReverbRoom" }, { typeButtons[1].get(), "ReverbSHall" }, { typeButtons[2].get(), "ReverbHall" },
        { typeButtons[3].get(), "ReverbLHall" }, { sizeField.get(), "ReverbRoomSize" }, { preDelayField.get(), "ReverbPreDelay" },
        { bassField.get(), "ReverbBassGain" }, { trebleField.get(), "ReverbTrebleGain" }, { sendSlider.get(), "ReverbSendLevel" },
        { sendField.get(), "ReverbSendLevel" }, { volumeField.get(), "ReverbVolGain" }, { bassSwitch.get(), "ReverbBassGainSwitch" },
        { trebleSwitch.get(), "ReverbTrebleGainSwitch" }, { sendLock.get(), "ReverbSendLock" },
    };
    for (const auto& t : tips)
        t.first->setTooltip (juce::translate (t.second));

    // Starts the lock button in the unit's stored state without notifying, so buttonClicked does
    // not write the state back.
    if (fx != nullptr)
        sendLock->setToggleState (fx->reverb.sendLocked.load(), juce::dontSendNotification);
    irView = std::make_unique<IRSpectrumUI>();

    // The order of adding decides z-order: later children paint above earlier ones, so the widgets
    // added after the frame's part lie on top of it.
    for (juce::Component* c : std::initializer_list<juce::Component*> { inMeter.get(), outMeter.get() })
        addAndMakeVisible (c);
    frame.addToPage();
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             sizeKnob.get(), preDelayKnob.get(), trebleKnob.get(), bassKnob.get(), typeButtons[0].get(), typeButtons[1].get(),
             typeButtons[2].get(), typeButtons[3].get(), nameLabel.get(), preDelayIcon.get(), sizeField.get(), preDelayField.get(),
             bassField.get(), trebleField.get(), sendSlider.get(), sendField.get(), volumeIcon.get(), volumeField.get(),
             bassSwitch.get(), trebleSwitch.get(), sendLock.get(), irView.get() })
        addAndMakeVisible (c);
    setLookAndFeel (&VKLookAndFeelV1::getDefault());
    // Metering is set up only when a unit exists; its callbacks switch history recording, poll the
    // history on each tick and clear it.
    if (reverb != nullptr)
        frame.setMetering ({ 50, [this] (bool on) { reverb->historyEnabled = on; }, [this] { return showHistory(); }, [this] { clearHistory(); } });
}

VKReverbUIV1::~VKReverbUIV1()
{
    // Metering stops first so no tick reaches showHistory while members are being torn down; then
    // the unit stops recording and drops what it holds.
    frame.stopMetering();
    if (reverb != nullptr)
    {
        reverb->historyEnabled = false;
        reverb->clearHistory();
    }
    // Detaches the look-and-feel before the component goes away.
    setLookAndFeel (nullptr);
}

void VKReverbUIV1::paint (juce::Graphics& g)
{
    const auto& picture = alternativeShown ? alternativeBackground : background;
    if (picture.isValid())
        g.drawImageAt (picture, 0, 0);
    else
        g.fillAll (juce::Colour (0xff1c1616));
}

void VKReverbUIV1::showAlternativeBackground (bool show)
{
    // Repaints only on an actual change.
    if (show == alternativeShown)
        return;
    alternativeShown = show;
    repaint();
}

void VKReverbUIV1::resized()
{
    // Fixed pixel layout in page coordinates.
    frame.layout();
    inMeter->setBounds (inMeterBound_);
    outMeter->setBounds (outMeterBound_);
    sizeKnob->setBounds (929, 80, 54, 58);
    preDelayKnob->setBounds (929, 168, 54, 58);
    trebleKnob->setBounds (1015, 168, 54, 58);
    bassKnob->setBounds (1015, 80, 54, 58);
    typeButtons[0]->setBounds (184, 72, 60, 60);
    typeButtons[1]->setBounds (264, 72, 60, 60);
    typeButtons[2]->setBounds (184, 152, 60, 60);
    typeButtons[3]->setBounds (264, 152, 60, 60);
    nameLabel->setBounds (350, 250, 80, 26);
    preDelayIcon->setBounds (587, 250, 26, 26);
    sizeField->setBounds (426, 250, 60, 26);
    preDelayField->setBounds (616, 250, 60, 26);
    bassField->setBounds (711, 250, 60, 26);
    trebleField->setBounds (806, 250, 60, 26);
    sendSlider->setBounds (1199, 43, 13, 201);
    sendField->setBounds (1175, 258, 60, 26);
    volumeIcon->setBounds (493, 250, 26, 26);
    volumeField->setBounds (521, 250, 60, 26);
    bassSwitch->setBounds (682, 250, 26, 26);
    trebleSwitch->setBounds (777, 250, 26, 26);
    sendLock->setBounds (1151, 263, 18, 18);
    irView->setBounds (368, 42, 479, 180);
    // Re-reads the type and rebuilds the waterfall now that the view has its bounds.
    onRevTypeChanged();
}

void VKReverbUIV1::refreshView (int t)
{
    if (reverb == nullptr)
        return;
    const int held = reverb->getNumImpulseResponses();
    // Rejects types outside the responses held; the user type is shown only when the unit holds
    // five responses.
    if (t < 0 || t >= held || (t == VKReverbV1::userType && held != 5))
        return;
    auto* ir = reverb->getImpulseResponse (t);
    if (ir == nullptr)
        return;
    // The view refers into the response's own buffers: analyse it while no reshaping runs.
    {
        const std::lock_guard<std::mutex> lock (reverb->getShapeLock());
        juce::AudioBuffer<float> view;
        ir->getProcessedAudioBuffer (view, ir->maxPreDelaySamples);
        irView->updateIRData (view, ir->sampleRate);
    }
    // Paths are built after the lock is released, because they read only the stored slices.
    irView->updatePaths();
}

void VKReverbUIV1::onRevTypeChanged()
{
    if (list != nullptr)
        onRevTypeChanged ((int) list->getParameter (reverbTypeParameter));
}

void VKReverbUIV1::onRevTypeChanged (int t)
{
    static const char* const names[5] = { "Room", "Small Hall", "Hall", "Large Hall", "3rd Party" };
    // Type 4 has a name but no button, so all four buttons turn off for it. Any other out-of-range
    // value leaves the label and buttons as they are, and refreshView then rejects it.
    if (t >= 0 && t <= 4)
    {
        nameLabel->setText (names[t], juce::dontSendNotification);
        for (int i = 0; i < 4; ++i)
            typeButtons[i]->setToggleState (i == t, juce::dontSendNotification);
    }
    refreshView (t);
}

void VKReverbUIV1::onRoomSizeOrFreqRespChanged()
{
    // Keeps the current type and only reanalyses its response.
    if (list != nullptr)
        refreshView ((int) list->getParameter (reverbTypeParameter));
}

void VKReverbUIV1::updatePreDelayRows()
{
    if (list == nullptr)
        return;
    const int p = (int) list->getParameter (reverbPreDelayParameter);
    // One empty row per 125 units of pre-delay, at most three; for example, 300 gives 2 rows.
    const int rows = p < 125 ? 0 : p < 250 ? 1 : p < 375 ? 2 : 3;
    // Rebuilds only when the row count changes, since the slices themselves do not depend on it.
    if (rows == irView->preDelayRows)
        return;
    irView->preDelayRows = rows;
    irView->updatePaths();
}

void VKReverbUIV1::update()
{
    // Refreshes the label, the buttons and the waterfall from the stored type.
    onRevTypeChanged();
}

juce::Slider* VKReverbUIV1::partnerOf (juce::Slider* s) const
{
    const std::pair<juce::Slider*, juce::Slider*> pairs[] = { { sizeKnob.get(), sizeField.get() },
                                                             { preDelayKnob.get(), preDelayField.get() },
                                                             { bassKnob.get(), bassField.get() },
                                                             { trebleKnob.get(), trebleField.get() } };
    // The lookup works in both directions; the send and volume widgets have no partner.
    for (const auto& p : pairs)
    {
        if (s == p.first)
            return p.second;
        if (s == p.second)
            return p.first;
    }
    return nullptr;
}

void VKReverbUIV1::sliderValueChanged (juce::Slider* slider)
{
    if (auto* other = partnerOf (slider))
    {
        // Used only to tell a knob from a field in the log line.
        const bool knob = dynamic_cast<VKKnob*> (slider) != nullptr;
        const char* what = (slider == sizeKnob.get() || slider == sizeField.get())         ? "size"
                         : (slider == preDelayKnob.get() || slider == preDelayField.get()) ? "predelay"
                         : (slider == bassKnob.get() || slider == bassField.get())         ? "bass"
                                                                                           : "treble";
        GrwLog::info (juce::String ("reverb:") + what + (knob ? " knob" : " slider"));
        // Mirrors the value without notification, so the partner does not echo back here; the
        // parameter itself is written in sliderDragEnded.
        other->setValue (slider->getValue(), juce::dontSendNotification);
        return;
    }
    // Send and volume have no partner and go to the host on every change, not only at drag end.
    if (slider == sendSlider.get() || slider == sendField.get() || slider == volumeField.get())
        if (auto* control = dynamic_cast<VKAutomationControl*> (slider); control != nullptr && api != nullptr)
            api->setParameterFromGUI (control->index, (float) slider->getValue(), control);
}

void VKReverbUIV1::sliderDragStarted (juce::Slider* slider)
{
    FxPage::controlGesture (list, slider, true);
}

void VKReverbUIV1::sliderDragEnded (juce::Slider* slider)
{
    auto* control = dynamic_cast<VKAutomationControl*> (slider);
    // Only bound controls with a valid index end a gesture here.
    if (control == nullptr || control->index < 0 || api == nullptr || list == nullptr)
        return;
    if (partnerOf (slider) != nullptr)
    {
        // A knob or field pair writes once per gesture, at its end.
        api->setParameterFromGUI (control->index, (float) slider->getValue(), control);
        // Pre-delay changes only the number of empty rows; the other pairs need a new analysis.
        if (slider == preDelayKnob.get() || slider == preDelayField.get())
            updatePreDelayRows();
        else
            onRoomSizeOrFreqRespChanged();
    }
    // Every bound slider ends its gesture here, including send and volume, which were already
    // written during the drag.
    list->endParameterChangeGesture (control->index);
}

void VKReverbUIV1::buttonClicked (juce::Button* button)
{
    if (api == nullptr || list == nullptr)
        return;
    if (button == bassSwitch.get() || button == trebleSwitch.get())
    {
        GrwLog::info ("reverb:gain button");
        // The switch state goes to the host as 1 or 0 with no source control, and then the
        // waterfall is rebuilt.
        api->setParameterFromGUI (button == bassSwitch.get() ? reverbBassOnParameter : reverbTrebleOnParameter, button->getToggleState() ? 1.0f : 0.0f, nullptr);
        onRoomSizeOrFreqRespChanged();
        return;
    }
    if (button == sendLock.get())
    {
        GrwLog::info ("reverb:lock button");
        // The lock is stored in the unit, not in the parameter list.
        if (reverb != nullptr)
            reverb->setSendLocked (sendLock->getToggleState());
        return;
    }
    static const char* const lines[4] = { "reverb:room button", "reverb:small hall button", "reverb:hall button", "reverb:large hall button" };
    // At most one button matches; a click on any other button does nothing.
    for (int i = 0; i < 4; ++i)
        if (button == typeButtons[i].get())
        {
            GrwLog::info (lines[i]);
            // The type goes straight to the list, as one click, without a gesture; the page shows
            // it itself.
            list->setParameter (reverbTypeParameter, (float) i);
            onRevTypeChanged();
        }
}

void VKReverbUIV1::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Widgets are compared as ChangeBroadcaster pointers, whose address can differ from the widget
    // pointer under multiple inheritance. Changes from send and volume reach no branch.
    if (source == static_cast<juce::ChangeBroadcaster*> (preDelayKnob.get()) || source == static_cast<juce::ChangeBroadcaster*> (preDelayField.get()))
        updatePreDelayRows();
    else if (source == static_cast<juce::ChangeBroadcaster*> (sizeKnob.get()) || source == static_cast<juce::ChangeBroadcaster*> (sizeField.get())
             || source == static_cast<juce::ChangeBroadcaster*> (bassKnob.get()) || source == static_cast<juce::ChangeBroadcaster*> (bassField.get())
             || source == static_cast<juce::ChangeBroadcaster*> (trebleKnob.get()) || source == static_cast<juce::ChangeBroadcaster*> (trebleField.get())
             || source == bassSwitch.get() || source == trebleSwitch.get())
        onRoomSizeOrFreqRespChanged();
}

void VKReverbUIV1::clearHistory()
{
    for (auto* m : { inMeter.get(), outMeter.get() })
    {
        // Both meter readings drop to the -60 dB floor before the unit's history is cleared.
        m->value1 = m->value2 = -60.0f;
        m->repaint();
    }
    if (reverb != nullptr)
        reverb->clearHistory();
}

void VKReverbUIV1::visibilityChanged()
{
    // Passes visibility changes on to the frame's metering.
    frame.updateMetering();
}

bool VKReverbUIV1::showHistory()
{
    // An empty first ring means there is nothing new: the meters stay as they are and the call
    // returns false.
    if (reverb == nullptr || reverb->history[0].getSize() <= 0)
        return false;
    // Rings 0 and 1 are read as input left/right, and rings 2 and 3 as output left/right.
    const float inL = reverb->history[0].getValue(), inR = reverb->history[1].getValue();
    const float outL = reverb->history[2].getValue(), outR = reverb->history[3].getValue();
    FxPage::showLevels (*inMeter, inL, inR);
    FxPage::showLevels (*outMeter, outL, outR);
    return true;
}
