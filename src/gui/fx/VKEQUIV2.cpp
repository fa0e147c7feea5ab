#include "gui/fx/VKEQUIV2.h"

#include "core/VKPluginExtAPI.h"
#include "effects/VKFxModuleV1.h"
#include "gui/PendingPages.h"
#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKMeters.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "gui/widgets/VKSliders.h"
#include "gui/widgets/VKTextSlider.h"
#include "params/KORParameterList.h"

#include <BinaryDataCommon.h>

#include <cmath>

using namespace juce::gl;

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

const juce::String EQGLCore::fragmentShader_ =
    "varying vec4 destinationColour;\n"
    "uniform vec2 fragYRange;\n"
    "void main()\n"
    "{\n"
    "    if (gl_FragCoord.y <= fragYRange.x)\n"
    "        discard;\n"
    "    gl_FragColor = destinationColour;\n"
    "}\n";

const juce::Rectangle<int> EQGLCore::spectrumArea_ { 129, 48, 1002, 187 };
const juce::Rectangle<int> VKEQUIV1::outMeterBound_ { 1211, 43, 35, 201 };

namespace VKEQUIV2Geometry
{
std::vector<float> logFrequencies()
{
    std::vector<float> f ((size_t) EQGLCore::numPoints);
    const float low = std::log10 (20.0f), step = (std::log10 (20000.0f) - low) / (float) (EQGLCore::numPoints - 1);
    float v = low;
    for (auto& x : f)
    {
        x = v;
        v += step;
    }
    return f;
}

float clipX (int x, int width)
{
    return 2.0f * (float) x / (float) juce::jmax (1, width) - 1.0f;
}

float clipY (int y, int height)
{
    return 1.0f - 2.0f * (float) y / (float) juce::jmax (1, height);
}
} // namespace VKEQUIV2Geometry

namespace EG = VKEQUIV2Geometry;

float EQGLCore::floorAmplitude()
{
    return std::pow (10.0f, 0.05f * -90.0f);
}

EQGLCore::EQGLCore (juce::Rectangle<int> const& area, float fft)
    : xRange { EG::clipX (spectrumArea_.getX(), area.getWidth()), EG::clipX (spectrumArea_.getRight(), area.getWidth()) },
      yRange { EG::clipY (spectrumArea_.getBottom(), area.getHeight()), EG::clipY (spectrumArea_.getY(), area.getHeight()) },
      freqRange { std::log10 (20.0f), std::log10 (20000.0f) },
      fragYRange { (float) (area.getHeight() - 1 - spectrumArea_.getBottom()), (float) (area.getHeight() - 1 - spectrumArea_.getY()) },
      fftLength (fft),
      frequencies (EG::logFrequencies()),
      indices (FxPage::bandIndices (numPoints))
{
    spectra[0].assign ((size_t) numPoints, floorAmplitude());
    spectra[1].assign ((size_t) numPoints, floorAmplitude());
}

bool EQGLCore::initGL (juce::OpenGLContext& context)
{
    releaseGL();
    return program.build (context, vertexShader_, fragmentShader_, { "frequency", "amplitude" },
                          { "fftLength", "xRange", "yRange", "freqInLog10Range", "sourceColour", "fragYRange" });
}

void EQGLCore::releaseGL()
{
    program.release();
}

void EQGLCore::setSpectra (const std::vector<EQHistoryData>& input, const std::vector<EQHistoryData>& output)
{
    const std::lock_guard<std::mutex> lock (displayLock);
    const std::vector<EQHistoryData>* sources[2] = { &input, &output };
    for (int s = 0; s < 2; ++s)
        for (size_t i = 0; i < (size_t) numPoints && i < sources[s]->size(); ++i)
            // Floored so the shader's logarithm never meets zero.
            spectra[s][i] = juce::jmax (floorAmplitude() * 1.0e-3f, (*sources[s])[i].y);
    atFloor = false;
}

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

std::vector<float> EQGLCore::amplitudes (int which) const
{
    const std::lock_guard<std::mutex> lock (displayLock);
    return spectra[which & 1];
}

void EQGLCore::renderGL (juce::OpenGLContext&, float scale)
{
    {
        const std::lock_guard<std::mutex> lock (displayLock);
        if (atFloor || ! program.isValid())
            return;
        drawSpectra[0] = spectra[0];
        drawSpectra[1] = spectra[1];
    }
    FxPage::beginDisplay();
    program.use();
    if (program.uniform (0) >= 0)
        glUniform1f (program.uniform (0), fftLength);
    if (program.uniform (1) >= 0)
        glUniform2f (program.uniform (1), xRange[0], xRange[1]);
    if (program.uniform (2) >= 0)
        glUniform2f (program.uniform (2), yRange[0], yRange[1]);
    if (program.uniform (3) >= 0)
        glUniform2f (program.uniform (3), freqRange[0], freqRange[1]);
    if (program.uniform (5) >= 0)
        glUniform2f (program.uniform (5), fragYRange[0] * scale, fragYRange[1] * scale);

    const float colours[4][4] = { { 1, 1, 1, 0.06f }, { 1, 1, 1, 0.15f }, { 1, 1, 1, 0.03f }, { 1, 1, 1, 0.5f } };
    for (int shape = 0; shape < 4; ++shape)
    {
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
        FxPage::drawPairs (drawPairs, band ? &indices : nullptr, numPoints, program.attribute (0), program.attribute (1), 1.0f);
    }
}

//==============================================================================
VKEQUIV1::VKEQUIV1 (VKPluginExtAPI* services, KORParameterList* parameterList, juce::Image background,
                    juce::OpenGLContext& context, juce::Rectangle<int> const& area)
    : GLSubComponent (context, background),
      EQGLCore (area, 2048.0f),
      header (this, parameterList, 56, 3, FxPage::equaliser),
      api (services),
      list (parameterList)
{
    auto* fx = FxPage::rackOf (list);
    eq = fx != nullptr ? &fx->eq : nullptr;
    setOpaque (true);

    makeupField = std::make_unique<VKTextSlider> (this, 0.1, GRW_EQ_IMAGE (40), list, 57, "EQGainMakeupVSlider", false);
    makeupSlider = std::make_unique<FXSlider> (this, 0.1, GRW_EQ_IMAGE (51), list, 57);
    makeupSlider->setAlwaysOnTop (true);
    outMeter = std::make_unique<FXMeter> (juce::ImageCache::getFromMemory (GRW_EQ_IMAGE (52)), -60.0f, 0.0f, -60.0f);
    makeupField->setTooltip (juce::translate ("ManuGain"));
    makeupSlider->setTooltip (juce::translate ("ManuGain"));
    outMeter->setTooltip (juce::translate ("OutMeter"));

    inputPoints.resize ((size_t) numPoints);
    outputPoints.resize ((size_t) numPoints);
    for (size_t i = 0; i < (size_t) numPoints; ++i)
        inputPoints[i].x = outputPoints[i].x = frequencies[i];

    header.addTo (*this);
    addAndMakeVisible (*makeupField);
    addAndMakeVisible (*makeupSlider);
    addAndMakeVisible (*outMeter);
    setLookAndFeel (&VKLookAndFeelV1::getDefault());
}

VKEQUIV1::~VKEQUIV1()
{
    stopTimer();
    stopAnalysis();
    setLookAndFeel (nullptr);
}

void VKEQUIV1::resized()
{
    header.layout();
    makeupField->setBounds (1211, 258, 35, 26);
    makeupSlider->setBounds (1222, 43, 13, 201);
    outMeter->setBounds (outMeterBound_);
}

void VKEQUIV1::stopAnalysis()
{
    if (eq == nullptr)
        return;
    eq->analysisEnabled = false;
    if (eq->inputSpectra != nullptr)
        while (eq->inputSpectra->readSlot() != nullptr)
            eq->inputSpectra->release();
    if (eq->outputSpectra != nullptr)
        while (eq->outputSpectra->readSlot() != nullptr)
            eq->outputSpectra->release();
}

void VKEQUIV1::onEQStatusChanged()
{
    if (eq == nullptr)
        return;
    if (isVisible() && header.unitRunning (list))
    {
        eq->analysisEnabled = true;
        if (! isTimerRunning())
            startTimerHz ((int) eq->historyRate);
        return;
    }
    stopTimer();
    stopAnalysis();
    dropToFloor();
    outMeter->value1 = outMeter->value2 = -60.0f;
    outMeter->repaint();
}

void VKEQUIV1::visibilityChanged()
{
    onEQStatusChanged();
}

void VKEQUIV1::timerCallback()
{
    if (eq == nullptr)
        return;
    if (eq->spectrumEnabled.load() && eq->getHistoryData (inputPoints, outputPoints))
        setSpectra (inputPoints, outputPoints);
    if (eq->outputLevelLeft.getSize() > 0)
    {
        outMeter->value1 = eq->outputLevelLeft.getValue();
        outMeter->value2 = eq->outputLevelRight.getValue();
        outMeter->repaint();
    }
}

void VKEQUIV1::sliderValueChanged (juce::Slider* slider)
{
    auto* control = dynamic_cast<VKAutomationControl*> (slider);
    if (control != nullptr && control->index >= 0 && api != nullptr)
        api->setParameterFromGUI (control->index, (float) slider->getValue(), control);
}

void VKEQUIV1::sliderDragStarted (juce::Slider* slider)
{
    if (auto* control = dynamic_cast<VKAutomationControl*> (slider); control != nullptr && list != nullptr && control->index >= 0)
        list->beginParameterChangeGesture (control->index);
}

void VKEQUIV1::sliderDragEnded (juce::Slider* slider)
{
    if (auto* control = dynamic_cast<VKAutomationControl*> (slider); control != nullptr && list != nullptr && control->index >= 0)
        list->endParameterChangeGesture (control->index);
}

void VKEQUIV1::buttonClicked (juce::Button* button)
{
    const auto message = header.messageFor (button);
    if (message.isNotEmpty())
    {
        sendActionMessage (message);
        return;
    }
    if (header.isSwitch (button) && api != nullptr)
    {
        auto* control = dynamic_cast<VKAutomationControl*> (button);
        api->setParameterFromGUI (control->index, button->getToggleState() ? 1.0f : -1.0f, control);
        onEQStatusChanged();
    }
}

void VKEQUIV1::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (header.isSwitch (source))
        onEQStatusChanged();
}

void VKEQUIV1::newOpenGLContextCreated()
{
    GLSubComponent::newOpenGLContextCreated();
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
