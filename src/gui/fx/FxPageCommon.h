#pragma once

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <memory>
#include <vector>

class FXMeter;
class FXRadioButton;
class FXStateButton;
class KORParameterList;
class PresetComponent;
class VKFxModuleV1;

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

// The header every effect page carries: the four page buttons, the rack bypass and the unit's
// on/off toggles and the unit's preset bar.
struct Header
{
    Header (juce::Button::Listener* listener, KORParameterList* list, int onOffParameter, int presetKind, Index shownPage);
    ~Header();

    // Adds the widgets to `page` in the page's order and places them.
    void addTo (juce::Component& page);
    void layout();

    // The action text a page button asks for ("EnableComp" ..), empty for the page's own button
    // and for anything else.
    juce::String messageFor (const juce::Button* button) const;
    bool isSwitch (const void* source) const;
    // Whether the page, the rack and the unit are all on: the pages' metering rule.
    bool unitRunning (KORParameterList* list) const;

    std::unique_ptr<FXRadioButton> compButton, eqButton, echoButton, reverbButton;
    std::unique_ptr<FXStateButton> bypassButton, onOffButton;
    std::unique_ptr<PresetComponent> presetBar;
    int onOffParameter;
    Index shownPage;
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
// The buffers live for this one draw.
void drawPairs (const std::vector<float>& pairs, const std::vector<GLuint>* indices, int count, GLint first,
                GLint second, float lineWidth);

// The band index list shared by the filled shapes: two rows of n vertices, the quads between
// them as a strip whose in-between triangles are degenerate.
std::vector<GLuint> bandIndices (int n);

// Turns on the blending the live displays draw with.
void beginDisplay();
} // namespace FxPage
