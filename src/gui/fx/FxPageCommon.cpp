/*
 * Shared pieces for the effect pages: a Frame with four page-select buttons, bypass and on/off
 * switches and a preset bar, plus small OpenGL helpers. Frame places its widgets on the owning
 * page, sends an action message when another page is chosen, and writes switch changes to the
 * parameter list through the plug-in API. After each switch change, updateMetering turns the meter
 * history and its timer on or off. Program compiles a shader pair and caches attribute and uniform
 * locations. drawPairs uploads interleaved float pairs into temporary buffers, and bandIndices
 * builds the triangle indices for a two-row band.
 */
#include "gui/fx/FxPageCommon.h"

#include "effects/VKFxModuleV1.h"
#include "gui/presets/PresetBar.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKGestures.h"
#include "gui/widgets/VKMeters.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "base/VKPluginExtAPI.h"
#include "params/VKAutomationControl.h"
#include "params/KORParameterList.h"
#include "performance/KORParameterIndices.h"

#include <BinaryDataCommon.h>

using namespace juce::gl;

namespace FxPage
{
// A null list gives a null rack, and callers must check for it.
VKFxModuleV1* rackOf (KORParameterList* list)
{
    return list != nullptr ? list->fxModule : nullptr;
}

// Returns false and skips the repaint when both levels are unchanged, so callers can tell whether
// anything was redrawn.
bool showLevels (FXMeter& meter, float first, float second)
{
    if (meter.value1 == first && meter.value2 == second)
        return false;
    meter.value1 = first;
    meter.value2 = second;
    meter.repaint();
    return true;
}

void controlGesture (KORParameterList* list, juce::Component* control, bool begin)
{
    const int index = VKGestures::parameterIndexOf (control);
    // Controls not tied to a parameter (index below 0) and a missing list send no gesture.
    if (list == nullptr || index < 0)
        return;
    if (begin)
        list->beginParameterChangeGesture (index);
    else
        list->endParameterChangeGesture (index);
}

Frame::Frame (juce::Component& pageComponent, juce::ActionBroadcaster& messages, VKPluginExtAPI* services,
              KORParameterList* parameterList, int onOff, int presetKind, Index shown)
    : page (pageComponent), pageMessages (messages), api (services), list (parameterList), onOffParameter (onOff), shownPage (shown)
{
    using namespace BinaryDataCommon;
    compButton = std::make_unique<FXRadioButton> (this, temp_binary_data_12, temp_binary_data_12Size);
    eqButton = std::make_unique<FXRadioButton> (this, temp_binary_data_14, temp_binary_data_14Size);
    echoButton = std::make_unique<FXRadioButton> (this, temp_binary_data_13, temp_binary_data_13Size);
    reverbButton = std::make_unique<FXRadioButton> (this, temp_binary_data_15, temp_binary_data_15Size);
    const std::array<std::pair<FXRadioButton*, const char*>, 4> buttons { { { compButton.get(), "Compressor" },
                                                                            { eqButton.get(), "EQ" },
                                                                            { echoButton.get(), "Echo" },
                                                                            { reverbButton.get(), "Reverb" } } };
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        buttons[i].first->setTooltip (juce::translate (buttons[i].second));
        // Exactly one button starts toggled: compressor 0, equaliser 1, echo 2, anything else
        // reverb. No notification is sent, so this does not count as a click.
        buttons[i].first->setToggleState ((int) i == (shown == compressor ? 0 : shown == equaliser ? 1 : shown == echo ? 2 : 3),
                                          juce::dontSendNotification);
    }
    bypassButton = std::make_unique<FXStateButton> (this, temp_binary_data_31, temp_binary_data_31Size, list, fxBypassParameter);
    bypassButton->setTooltip (juce::translate ("Bypass"));
    onOffButton = std::make_unique<FXStateButton> (this, temp_binary_data_420, temp_binary_data_420Size, list, onOff);
    onOffButton->setTooltip (juce::translate ("OnOff"));
    // The frame owns these widgets; addToPage only makes them children of the page.
    presetBar = std::make_unique<PresetComponent> (list, presetKind, nullptr);
}

Frame::~Frame()
{
    // Stops the metering timer before the frame's members go away.
    timer.stop();
}

void Frame::addToPage()
{
    for (juce::Component* c : std::initializer_list<juce::Component*> { compButton.get(), echoButton.get(), eqButton.get(), reverbButton.get(),
                                                                        onOffButton.get(), bypassButton.get(), presetBar.get() })
        page.addAndMakeVisible (c);
}

void Frame::layout()
{
    // Fixed pixel positions in the page's coordinates.
    compButton->setBounds (11, 56, 36, 35);
    eqButton->setBounds (11, 101, 36, 35);
    echoButton->setBounds (11, 146, 36, 35);
    reverbButton->setBounds (11, 192, 36, 35);
    bypassButton->setBounds (84, 109, 26, 26);
    onOffButton->setBounds (84, 159, 26, 26);
    presetBar->setBounds (10, 258, 241, 27);
}

void Frame::setMetering (Metering m)
{
    metering = std::move (m);
    // The timer's period follows the new settings; starting it is left to updateMetering.
    timer.setInterval (metering.intervalMs);
}

void Frame::updateMetering()
{
    // Without a history callback, metering is never started or stopped.
    if (! metering.enableHistory)
        return;
    // History runs only while the page is visible and both the on/off and bypass parameters read
    // above 0.5.
    if (page.isVisible() && list != nullptr && list->getParameter (onOffParameter) > 0.5f && list->getParameter (fxBypassParameter) > 0.5f)
    {
        metering.enableHistory (true);
        // The timer is started only if it is not already running.
        if (! timer.isOn())
            timer.start();
        return;
    }
    // In every other case the history is switched off, the timer stopped and the stored history
    // cleared.
    metering.enableHistory (false);
    timer.stop();
    metering.clearHistory();
}

void Frame::buttonClicked (juce::Button* b)
{
    const std::array<std::pair<const juce::Button*, Index>, 4> pageButtons { { { compButton.get(), compressor },
                                                                                { eqButton.get(), equaliser },
                                                                                { echoButton.get(), echo },
                                                                                { reverbButton.get(), reverb } } };
    static constexpr const char* messages[] = { "EnableComp", "EnableEQ", "EnableDelay", "EnableReverb" };
    for (const auto& [button, index] : pageButtons)
        if (b == button)
        {
            // Choosing the page already shown sends nothing. messages[index] requires compressor,
            // equaliser, echo and reverb to be 0..3 in that order.
            if (index != shownPage)
                pageMessages.sendActionMessage (messages[index]);
            return;
        }

    if (api == nullptr || ! isSwitch (b))
        return;
    // Switches of the effect pages store -1 for off.
    auto* control = dynamic_cast<VKAutomationControl*> (b);
    // The value goes through the plug-in API with the control as its source; metering is then
    // rechecked.
    api->setParameterFromGUI (control->index, b->getToggleState() ? 1.0f : -1.0f, control);
    updateMetering();
}

void Frame::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A switch refreshed from its parameter (host, preset, the other page).
    if (isSwitch (source))
        updateMetering();
}

bool Frame::isSwitch (const void* source) const
{
    // Each switch is compared through both of its base classes, because a ChangeBroadcaster
    // pointer and a Button pointer to the same object can hold different addresses.
    return source == static_cast<const void*> (static_cast<juce::ChangeBroadcaster*> (bypassButton.get()))
           || source == static_cast<const void*> (static_cast<juce::ChangeBroadcaster*> (onOffButton.get()))
           || source == static_cast<const void*> (static_cast<const juce::Button*> (bypassButton.get()))
           || source == static_cast<const void*> (static_cast<const juce::Button*> (onOffButton.get()));
}

//==============================================================================
bool Program::build (juce::OpenGLContext& context, const juce::String& vertexText, const juce::String& fragmentText,
                     std::initializer_list<const char*> attributeNames, std::initializer_list<const char*> uniformNames)
{
    // The new program is built aside; if a stage fails, the previous program and its locations
    // stay as they were.
    auto fresh = std::make_unique<juce::OpenGLShaderProgram> (context);
    if (! fresh->addVertexShader (juce::OpenGLHelpers::translateVertexShaderToV3 (vertexText))
        || ! fresh->addFragmentShader (juce::OpenGLHelpers::translateFragmentShaderToV3 (fragmentText)) || ! fresh->link())
        return false;

    program = std::move (fresh);
    program->use();
    // Locations are stored in the order the names were given; a name the linked program lacks is
    // stored as -1.
    const auto id = program->getProgramID();
    attributes.clear();
    uniforms.clear();
    for (const auto* name : attributeNames)
        attributes.push_back (glGetAttribLocation (id, name));
    for (const auto* name : uniformNames)
        uniforms.push_back (glGetUniformLocation (id, name));
    return true;
}

void Program::release()
{
    // After this, use() does nothing until the next successful build.
    program.reset();
    attributes.clear();
    uniforms.clear();
}

void Program::use() const
{
    if (program != nullptr)
        program->use();
}

void drawPairs (const std::vector<float>& pairs, const std::vector<GLuint>* indices, int count, GLint first, GLint second,
                float lineWidth)
{
    if (pairs.empty())
        return;
    // Buffers are created, filled and deleted on each call, so nothing persists between draws.
    GLuint buffers[2] = { 0, 0 };
    glGenBuffers (indices != nullptr ? 2 : 1, buffers);
    glBindBuffer (GL_ARRAY_BUFFER, buffers[0]);
    glBufferData (GL_ARRAY_BUFFER, (GLsizeiptr) (pairs.size() * sizeof (float)), pairs.data(), GL_STATIC_DRAW);
    if (indices != nullptr)
    {
        glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData (GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr) (indices->size() * sizeof (GLuint)), indices->data(), GL_STATIC_DRAW);
    }
    if (first >= 0)
    {
        // Pairs are interleaved with an 8-byte stride: the first float of each pair feeds `first`,
        // the second (at offset 4) feeds `second`; a negative location is skipped.
        glVertexAttribPointer ((GLuint) first, 1, GL_FLOAT, GL_FALSE, 8, nullptr);
        glEnableVertexAttribArray ((GLuint) first);
    }
    if (second >= 0)
    {
        glVertexAttribPointer ((GLuint) second, 1, GL_FLOAT, GL_FALSE, 8, (const void*) (sizeof (float)));
        glEnableVertexAttribArray ((GLuint) second);
    }

    if (indices != nullptr)
    {
        // The indexed strip is drawn only with at least three pairs (six floats).
        if (pairs.size() >= 6)
            glDrawElements (GL_TRIANGLE_STRIP, (GLsizei) indices->size(), GL_UNSIGNED_INT, nullptr);
    }
    else
    {
        glLineWidth (lineWidth);
        // count is a number of pairs, so it must not exceed pairs.size() / 2.
        glDrawArrays (GL_LINE_STRIP, 0, count);
    }

    if (first >= 0)
        glDisableVertexAttribArray ((GLuint) first);
    if (second >= 0)
        glDisableVertexAttribArray ((GLuint) second);
    glBindBuffer (GL_ARRAY_BUFFER, 0);
    if (indices != nullptr)
        glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers (indices != nullptr ? 2 : 1, buffers);
}

// Vertices 0..n-1 form one row and n..2n-1 the other; each step emits two triangles. For n = 3
// this gives 0,1,3,3,4,1 then 1,2,4,4,5,2. n below 2 gives an empty list.
std::vector<GLuint> bandIndices (int n)
{
    std::vector<GLuint> list;
    list.reserve ((size_t) juce::jmax (0, 6 * (n - 1)));
    for (int i = 1; i < n; ++i)
        for (int v : { i - 1, i, n + i - 1, n + i - 1, n + i, i })
            list.push_back ((GLuint) v);
    return list;
}

void beginDisplay()
{
    // Multisampling plus standard alpha blending, so translucent fills mix with what is already
    // drawn.
    glEnable (GL_MULTISAMPLE);
    glEnable (GL_BLEND);
    glBlendFunc (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}
} // namespace FxPage
