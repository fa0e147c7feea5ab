#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// Drawing primitives of the product's look: dark anodised metal lit from the top left, cyan where
// something is live, the flat light paper of the pop-ups. Every image of the manifest is made
// from these, so new recipes stay in one style. Everything is deterministic: no clocks, no
// system randomness, noise from a seeded generator.
namespace GrwArt
{
namespace Palette
{
const juce::Colour panel { 0xff1c1616 };       // base of dark panels
const juce::Colour panelRaised { 0xff3c3737 }; // raised parts
const juce::Colour panelGrey { 0xff3c3c3c };
const juce::Colour well { 0xff120e0e };        // recessed parts
const juce::Colour accent { 0xff00b0ec };
const juce::Colour accentDeep { 0xff006092 };
const juce::Colour accentGlow { 0xff006088 };
const juce::Colour accentPale { 0xffaae2f7 };
const juce::Colour text { 0xffe8e8e8 };
const juce::Colour amber { 0xffeb9b0f };
const juce::Colour paper { 0xfff6f6f6 };
const juce::Colour paperLine { 0xffdcdcdc };
const juce::Colour paperMid { 0xffd2d2d2 };
const juce::Colour ink { 0xff3c3c3c };
} // namespace Palette

// A small xorshift generator: the same seed always gives the same texture.
class Noise
{
public:
    explicit Noise (uint32_t seed) : state (seed != 0 ? seed : 0x9e3779b9u) {}
    // Uniform in [-1, 1].
    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) (state & 0xffffff) / (float) 0x7fffff - 1.0f;
    }

private:
    uint32_t state;
};

// Fine horizontal brushing over `area`: streaks a few per cent lighter and darker than the fill
// already there, clipped to `clip` when it is not empty.
void brushedTexture (juce::Graphics&, juce::Rectangle<float> area, float contrast, uint32_t seed,
                     const juce::Path* clip = nullptr);

struct PlateStyle
{
    juce::Colour fill = Palette::panelRaised;
    float corner = 3.0f;
    bool pressed = false;        // inset and darker instead of raised
    bool brushed = true;         // metal texture (dark plates)
    bool outline = true;         // 1 px dark outline around the plate
    float shadow = 0.4f;         // opacity of the soft shadow down-right (0: none)
    juce::Colour edgeLight = juce::Colours::white.withAlpha (0.16f);
    uint32_t seed = 1;
};

// A raised (or pressed) rounded plate: shadow, body with a top-lit gradient, texture, inner
// highlight on the upper-left edges, dark outline.
void plate (juce::Graphics&, juce::Rectangle<float> area, const PlateStyle&);

// The dark ground of a page: brushed metal, a little darker towards the bottom.
void pageGround (juce::Graphics&, juce::Rectangle<float> area, uint32_t seed);

// A flat plate of the light pop-up world: fill and an optional thin line.
void paperPlate (juce::Graphics&, juce::Rectangle<float> area, juce::Colour fill, juce::Colour line, float corner);

// The cap of a knob: the product's machined cap, or the caps of the amp heads' control panels.
enum class KnobCap
{
    machined,    // knurled rim, brushed face, pointer line
    chickenHead, // a bakelite pointer over a round base
    skirted,     // a dark cap over a light numbered skirt
    insert,      // a fluted dark body with a metal insert on top
    plain        // a smooth dark body with a white line
};

struct KnobStyle
{
    float value = 0.0f;            // 0..1 along the sweep
    float sweepDegrees = 300.0f;   // from 7 to 5 o'clock for 300
    float origin = 0.0f;           // where the value arc starts along the sweep: 0.5 for a bipolar control
    KnobCap kind = KnobCap::machined;
    juce::Colour cap = Palette::panelRaised;
    juce::Colour trim = juce::Colour (0xffb8b8b4); // the skirt or the insert
    juce::Colour arc = Palette::accent;
    juce::Colour pointer = Palette::text;
    bool ticks = true;             // marks at 0, 25, 50, 75 and 100 %
    uint32_t seed = 7;
};

// A knob filling the square centred in `area`: the value arc and tick marks around the cap, then
// the cap of its kind turned to the value.
void knob (juce::Graphics&, juce::Rectangle<float> area, const KnobStyle&);

// The kind of cap named in a manifest option ("machined", "chicken", "skirted", "insert", "plain").
KnobCap knobCapNamed (const juce::String&);

struct BarStyle
{
    float value = 0.0f;            // filled share 0..1
    bool vertical = true;          // fills from the bottom; horizontal fills from the left
    juce::Colour slot = Palette::well;
    juce::Colour fill = Palette::accent;
    float corner = 2.0f;
    int segments = 0;              // > 0: a segmented meter with 1 px gaps
    bool meterColours = false;     // segments green -> amber -> red instead of `fill`
};

// A recessed slot with its filled part (a fader track, a value bar or a segmented meter).
void bar (juce::Graphics&, juce::Rectangle<float> area, const BarStyle&);

struct LampStyle
{
    bool on = false;
    juce::Colour colour = Palette::accent;
};

// A round lamp: dark glass when off, a glowing dot when on.
void lamp (juce::Graphics&, juce::Rectangle<float> area, const LampStyle&);

// A faceted jewel pilot lamp in a chrome bezel: tinted dark glass when off, glowing when on.
void jewelLamp (juce::Graphics&, juce::Rectangle<float> area, const LampStyle&);

// A panel switch seen from the front, up (on) or down (off): a chrome bat lever on its nut, or
// a black rocker in its bezel.
enum class SwitchKind
{
    bat,
    rocker
};
void panelSwitch (juce::Graphics&, juce::Rectangle<float> area, SwitchKind, bool on, uint32_t seed);

// A typeface from a font file of the build machine's font packages, so the pictures never depend
// on which fonts the system happens to list; the product's condensed face when the file is missing.
juce::Font fontFromFile (const juce::String& path, float height);
juce::Font condensedFont (float height);
// The smallest caption a player reads: a 10-pixel em in the condensed face (its height is
// ascent plus descent, 2400 of its 2048 units per em).
constexpr float readableCaptionHeight = 11.75f;

// Small line glyphs drawn centred in `area` with the given stroke.
enum class Glyph
{
    cross,
    maximise,
    restore,
    chevronRight,
    tick,
    dragOut
};
void glyph (juce::Graphics&, Glyph, juce::Rectangle<float> area, juce::Colour, float strokeWidth);

// A five-pointed star filling the square centred in `area`: gold when filled, a dim outline
// when not.
void star (juce::Graphics&, juce::Rectangle<float> area, bool filled);

// A fader thumb filling `area`: a raised metal cap with a bright grip line across its middle.
void faderThumb (juce::Graphics&, juce::Rectangle<float> area, bool highlighted, uint32_t seed);

// A round point marker in `colour`: a ring with a dark centre, or (active) a glowing disc.
void pointMarker (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour, bool active);
} // namespace GrwArt
