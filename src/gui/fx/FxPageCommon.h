#pragma once

#include "gui/widgets/RestingTimer.h"

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class FXMeter;
class FXRadioButton;
class FXStateButton;
class KORParameterList;
class PresetComponent;
class VKFxModuleV1;
class VKPluginExtAPI;

namespace FxPage
{
// Page indices as the rack keeps them.
enum Index
{
    compressor = 0,
    equaliser = 1,
    echo = 2,
    reverb = 3
};

// The rack the pages edit, or null when the list has none.
VKFxModuleV1* rackOf (KORParameterList* list);
// Opens (begin) or closes a host gesture on the parameter a bound control edits; unbound
// controls and a missing list do nothing.
void controlGesture (KORParameterList* list, juce::Component* control, bool begin);
// Hands a meter its two levels and repaints it only when one of them moved: a page's metering
// timer keeps ticking while nothing plays, and every repaint of a meter also repaints the page
// picture under it. True when the meter was repainted.
bool showLevels (FXMeter& meter, float first, float second);

// The frame every effect page carries: the four page buttons, the rack bypass and the unit's
// on/off toggles, the unit's preset bar, and the metering timer that runs while the page is shown
// and its unit and the rack are on. The frame listens to its own buttons: a page button sends its
// action text ("EnableComp" ..) through the page, a switch sets its parameter and the metering
// follows.
class Frame : public juce::Button::Listener, public juce::ChangeListener
{
public:
    // What the metering does to a page and its unit.
    struct Metering
    {
        int intervalMs = 50;
        // Metering starts (true) or stops (false): the unit fills its history rings or not.
        std::function<void (bool)> enableHistory;
        // Each tick: what the rings hold into the page's displays; true when they held anything.
        std::function<bool()> showHistory;
        // Metering stopped: the displays at rest and the rings emptied.
        std::function<void()> clearHistory;
    };

    Frame (juce::Component& page, juce::ActionBroadcaster& pageMessages, VKPluginExtAPI* api, KORParameterList* list,
           int onOffParameter, int presetKind, Index shownPage);
    ~Frame() override;

    // Adds the widgets to the page in the page's order and places them.
    void addToPage();
    void layout();

    // A page without a unit to meter never sets this: its frame never meters.
    void setMetering (Metering metering);
    // After the page was shown or hidden or a switch moved: meters while the page is shown and
    // its unit and the rack are on.
    void updateMetering();
    bool isMetering() const { return timer.isOn(); }
    // How often the metering's own timer looks at the rings now, in milliseconds (0 at rest).
    int meteringInterval() const { return timer.isTicking() ? timer.getInterval() : 0; }
    // While no audio runs the rings stay empty: after quietAfterMs without news the metering
    // rests, looked at by the controller's GUI pass, and the first news brings the page's own
    // rate back.
    static constexpr int quietAfterMs = 500;
    bool isResting() const { return timer.isResting(); }
    // The page's destructor: the timer stops before the page's parts go.
    void stopMetering() { timer.stop(); }

    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    std::unique_ptr<FXRadioButton> compButton, eqButton, echoButton, reverbButton;
    std::unique_ptr<FXStateButton> bypassButton, onOffButton;
    std::unique_ptr<PresetComponent> presetBar;

private:
    bool isSwitch (const void* source) const;

    juce::Component& page;
    juce::ActionBroadcaster& pageMessages;
    VKPluginExtAPI* api;
    KORParameterList* list;
    int onOffParameter;
    Index shownPage;
    Metering metering;
    RestingTimer timer { [this] { return metering.showHistory != nullptr && metering.showHistory(); }, metering.intervalMs,
                         quietAfterMs };
};

// A linked GL program with the attribute and uniform locations it reported (-1 when absent).
class Program
{
public:
    // Render thread. Compiles the two texts (translated for the context's shading language) and
    // links them; on failure the previous program stays and false is returned.
    bool build (juce::OpenGLContext& context, const juce::String& vertexText, const juce::String& fragmentText,
                std::initializer_list<const char*> attributeNames, std::initializer_list<const char*> uniformNames);
    // Render thread, with the context current (also when the framework closes a context on the
    // message thread).
    void release();

    bool isValid() const { return program != nullptr; }
    void use() const;
    GLint attribute (size_t i) const { return i < attributes.size() ? attributes[i] : -1; }
    GLint uniform (size_t i) const { return i < uniforms.size() ? uniforms[i] : -1; }

private:
    std::unique_ptr<juce::OpenGLShaderProgram> program;
    std::vector<GLint> attributes, uniforms;
};

// Draws interleaved (first, second) float pairs through the two attributes: as an indexed
// triangle strip when `indices` is given, otherwise as a line strip of the first `count` pairs.
// The buffers live for this one draw and are filled with `usage`.
void drawPairs (const std::vector<float>& pairs, const std::vector<GLuint>* indices, int count, GLint first,
                GLint second, float lineWidth, GLenum usage);

// The band index list shared by the filled shapes: two rows of n vertices, the quads between
// them as a strip whose in-between triangles are degenerate.
std::vector<GLuint> bandIndices (int n);

// Turns on the blending the live displays draw with.
void beginDisplay();
} // namespace FxPage
