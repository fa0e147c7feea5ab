/*
 * Draws an equaliser page: spectra of the signal before and after the equaliser in OpenGL, a
 * frequency grid, draggable band points with their response curves, and a row of fields for the
 * selected band. Spectrum data flows from the metering poll (showHistory) through setSpectra into
 * shared buffers under displayLock, and renderGL copies them out under the same lock on the GL
 * side before drawing. Band edits from fields, buttons or mouse drags go out through
 * setParameterFromGUI, and then the panel's point, curve and sum are recomputed. EQControlPanel
 * sends a change message whenever its selection moves, and VKEQUIV1 answers by rebinding its
 * fields to the new band's parameter indices.
 */
#include "gui/fx/VKEQUIV2.h"

#include "base/GrwLog.h"
#include "base/VKPluginExtAPI.h"
#include "effects/VKFxModuleV1.h"
#include "gui/presets/PresetBar.h"
#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKIndexButtons.h"
#include "gui/widgets/VKLabels.h"
#include "gui/widgets/VKPointMarkers.h"
#include "gui/widgets/VKMeters.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "gui/widgets/VKSliders.h"
#include "gui/widgets/VKTextSlider.h"
#include "params/KORParameterList.h"
#include "performance/KORParameterIndices.h"

#include <BinaryDataCommon.h>

#include <cmath>

using namespace juce::gl;

// Expands to the pointer and byte size of embedded image n, the two arguments the image widgets
// take.
#define GRW_EQ_IMAGE(n) BinaryDataCommon::temp_binary_data_##n, BinaryDataCommon::temp_binary_data_##n##Size

const juce::String EQGLCore::vertexShader_ =
    "attribute float frequency;\n"
    "attribute float amplitude;\n"
    "uniform float fftLength;\n"
    "uniform vec2 xRange;\n"
    "uniform vec2 yRange;\n"
    "uniform vec2 freqInLog10Range;\n"
    "uniform vec4 sourceColour;\n"
    "varying vec4 destinationColour;\n"
    "void main()\n"
    "{\n"
    "    destinationColour = sourceColour;\n"
    "    float ydB = log2 (amplitude / fftLength) / log2 (10.0) * 20.0;\n"
    "    float y = yRange.x + ((ydB + 90.0) / 90.0) * (yRange.y - yRange.x);\n"
    "    float x = xRange.x + (xRange.y - xRange.x) * (frequency - freqInLog10Range.x) / (freqInLog10Range.y - freqInLog10Range.x);\n"
    "    gl_Position = vec4 (x, y, 0.0, 1.0);\n"
    "}\n";

// gl_FragCoord counts window pixels from the bottom, so fragments at or below row fragYRange.x are
// dropped, which trims the band fills at the lower edge.
const juce::String EQGLCore::fragmentShader_ =
    "varying vec4 destinationColour;\n"
    "uniform vec2 fragYRange;\n"
    "void main()\n"
    "{\n"
    "    if (gl_FragCoord.y <= fragYRange.x)\n"
    "        discard;\n"
    "    gl_FragColor = destinationColour;\n"
    "}\n";

// The pixel rectangle, in component coordinates, that the spectra fill. Its width matches the
// grid's 1002 pixels.
const juce::Rectangle<int> EQGLCore::spectrumArea_ { 129, 48, 1002, 187 };
const juce::Rectangle<int> VKEQUIV1::outMeterBound_ { 1211, 43, 35, 201 };

namespace VKEQUIV2Geometry
{
// Returns numPoints log10 frequencies spaced evenly from the minimum to the maximum, both
// included: k = 0 gives the minimum and k = numPoints - 1 the maximum.
std::vector<float> logFrequencies()
{
    std::vector<float> f ((size_t) EQGLCore::numPoints);
    const float low = EQParamsRange::minFreqInLog10, high = EQParamsRange::maxFreqInLog10;
    for (size_t k = 0; k < f.size(); ++k)
        f[k] = low + (float) k * (high - low) / (float) (EQGLCore::numPoints - 1);
    return f;
}

// Maps a pixel column to clip space, with 0 going to -1 and width going to +1. For example, width
// 1000 and x 250 give -0.5. jmax keeps a zero width from dividing by zero.
float clipX (int x, int width)
{
    return (float) (2.0 * x / juce::jmax (1, width) - 1.0);
}

// Maps a pixel row to clip space with the axis flipped: row 0 goes to +1 and row height goes to
// -1.
float clipY (int y, int height)
{
    return (float) (1.0 - 2.0 * y / juce::jmax (1, height));
}

// The spectra are magnitudes of the equaliser's transform, whose length follows the sample rate:
// the view scales them by the length the analysis uses.
float transformLength (KORParameterList* list)
{
    // Without a rack, the view falls back to a transform length of 2048.
    const auto* fx = FxPage::rackOf (list);
    return fx != nullptr ? (float) fx->eq.getTransformLength() : 2048.0f;
}
} // namespace VKEQUIV2Geometry

namespace EG = VKEQUIV2Geometry;

namespace VKEQUIV2Bands
{
// First parameter index of each per-band field. The parameter for band b is base + b.
constexpr int type = eqFilterTypeFirstParameter, frequency = eqFrequencyFirstParameter, q = eqQFirstParameter,
              gain = eqGainFirstParameter, order = eqOrderFirstParameter, activated = eqActivatedFirstParameter,
              enabled = eqEnabledFirstParameter;

// Types 0 and 4 are the low and high cut designs (labels LCF and HCF below). They take a slope
// order instead of a gain or Q.
bool isCut (int t)
{
    return t == 0 || t == 4;
}
} // namespace VKEQUIV2Bands

namespace EB = VKEQUIV2Bands;

// The -90 dB level, 10^(-4.5) ≈ 3.16e-5. After the shader divides it by fftLength (2048, say), it
// sits near -156 dB, well under the plot's bottom, so band fills reach below the visible range.
float EQGLCore::floorAmplitude()
{
    return std::pow (10.0f, 0.05f * -90.0f);
}

// xRange and yRange hold the clip-space edges of spectrumArea_ inside area, with yRange running
// from the bottom edge to the top. fragYRange is given in window rows counted from the bottom, as
// gl_FragCoord uses.
EQGLCore::EQGLCore (juce::Rectangle<int> const& area, float fft)
    : xRange { EG::clipX (spectrumArea_.getX(), area.getWidth()), EG::clipX (spectrumArea_.getRight(), area.getWidth()) },
      yRange { EG::clipY (spectrumArea_.getBottom(), area.getHeight()), EG::clipY (spectrumArea_.getY(), area.getHeight()) },
      freqRange { EQParamsRange::minFreqInLog10, EQParamsRange::maxFreqInLog10 },
      fragYRange { (float) (area.getHeight() - 1 - (spectrumArea_.getBottom() - labelRowHeight)),
                   (float) (area.getHeight() - 1 - spectrumArea_.getY()) },
      frequencies (EG::logFrequencies()),
      indices (FxPage::bandIndices (numPoints)),
      fftLength (fft)
{
    // Both spectra start at the floor level.
    spectra[0].assign ((size_t) numPoints, floorAmplitude());
    spectra[1].assign ((size_t) numPoints, floorAmplitude());
}

// Releases any earlier program first so that a recreated context rebuilds it. Attributes are
// numbered 0 and 1, and uniforms 0 to 5, in the order listed here; renderGL relies on those
// numbers.
bool EQGLCore::initGL (juce::OpenGLContext& context)
{
    releaseGL();
    const bool built = program.build (context, vertexShader_, fragmentShader_, { "frequency", "amplitude" },
                                      { "fftLength", "xRange", "yRange", "freqInLog10Range", "sourceColour", "fragYRange" });
    // The shading language the driver compiled for, or an empty line when it would not.
    GrwLog::info (built ? "GLSL: v" + juce::String (juce::OpenGLShaderProgram::getLanguageVersion(), 2) : juce::String());
    return built;
}

void EQGLCore::releaseGL()
{
    program.release();
}

// Copies the y of up to numPoints entries from each source. If a source is shorter, the tail keeps
// its old values. Returns whether the caller needs a new frame.
bool EQGLCore::setSpectra (const std::vector<EQHistoryData>& input, const std::vector<EQHistoryData>& output,
                           float length)
{
    const std::lock_guard<std::mutex> lock (displayLock);
    const std::vector<EQHistoryData>* sources[2] = { &input, &output };
    // Leaving the floor state or a change of transform length forces a frame even when every value
    // matches.
    bool changed = atFloor || length != fftLength;
    fftLength = length;
    for (int s = 0; s < 2; ++s)
        for (size_t i = 0; i < (size_t) numPoints && i < sources[s]->size(); ++i)
        {
            // Floored so the shader's logarithm never meets zero.
            const float y = juce::jmax (floorAmplitude() * 1.0e-3f, (*sources[s])[i].y);
            changed = changed || spectra[s][i] != y;
            spectra[s][i] = y;
        }
    atFloor = false;
    return changed;
}

// Resets both spectra and flags the floor state, in which renderGL draws nothing.
void EQGLCore::dropToFloor()
{
    const std::lock_guard<std::mutex> lock (displayLock);
    for (auto& s : spectra)
        std::fill (s.begin(), s.end(), floorAmplitude());
    atFloor = true;
}

bool EQGLCore::isAtFloor() const
{
    const std::lock_guard<std::mutex> lock (displayLock);
    return atFloor;
}

float EQGLCore::transformLength() const
{
    const std::lock_guard<std::mutex> lock (displayLock);
    return fftLength;
}

// which & 1 selects the input (0) or the output (1) for any integer.
std::vector<float> EQGLCore::amplitudes (int which) const
{
    const std::lock_guard<std::mutex> lock (displayLock);
    return spectra[which & 1];
}

// Copies the spectra out under the lock, then issues the GL calls without holding it. Shapes 0 and
// 1 are the input fill and line, and shapes 2 and 3 the output fill and line.
void EQGLCore::renderGL (juce::OpenGLContext&, float scale)
{
    {
        const std::lock_guard<std::mutex> lock (displayLock);
        if (atFloor || ! program.isValid())
            return;
        drawSpectra[0] = spectra[0];
        drawSpectra[1] = spectra[1];
        drawLength = fftLength;
    }
    FxPage::beginDisplay();
    program.use();
    if (program.uniform (0) >= 0)
        glUniform1f (program.uniform (0), drawLength);
    if (program.uniform (1) >= 0)
        glUniform2f (program.uniform (1), xRange[0], xRange[1]);
    if (program.uniform (2) >= 0)
        glUniform2f (program.uniform (2), yRange[0], yRange[1]);
    if (program.uniform (3) >= 0)
        glUniform2f (program.uniform (3), freqRange[0], freqRange[1]);
    // gl_FragCoord is in physical pixels, so the clipping rows are scaled by the render scale.
    if (program.uniform (5) >= 0)
        glUniform2f (program.uniform (5), fragYRange[0] * scale, fragYRange[1] * scale);

    // One colour per shape in draw order: input fill, input line, output fill, output line.
    const float colours[4][4] = { { 1, 1, 1, 0.06f }, { 1, 1, 1, 0.15f }, { 1, 1, 1, 0.03f }, { 1, 1, 1, 0.5f } };
    for (int shape = 0; shape < 4; ++shape)
    {
        // A fill uses 2·numPoints vertices: first the spectrum itself, then the same frequencies
        // at the floor level, joined by the band indices.
        const bool band = shape % 2 == 0;
        const auto& amps = drawSpectra[shape / 2];
        drawPairs.resize ((band ? 4 : 2) * (size_t) numPoints);
        for (size_t i = 0; i < (size_t) numPoints; ++i)
        {
            drawPairs[2 * i] = frequencies[i];
            drawPairs[2 * i + 1] = amps[i];
            if (band)
            {
                drawPairs[2 * ((size_t) numPoints + i)] = frequencies[i];
                drawPairs[2 * ((size_t) numPoints + i) + 1] = floorAmplitude();
            }
        }
        if (program.uniform (4) >= 0)
            glUniform4f (program.uniform (4), colours[shape][0], colours[shape][1], colours[shape][2], colours[shape][3]);
        FxPage::drawPairs (drawPairs, band ? &indices : nullptr, numPoints, program.attribute (0), program.attribute (1), 1.0f,
                           GL_STATIC_DRAW);
    }
}

//==============================================================================
VKEQUIV1::VKEQUIV1 (VKPluginExtAPI* services, KORParameterList* parameterList, juce::Image background,
                    juce::OpenGLContext& context, juce::Rectangle<int> const& area)
    : GLSubComponent (context, background),
      EQGLCore (area, EG::transformLength (parameterList)),
      MultiParametersAutomationControl (parameterList, eqFilterTypeFirstParameter, eqBandsLastParameter, this),
      frame (*this, *this, services, parameterList, eqOnOffParameter, 3, FxPage::equaliser),
      api (services),
      list (parameterList)
{
    // The equaliser can be absent. In that case no band editor is made, and band and metering
    // features stay off.
    auto* fx = FxPage::rackOf (list);
    eq = fx != nullptr ? &fx->eq : nullptr;
    setOpaque (true);

    grid = std::make_unique<FrequencyLines>();
    if (eq != nullptr)
    {
        // The page is passed as the writer that the panel's parameter writes name as their sender.
        bandEditor = std::make_unique<EQControlPanel> (api, list, *eq, this);
        bandEditor->addChangeListener (this);
    }
    // Option i corresponds to filter type i (0 to 4), which matches the tooltip keys below.
    typeSelector = std::make_unique<VKImageIndexButton> (this, nullptr, -1,
                                                         std::vector<VKImageIndexButton::Option> { { GRW_EQ_IMAGE (9) }, { GRW_EQ_IMAGE (10) },
                                                                                                   { GRW_EQ_IMAGE (11) }, { GRW_EQ_IMAGE (8) },
                                                                                                   { GRW_EQ_IMAGE (7) } });
    const char* const typeKeys[] = { "LCF", "LSF", "PF", "HSF", "HCF" };
    for (int i = 0; i < typeSelector->optionButtons.size(); ++i)
        typeSelector->optionButtons[i]->setTooltip (juce::translate (typeKeys[i]));
    typeSelector->setAlwaysOnTop (true);

    bandLabel = std::make_unique<FXLabel> (nullptr, 0, "BandName");
    bandLabel->setFont (VKLookAndFeelV1::widgetFontInfo_.get().getFont());
    bandLabel->setJustificationType (juce::Justification::centred);
    // Bound to band 0 at first; updateControls rebinds it to the selected band.
    bandOnOff = std::make_unique<FXStateButton> (this, GRW_EQ_IMAGE (30), list, EB::enabled);
    // Bound to no parameter. Its clicks set the equaliser's solo index directly.
    soloButton = std::make_unique<FXStateButton> (this, GRW_EQ_IMAGE (26), nullptr, -1);
    typeButton = std::make_unique<FXImageButton> (this, nullptr, 0);
    frequencyField = std::make_unique<VKTextSlider> (this, 1.0, GRW_EQ_IMAGE (38), list, EB::frequency, "Frequency Slider", true);
    frequencyField->setValueSuffix ("Hz");
    gainField = std::make_unique<VKTextSlider> (this, 0.1, GRW_EQ_IMAGE (38), list, EB::gain, "Gain Slider", false);
    // The ±18 dB range matches the gain axis of the band panel.
    gainField->setRange (-18.0, 18.0, 0.0);
    gainField->setValueSuffix ("dB");
    // Shares the gain field's slot and is shown only for cut types. Item id i + 1 stands for order
    // i + 1, so the selected id is the order value itself.
    slopeBox = std::make_unique<FXComboBox> (this, GRW_EQ_IMAGE (41), nullptr, -1);
    for (size_t i = 0; i < EQParamsRange::lhpfilterGains_.size(); ++i)
        slopeBox->addItem (juce::String (EQParamsRange::lhpfilterGains_[i]), (int) i + 1);
    qField = std::make_unique<VKTextSlider> (this, 0.01, GRW_EQ_IMAGE (38), list, EB::q, "Q Slider", false);
    // With skew 0.1 the slider position is ((q - 0.1) / 39.9)^0.1, the same mapping that
    // qAfterDrag uses for Command drags.
    qField->setRange (0.1, 40.0, 0.0);
    qField->setSkewFactor (0.1, false);
    removeButton = std::make_unique<FXClickButton> (this, GRW_EQ_IMAGE (29), true);
    const std::pair<juce::SettableTooltipClient*, const char*> tips[] = {
        { bandOnOff.get(), "EQOnOff" }, { soloButton.get(), "EQSolo" }, { typeButton.get(), "EQFT" },
        { frequencyField.get(), "EQFreq" }, { gainField.get(), "EQGain" }, { slopeBox.get(), "EQGain" },
        { qField.get(), "EQQ" }, { removeButton.get(), "EQRemove" },
    };
    for (const auto& t : tips)
        t.first->setTooltip (juce::translate (t.second));

    // The field and the vertical slider both edit the makeup gain parameter.
    makeupField = std::make_unique<VKTextSlider> (this, 0.1, GRW_EQ_IMAGE (38), list, eqMakeupGainParameter, "EQGainMakeupVSlider", false);
    makeupSlider = std::make_unique<FXSlider> (this, 0.1, GRW_EQ_IMAGE (51), list, eqMakeupGainParameter);
    makeupSlider->setAlwaysOnTop (true);
    outMeter = std::make_unique<FXMeter> (juce::ImageCache::getFromMemory (GRW_EQ_IMAGE (52)), -60.0f, 0.0f, -60.0f);
    makeupField->setTooltip (juce::translate ("ManuGain"));
    makeupField->setValueSuffix ("dB");
    makeupSlider->setTooltip (juce::translate ("ManuGain"));
    outMeter->setTooltip (juce::translate ("OutMeter"));

    // Only the x values are set here, to the log frequencies the shader expects. setSpectra reads
    // just the y values that getHistoryData fills in.
    inputPoints.resize ((size_t) numPoints);
    outputPoints.resize ((size_t) numPoints);
    for (size_t i = 0; i < (size_t) numPoints; ++i)
        inputPoints[i].x = outputPoints[i].x = frequencies[i];

    addAndMakeVisible (*grid);
    if (bandEditor != nullptr)
        addAndMakeVisible (*bandEditor);
    frame.addToPage();
    for (juce::Component* c : std::initializer_list<juce::Component*> { bandLabel.get(), bandOnOff.get(), soloButton.get(), typeButton.get(),
                                                                        frequencyField.get(), gainField.get(), slopeBox.get(), qField.get(),
                                                                        removeButton.get(), makeupField.get(), makeupSlider.get(), outMeter.get() })
        addAndMakeVisible (c);
    // Hidden until the type button opens it. A click elsewhere on the page closes it again.
    addChildComponent (*typeSelector);
    slopeBox->setVisible (false);
    setLookAndFeel (&VKLookAndFeelV1::getDefault());
    updateControls();
    if (eq != nullptr)
    {
        // Turning history on only flags analysis. Turning it off also drains the queued spectra.
        const auto enableHistory = [this] (bool on)
        {
            if (on)
                eq->analysisEnabled = true;
            else
                stopAnalysis();
        };
        // The poll interval is in whole milliseconds; a history rate of 30 per second gives 1000 /
        // 30 = 33 ms.
        frame.setMetering ({ 1000 / (int) eq->historyRate, enableHistory, [this] { return showHistory(); }, [this] { clearHistory(); } });
    }
}

VKEQUIV1::~VKEQUIV1()
{
    // Metering stops before analysis is switched off and drained, so no poll runs during the
    // teardown.
    frame.stopMetering();
    stopAnalysis();
    setLookAndFeel (nullptr);
}

void VKEQUIV1::resized()
{
    frame.layout();
    // The fixed layout puts gainField and slopeBox in the same rectangle, since only one of them
    // is visible at a time.
    grid->setBounds (129, 48, 1002, 188);
    if (bandEditor != nullptr)
        bandEditor->setBounds (120, 39, 1020, 205);
    bandLabel->setBounds (442, 250, 30, 26);
    bandOnOff->setBounds (473, 250, 26, 26);
    soloButton->setBounds (502, 250, 26, 26);
    typeButton->setBounds (531, 250, 50, 26);
    frequencyField->setBounds (585, 250, 60, 26);
    gainField->setBounds (647, 250, 60, 26);
    slopeBox->setBounds (647, 250, 60, 26);
    qField->setBounds (710, 250, 60, 26);
    removeButton->setBounds (775, 250, 26, 26);
    // The type popup sits above the band row, with its bottom edge at row 244.
    typeSelector->setTopLeftPosition (429, 244 - typeSelector->getHeight());
    // As wide as the page's other values ("-18.0 dB" on one line), its right edge on the meter's.
    makeupField->setBounds (1186, 258, 60, 26);
    makeupSlider->setBounds (1222, 43, 13, 201);
    outMeter->setBounds (outMeterBound_);
    updateControls();
}

int VKEQUIV1::selectedBand() const
{
    // -1 means no band is selected, or there is no band editor.
    return bandEditor != nullptr ? bandEditor->selected : -1;
}

// Rebinds only when the index changes or a binding was lost. Index -1 unbinds and detaches the
// listener.
void VKEQUIV1::rebind (VKAutomationControl& control, int parameterIndex)
{
    if (control.index != parameterIndex || (parameterIndex >= 0 && control.parameter == nullptr))
        control.bindToParameter (list, parameterIndex, parameterIndex >= 0 ? this : nullptr);
}

// Each option image is a strip with two states stacked vertically. The button shows the top half.
// Out-of-range types leave the image unchanged.
void VKEQUIV1::showTypeImage (int type)
{
    if (type >= 0 && type < (int) typeSelector->optionImages.size())
    {
        const auto& strip = typeSelector->optionImages[(size_t) type];
        typeButton->image = strip.getClippedImage ({ 0, 0, strip.getWidth(), strip.getHeight() / 2 });
        typeButton->repaint();
    }
}

void VKEQUIV1::updateControls()
{
    // With no band selected, every band control is disabled and unbound so that it writes to no
    // band.
    const int b = selectedBand();
    if (b < 0 || bandEditor == nullptr)
    {
        for (juce::Component* c : std::initializer_list<juce::Component*> { bandLabel.get(), bandOnOff.get(), soloButton.get(), typeButton.get(), removeButton.get() })
            c->setEnabled (false);
        rebind (*bandOnOff, -1);
        for (auto* f : { frequencyField.get(), gainField.get(), qField.get() })
        {
            f->setActive (false);
            rebind (*f, -1);
            f->repaint();
        }
        GrwLog::info ("EQUI, controls are disabled");
        return;
    }
    GrwLog::info ("EQUI, controls are enabled");
    const auto band = bandEditor->readBand (b);
    // A soloed band's gain cannot be edited here, which matches how buttonClicked and mouseDrag
    // treat the soloed band.
    const int solo = eq->soloInstanceIndex.load();
    for (juce::Component* c : std::initializer_list<juce::Component*> { bandLabel.get(), bandOnOff.get(), soloButton.get(), typeButton.get(), removeButton.get() })
        c->setEnabled (true);
    rebind (*bandOnOff, EB::enabled + b);
    rebind (*frequencyField, EB::frequency + b);
    frequencyField->setActive (true);
    gainField->setActive (solo != b);
    // Bands are labelled from one. Colour index b + 1 is used because colour 0 belongs to the
    // summed curve.
    bandLabel->setText ("Q" + juce::String (b + 1), juce::dontSendNotification);
    if ((size_t) b + 1 < FXPointImages::pointColors_.size())
        bandLabel->setColour (juce::Label::textColourId, FXPointImages::pointColors_[(size_t) b + 1]);
    bandOnOff->setToggleState (band.enabled, juce::dontSendNotification);
    soloButton->setToggleState (solo == b, juce::dontSendNotification);
    showTypeImage (band.type);
    frequencyField->setValue (band.frequency, juce::dontSendNotification);
    updateFilterGainSlider (b);
    updateFilterQSlider (b);
}

// Cut types show the slope box instead of the gain field. In that case the gain field keeps its
// old binding.
void VKEQUIV1::updateFilterGainSlider (int b)
{
    const auto band = bandEditor->readBand (b);
    if (EB::isCut (band.type))
    {
        gainField->setVisible (false);
        slopeBox->setVisible (true);
        slopeBox->setSelectedId (band.order, juce::dontSendNotification);
        return;
    }
    rebind (*gainField, EB::gain + b);
    gainField->setVisible (true);
    slopeBox->setVisible (false);
    gainField->setValue (band.gain, juce::dontSendNotification);
}

// Q is read and shown for every type but stays inactive for the cut designs.
void VKEQUIV1::updateFilterQSlider (int b)
{
    const auto band = bandEditor->readBand (b);
    rebind (*qField, EB::q + b);
    qField->setValue (band.q, juce::dontSendNotification);
    // Cut designs take no Q: the field stays inactive for them whatever their gain.
    qField->setActive (! EB::isCut (band.type));
    qField->repaint();
}

void VKEQUIV1::update()
{
    if (bandEditor == nullptr)
        return;
    // If the selected band was removed elsewhere, the highest active band is selected instead, or
    // none (-1) when there is none.
    const int b = selectedBand();
    if (b < 0 || ! bandEditor->readBand (b).activated)
        bandEditor->select (bandEditor->highestActivated());
    updateControls();
    for (int band = 0; band < VKEQV1::numBands; ++band)
        bandEditor->updatePoint (band);
    bandEditor->updateFinalMagnitudeResponseCurve();
    bandEditor->repaint();
}

void VKEQUIV1::comboBoxChanged (juce::ComboBox* box)
{
    const int b = selectedBand();
    // Id 0 means nothing is selected in the box. Only the slope box reaches the write below.
    if (box != slopeBox.get() || b < 0 || api == nullptr || slopeBox->getSelectedId() <= 0)
        return;
    api->setParameterFromGUI (EB::order + b, (float) slopeBox->getSelectedId(), slopeBox.get());
    bandEditor->updatePoint (b);
    bandEditor->updateFinalMagnitudeResponseCurve();
    bandEditor->repaint();
    updateFilterQSlider (b);
}

void VKEQUIV1::mouseDown (const juce::MouseEvent& e)
{
    // Positions and the popup's bounds share this component's coordinates, because the popup is a
    // direct child.
    if (typeSelector->isVisible() && ! typeSelector->getBounds().contains (e.getPosition()))
        typeSelector->setVisible (false);
}

void VKEQUIV1::stopAnalysis()
{
    if (eq == nullptr)
        return;
    eq->analysisEnabled = false;
    eq->drainSpectra();
}

// Clears the spectra to the floor, which stops GL drawing, and drops the meter to -60, the bottom
// of its range.
void VKEQUIV1::clearHistory()
{
    dropToFloor();
    context.triggerRepaint();
    outMeter->value1 = outMeter->value2 = -60.0f;
    outMeter->repaint();
}

void VKEQUIV1::visibilityChanged()
{
    frame.updateMetering();
}

// Reports whether anything arrived. Fresh but unchanged spectra still count as news, even though
// they trigger no frame.
bool VKEQUIV1::showHistory()
{
    if (eq == nullptr)
        return false;
    bool news = false;
    int length = 0;
    if (eq->spectrumEnabled.load() && eq->getHistoryData (inputPoints, outputPoints, &length))
    {
        news = true;
        // Unchanged spectra (an idle host's silence) need no frame.
        if (setSpectra (inputPoints, outputPoints, (float) length))
            context.triggerRepaint();
    }
    // The meter is updated only when there are queued level values.
    if (eq->outputLevelLeft.getSize() > 0)
    {
        const float left = eq->outputLevelLeft.getValue();
        FxPage::showLevels (*outMeter, left, eq->outputLevelRight.getValue());
        news = true;
    }
    return news;
}

void VKEQUIV1::sliderValueChanged (juce::Slider* slider)
{
    // Writes go only from a bound control. Unbound ones (index -1) do not write.
    auto* control = dynamic_cast<VKAutomationControl*> (slider);
    if (control != nullptr && control->index >= 0 && api != nullptr)
        api->setParameterFromGUI (control->index, (float) slider->getValue(), control);
    if (bandEditor != nullptr)
    {
        bandEditor->updatePoint (selectedBand());
        bandEditor->updateFinalMagnitudeResponseCurve();
        bandEditor->repaint();
    }
}

void VKEQUIV1::sliderDragStarted (juce::Slider* slider)
{
    FxPage::controlGesture (list, slider, true);
}

void VKEQUIV1::sliderDragEnded (juce::Slider* slider)
{
    FxPage::controlGesture (list, slider, false);
}

// Every branch needs a selected band, the service interface and the equaliser.
void VKEQUIV1::buttonClicked (juce::Button* button)
{
    if (api == nullptr)
        return;
    const int b = selectedBand();
    if (b < 0 || eq == nullptr)
        return;
    if (button == typeButton.get())
    {
        // Opens the popup with the band's current type already toggled.
        typeSelector->selectedIndex = bandEditor->readBand (b).type;
        for (int i = 0; i < typeSelector->optionButtons.size(); ++i)
            typeSelector->optionButtons[i]->setToggleState (i == typeSelector->selectedIndex, juce::dontSendNotification);
        typeSelector->setVisible (true);
    }
    else if (button == bandOnOff.get())
    {
        // Off is written as -1, as with deactivation, and on as 1.
        api->setParameterFromGUI (EB::enabled + b, bandOnOff->getToggleState() ? 1.0f : -1.0f, bandOnOff.get());
        bandEditor->updateFinalMagnitudeResponseCurve();
        bandEditor->repaint();
    }
    else if (button == soloButton.get())
    {
        const bool on = soloButton->getToggleState();
        eq->setSoloInstanceIndex (on ? b : -1);
        // The highlight is recomputed only if the equaliser actually took this band as its solo.
        if (on && eq->soloInstanceIndex.load() == b)
            bandEditor->updateSoloHighlight();
        gainField->setActive (! on);
        gainField->repaint();
        bandEditor->repaint();
    }
    else if (button == removeButton.get())
    {
        // Removing a band that is already inactive does nothing. Otherwise updatePoint moves the
        // selection if needed, and updateControls refreshes the row.
        if (! bandEditor->readBand (b).activated)
            return;
        api->setParameterFromGUI (EB::activated + b, -1.0f, nullptr);
        bandEditor->updatePoint (b);
        bandEditor->updateFinalMagnitudeResponseCurve();
        bandEditor->repaint();
        updateControls();
    }
}

void VKEQUIV1::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A change from the panel means the selection moved. The rest of this method handles a type
    // chosen in the popup.
    if (bandEditor != nullptr && source == bandEditor.get())
    {
        updateControls();
        return;
    }
    const int b = selectedBand();
    if (source != static_cast<juce::ChangeBroadcaster*> (typeSelector.get()) || b < 0 || api == nullptr || eq == nullptr)
        return;
    const int t = typeSelector->selectedIndex;
    const int current = bandEditor->readBand (b).type;
    auto* writer = static_cast<VKAutomationControl*> (typeSelector.get());
    // The gain and order set up for the new type are written while initialized is cleared. The
    // type itself is written last, after the flag is restored.
    eq->initialized = false;
    // Moving from another type to a cut sets gain 0 and order 2. A shelf (types 1 or 3) starts at
    // +6 dB. A peak, or a change from one cut to the other, keeps the band's values.
    if (EB::isCut (t) && ! EB::isCut (current))
    {
        api->setParameterFromGUI (EB::gain + b, 0.0f, writer);
        api->setParameterFromGUI (EB::order + b, 2.0f, writer);
    }
    else if (t == 1 || t == 3)
        api->setParameterFromGUI (EB::gain + b, 6.0f, writer);
    eq->initialized = true;
    api->setParameterFromGUI (EB::type + b, (float) t, writer);
    showTypeImage (t);
    if (eq->soloInstanceIndex.load() == b)
        bandEditor->updateSoloHighlight();
    bandEditor->updatePoint (b);
    bandEditor->updateFinalMagnitudeResponseCurve();
    bandEditor->repaint();
    updateFilterGainSlider (b);
    updateFilterQSlider (b);
}

void VKEQUIV1::newOpenGLContextCreated()
{
    GLSubComponent::newOpenGLContextCreated();
    // Builds the shader program each time a context is created; releaseGL below drops it when the
    // context closes.
    initGL (context);
}

void VKEQUIV1::openGLContextClosing()
{
    GLSubComponent::openGLContextClosing();
    releaseGL();
}

void VKEQUIV1::renderOverBackground (float scale)
{
    renderGL (context, scale);
}

//==============================================================================

const float FrequencyLines::frequencies_[28] = { 20, 30, 40, 50, 60, 70, 80, 90, 100, 200, 300, 400, 500, 600,
                                                 700, 800, 900, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 20000 };

// Positions lines on a log scale from 20 Hz to 20 kHz across 1002 pixels. The divisor is
// log10(20000/20) = 3, so 200 Hz lands at x = 334, 2000 Hz at 668 and 20 kHz at 1002.
FrequencyLines::FrequencyLines()
{
    setInterceptsMouseClicks (false, false);
    const float divisor = std::log10 (frequencies_[27]) - std::log10 (frequencies_[0]);
    for (float f : frequencies_)
    {
        const float x = std::log10 (f / 20.0f) / divisor * 1002.0f;
        juce::Path p;
        p.startNewSubPath (x, 0.0f);
        p.lineTo (x, 187.0f);
        lines.push_back (p);
    }
}

void FrequencyLines::paint (juce::Graphics& g)
{
    // A faint white with an alpha of 0x0f.
    g.setColour (juce::Colour (0x0fffffff));
    for (const auto& p : lines)
        g.strokePath (p, juce::PathStrokeType (1.0f));
}

//==============================================================================
EQControlPanel::EQControlPanel (VKPluginExtAPI* services, KORParameterList* parameterList, VKEQV1& equaliser, VKAutomationControl* writer)
    : api (services), list (parameterList), eq (equaliser), sender (writer)
{
    // Listens to the equaliser so that a change of sample rate resamples every response.
    eq.addChangeListener (this);
    const auto& images = FXPointImages::getDefault().images;
    for (int b = 0; b < VKEQV1::numBands; ++b)
    {
        Record rec;
        rec.band = b;
        if ((size_t) b + 1 < images.size())
        {
            const auto& strip = images[(size_t) b + 1];
            // Each band's image strip holds the normal point in its top half and the selected
            // point in its bottom half.
            rec.normal = strip.getClippedImage ({ 0, 0, strip.getWidth(), strip.getHeight() / 2 });
            rec.selectedFrame = strip.getClippedImage ({ 0, strip.getHeight() / 2, strip.getWidth(), strip.getHeight() / 2 });
        }
        records.push_back (std::move (rec));
    }
    if (images.size() > 1)
    {
        // The points are w pixels wide and r is half that. The axes below are inset by r so a
        // point never overhangs the panel.
        w = images[1].getWidth();
        r = w / 2;
    }

    // If log10 f = freqOffset + x·freqScale, then x = r gives the lowest frequency and x = 1019 -
    // r the highest.
    freqScale = (EQParamsRange::maxFreqInLog10 - EQParamsRange::minFreqInLog10) / (float) (1019 - 2 * r);
    freqOffset = EQParamsRange::minFreqInLog10 - (float) r * freqScale;
    // Gain is mapped the same way: row r is +18 dB and row 205 - r is -18 dB. With r = 10, for
    // example, each row is 36/185 ≈ 0.19 dB.
    gainScale = -36.0f / (float) (205 - 2 * r);
    gainOffset = 18.0f - (float) r * gainScale;
    // By the scale above, 0 dB falls midway at row 102.5, which truncates to 102.
    zeroLine = (int) yForGain (0.0f);

    eq.calculateAngularFreqsInLog10 (numSamples, omegas);
    xs.resize ((size_t) numSamples);
    const float rate = eq.sampleRate > 0.0f ? eq.sampleRate : 44100.0f;
    for (size_t i = 0; i < xs.size(); ++i)
        xs[i] = (std::log10 (omegas[i] * rate / 6.2831855f) - freqOffset) / freqScale + 1.0f;

    select (highestActivated());
    for (int b = 0; b < VKEQV1::numBands; ++b)
        updatePoint (b);
    updateFinalMagnitudeResponseCurve();
}

EQControlPanel::~EQControlPanel()
{
    // Analysis is switched off when the panel goes away.
    eq.analysisEnabled = false;
    eq.removeChangeListener (this);
}

EQControlPanel::Band EQControlPanel::readBand (int band) const
{
    // The dispatch writes these under the equaliser's lock: copy them as one set.
    Band b;
    const auto i = (size_t) band;
    const std::lock_guard<FxMutex> lock (eq.getMutex());
    if (i < eq.frequencies.size())
    {
        b.frequency = eq.frequencies[i];
        b.gain = eq.gains[i];
        b.q = eq.qs[i];
        b.order = eq.orders[i];
        b.type = eq.types[i];
        b.enabled = eq.enabled[i];
        b.activated = eq.activated[i];
    }
    return b;
}

// Scans from the top band down and returns -1 when no band is active.
int EQControlPanel::highestActivated() const
{
    for (int b = VKEQV1::numBands - 1; b >= 0; --b)
        if (readBand (b).activated)
            return b;
    return -1;
}

// Moves the selected flag from the old record to the new one. band must be -1 or a valid band.
void EQControlPanel::select (int band)
{
    if (selected >= 0)
        records[(size_t) selected].selected = false;
    selected = band;
    if (band >= 0)
        records[(size_t) band].selected = true;
}

// Builds a path through the rows that fall inside the plot, with half a pixel of tolerance. A
// skipped sample breaks the path: if samples 3 and 4 are visible, 5 is not and 6 is, then 6 starts
// a new subpath because 6 - 4 = 2. last starts at -2, so the first visible sample always opens a
// subpath.
void EQControlPanel::pathFrom (const std::vector<float>& values, juce::Path& path) const
{
    path.clear();
    int last = -2;
    for (size_t i = 0; i < values.size() && i < xs.size(); ++i)
    {
        const float y = yForGain (values[i]);
        if (y < (float) r - 0.5f || y > (float) (205 - r) + 0.5f)
            continue;
        if ((int) i - last >= 2)
            path.startNewSubPath (xs[i], y);
        else
            path.lineTo (xs[i], y);
        last = (int) i;
    }
}

void EQControlPanel::updateMagnitudeResponse (int band)
{
    if (band < 0 || band >= VKEQV1::numBands)
        return;
    auto& rec = records[(size_t) band];
    const auto b = readBand (band);
    {
        const std::lock_guard<FxMutex> lock (eq.getMutex());
        if (band < eq.bandFilters.size() && eq.bandFilters[band] != nullptr)
        {
            auto* filter = eq.bandFilters[band];
            filter->calculateMagnitudeResponse (omegas, rec.response);
            // For a peak, the sample nearest the centre frequency is replaced by the exact
            // response at the centre, so the apex is drawn at its true height. The step assumes
            // 500 samples across the log range. When the centre is equidistant from two samples,
            // the upper one is chosen.
            if (b.type == 2 && eq.sampleRate > 0.0f)
            {
                const float lf = std::log10 (b.frequency);
                const float wf = 6.2831855f * b.frequency / eq.sampleRate;
                const float step = (EQParamsRange::maxFreqInLog10 - EQParamsRange::minFreqInLog10) / 499.0f;
                int i = (int) ((lf - EQParamsRange::minFreqInLog10) / step);
                if (i < 0)
                    i = 0;
                else if (i >= 499)
                    i = 499;
                else if (! (omegas[(size_t) i + 1] - wf > wf - omegas[(size_t) i]))
                    ++i;
                if ((size_t) i < rec.response.size())
                    rec.response[(size_t) i] = filter->magnitudeResponse (wf);
            }
        }
    }
    // A missing or mis-sized response becomes a flat 0 dB line, so paths and sums always see
    // numSamples values.
    if (rec.response.size() != (size_t) numSamples)
        rec.response.assign ((size_t) numSamples, 0.0f);
    pathFrom (rec.response, rec.curve);
}

void EQControlPanel::updatePoint (int band)
{
    if (band < 0 || band >= VKEQV1::numBands)
        return;
    const auto b = readBand (band);
    const int solo = eq.soloInstanceIndex.load();
    auto& rec = records[(size_t) band];
    // An active band gets a fresh curve and a point clamped inside the plot. Cut types sit on the
    // 0 dB row whatever their gain.
    if (b.activated)
    {
        updateMagnitudeResponse (band);
        const int x = juce::roundToInt (xForFrequency (b.frequency));
        const int y = EB::isCut (b.type) ? zeroLine : juce::roundToInt (yForGain (b.gain));
        rec.x = juce::jlimit (r, 1019 - r, x);
        rec.y = juce::jlimit (r, 204 - r, y);
        if (band == selected)
            rec.selected = true;
    }
    else if (band == selected)
    {
        select (highestActivated());
        sendChangeMessage();
    }
    if (band == solo && selected >= 0)
        updateSoloHighlight();
}

// Adds the per-band responses of active, enabled bands. Because these values go through yForGain,
// they are decibels, so their sum matches the product of the magnitudes.
void EQControlPanel::updateFinalMagnitudeResponseCurve()
{
    std::vector<float> sum ((size_t) numSamples, 0.0f);
    for (int band = 0; band < VKEQV1::numBands; ++band)
    {
        const auto b = readBand (band);
        const auto& response = records[(size_t) band].response;
        if (b.activated && b.enabled && response.size() == sum.size())
            for (size_t i = 0; i < sum.size(); ++i)
                sum[i] += response[i];
    }
    pathFrom (sum, sumCurve);
    sumFill.clear();
    for (size_t i = 0; i < sum.size(); ++i)
    {
        // The fill follows the sum clamped to the plot, then closes back along the 0 dB row,
        // shading the area between the curve and zero.
        const float y = juce::jlimit ((float) r, (float) (204 - r), yForGain (sum[i]));
        if (i == 0)
            sumFill.startNewSubPath (xs[0], y);
        else
            sumFill.lineTo (xs[i], y);
    }
    sumFill.lineTo ((float) (1020 - r), (float) zeroLine);
    sumFill.lineTo ((float) r, (float) zeroLine);
    sumFill.closeSubPath();
}

// Shades the soloed band's range across the full plot height. Cuts and shelves extend to the 20 Hz
// or 20 kHz edge.
void EQControlPanel::updateSoloHighlight()
{
    const int solo = eq.soloInstanceIndex.load();
    if (solo < 0)
        return;
    const auto b = readBand (solo);
    float low = 20.0f, high = 20000.0f;
    if (b.type == 0 || b.type == 1)
        high = b.frequency;
    else if (b.type == 3 || b.type == 4)
        low = b.frequency;
    else
    {
        // For a peak, low is the positive root of low² + bw·low = f², so high = f²/low = low + bw
        // and f is their geometric mean. With f = 1000 and q = 1: bw = 1000, low ≈ 618, high ≈
        // 1618.
        const float bw = b.frequency / juce::jmax (0.01f, b.q);
        low = (std::sqrt (4.0f * b.frequency * b.frequency + bw * bw) - bw) / 2.0f;
        high = juce::jmin (20000.0f, b.frequency * b.frequency / low);
    }
    const float xl = juce::jlimit ((float) r, (float) (1019 - r), xForFrequency (low));
    const float xh = juce::jlimit ((float) r, (float) (1019 - r), xForFrequency (high));
    soloRect = { (int) xl, r, (int) (xh - xl + 1.0f), 205 - 2 * r };
}

void EQControlPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &eq)
        return;
    // A new rate moves the sample frequencies under the fixed x positions; the points stay.
    eq.calculateAngularFreqsInLog10 (numSamples, omegas);
    for (int b = 0; b < VKEQV1::numBands; ++b)
        updateMagnitudeResponse (b);
    updateFinalMagnitudeResponseCurve();
    repaint();
}

// Records are checked in band order, so where points overlap the lowest band wins. Inactive bands
// cannot be hit.
int EQControlPanel::hitTest (juce::Point<int> p) const
{
    for (const auto& rec : records)
        if (readBand (rec.band).activated && juce::Rectangle<int> (rec.x - r, rec.y - r, w, w).contains (p))
            return rec.band;
    return -1;
}

void EQControlPanel::paint (juce::Graphics& g)
{
    bool any = false;
    // Reads each band once so the whole frame is drawn from one snapshot. With no active band, not
    // even the sum is drawn.
    Band bands[VKEQV1::numBands];
    for (int b = 0; b < VKEQV1::numBands; ++b)
    {
        bands[b] = readBand (b);
        any = any || bands[b].activated;
    }
    if (! any)
        return;
    const auto& colours = FXPointImages::pointColors_;
    for (int b = 0; b < VKEQV1::numBands; ++b)
        if (bands[b].activated && (size_t) b + 1 < colours.size())
        {
            // Unselected curves are drawn at half alpha.
            g.setColour (b == selected ? colours[(size_t) b + 1] : colours[(size_t) b + 1].withAlpha ((juce::uint8) 0x7f));
            g.strokePath (records[(size_t) b].curve, juce::PathStrokeType (1.0f));
        }
    g.setColour (juce::Colour (0x1700b0ec));
    g.fillPath (sumFill);
    g.setColour (colours.empty() ? juce::Colour (0xff00b0ec) : colours[0]);
    g.strokePath (sumCurve, juce::PathStrokeType (2.0f));
    const int solo = eq.soloInstanceIndex.load();
    if (solo >= 0 && (size_t) solo + 1 < colours.size())
    {
        g.setColour (colours[(size_t) solo + 1].withAlpha ((juce::uint8) 0x33));
        g.fillRect (soloRect);
    }
    g.setOpacity (1.0f);
    // Points are drawn last so they sit above every curve and shading.
    for (const auto& rec : records)
        if (bands[rec.band].activated)
            g.drawImageAt (rec.selected ? rec.selectedFrame : rec.normal, rec.x - r, rec.y - r);
}

void EQControlPanel::mouseMove (const juce::MouseEvent& e)
{
    const int hit = hitTest (e.getPosition());
    setMouseCursor (hit >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    // Hovering over a point selects it, and listeners are told, so the field row follows the
    // mouse.
    if (hit >= 0 && hit != selected)
    {
        select (hit);
        sendChangeMessage();
        repaint();
    }
}

void EQControlPanel::mouseDown (const juce::MouseEvent& e)
{
    const int hit = hitTest (e.getMouseDownPosition());
    // A drag begins only on a point. The starting Q and gain serve as the base for modifier drags.
    dragging = hit >= 0;
    if (! dragging)
        return;
    if (hit != selected)
    {
        select (hit);
        sendChangeMessage();
    }
    const auto b = readBand (hit);
    qAtStart = b.q;
    gainAtStart = b.gain;
    GrwLog::info ("drag started");
    gestureBand = hit;
    // Gestures are opened for the band's gain, frequency and Q, and mouseUp closes them for the
    // same band.
    if (list != nullptr)
        for (int base : { EB::gain, EB::frequency, EB::q })
            list->beginParameterChangeGesture (base + hit);
}

void EQControlPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging || selected < 0 || api == nullptr || list == nullptr)
        return;
    const auto offset = (e.position - e.mouseDownPosition).roundToInt();
    // Events that round to the same offset are skipped, so no duplicate writes are made.
    if (offset == lastOffset)
        return;
    lastOffset = offset;
    GrwLog::info ("mouse drag, offset from start, x:" + juce::String (offset.x) + ", y:" + juce::String (offset.y));
    const int band = selected;
    const auto b = readBand (band);
    const auto at = e.getMouseDownPosition() + offset;
    float frequency = list->getParameter (EB::frequency + band);
    float gain = list->getParameter (EB::gain + band);
    float q = list->getParameter (EB::q + band);
    auto& rec = records[(size_t) band];
    const bool soloed = eq.soloInstanceIndex.load() == band;

    // Command changes only Q, from the vertical offset.
    if (e.mods.isCommandDown())
        q = qAfterDrag (qAtStart, offset.y);
    else if (e.mods.isShiftDown() && ! soloed)
    {
        if (EB::isCut (b.type))
            return;
        gain = juce::jlimit (-18.0f, 18.0f, gainAtStart - (float) offset.y * 0.01f * 36.0f);
        rec.y = (int) yForGain (gain);
    }
    else
    {
        // A plain drag follows the pointer within the plot. A soloed band keeps its gain, and a
        // cut stays on the 0 dB row.
        const int x = juce::jlimit (r, 1019 - r, at.x);
        const int y = juce::jlimit (r, 204 - r, at.y);
        frequency = frequencyForX ((float) x);
        rec.x = x;
        if (EB::isCut (b.type))
            rec.y = zeroLine;
        else if (! soloed)
        {
            rec.y = y;
            gain = gainForY ((float) y);
        }
    }

    GrwLog::info ("EQ point:new Coord, x:" + juce::String (rec.x) + ", y:" + juce::String (rec.y) + " for Freq:" + juce::String (frequency)
                  + " gain:" + juce::String (gain));
    // All three parameters are written on every move, including any that did not change.
    api->setParameterFromGUI (EB::frequency + band, frequency, sender);
    api->setParameterFromGUI (EB::gain + band, gain, sender);
    api->setParameterFromGUI (EB::q + band, q, sender);
    updateMagnitudeResponse (band);
    updateFinalMagnitudeResponseCurve();
    if (soloed)
        updateSoloHighlight();
    sendChangeMessage();
    repaint();
}

float EQControlPanel::qAfterDrag (float qStart, int dy)
{
    // Uses the Q field's skewed position ((q - 0.1)/39.9)^0.1, lowered by 0.01 per pixel down and
    // clamped to 0.1 to 40. For example, q = 1 sits at about 0.684; 10 pixels up gives 0.784, and
    // 0.784^10·39.9 + 0.1 ≈ 3.6.
    const float p = std::pow ((qStart - 0.1f) / 39.9f, 0.1f) - 0.01f * (float) dy;
    return p < 0.0f ? 0.1f : p > 1.0f ? 40.0f : std::pow (p, 10.0f) * 39.9f + 0.1f;
}

void EQControlPanel::mouseUp (const juce::MouseEvent&)
{
    lastOffset = {};
    // The gestures end on the band they began on.
    if (dragging && gestureBand >= 0 && list != nullptr)
        for (int base : { EB::gain, EB::frequency, EB::q })
            list->endParameterChangeGesture (base + gestureBand);
    gestureBand = -1;
    dragging = false;
}

void EQControlPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (api == nullptr)
        return;
    // The descending scan leaves c at the lowest inactive band, and notes whether any active band
    // is already a low cut.
    int c = -1;
    bool lowCutPresent = false;
    for (int band = VKEQV1::numBands - 1; band >= 0; --band)
    {
        const auto b = readBand (band);
        if (! b.activated)
            c = band;
        else if (b.type == 0)
            lowCutPresent = true;
    }
    const auto at = e.getMouseDownPosition();
    // Does nothing when every band is active or when the click falls outside the inset plot.
    if (c < 0 || ! juce::Rectangle<int> (r, r, 1020 - 2 * r, 205 - 2 * r).contains (at))
        return;
    const float frequency = frequencyForX ((float) at.x);
    // A click at or below 100 Hz adds a flat low cut, unless one is already present. Anywhere else
    // it adds a peak at the clicked gain with Q 1.
    const bool lowCut = frequency <= 100.0f && ! lowCutPresent;
    const float gain = lowCut ? 0.0f : gainForY ((float) at.y);

    // The band's settings are written while initialized is cleared. Activation is written last,
    // after the flag is restored.
    eq.initialized = false;
    api->setParameterFromGUI (EB::type + c, lowCut ? 0.0f : 2.0f, sender);
    api->setParameterFromGUI (EB::frequency + c, frequency, sender);
    api->setParameterFromGUI (EB::gain + c, gain, sender);
    api->setParameterFromGUI (EB::q + c, 1.0f, sender);
    api->setParameterFromGUI (EB::order + c, 2.0f, sender);
    api->setParameterFromGUI (EB::enabled + c, 1.0f, sender);
    eq.initialized = true;
    api->setParameterFromGUI (EB::activated + c, 1.0f, sender);

    select (c);
    updatePoint (c);
    updateFinalMagnitudeResponseCurve();
    repaint();
    sendChangeMessage();
}
