/*
 * Builds a gallery page of the instrument's own widgets for pictures, in one of six views, with
 * controls bound to the processor's parameters and demo art rendered on demand from one-line art
 * manifests and cached. The constructor picks a build method by view name. Controls made through
 * add are kept in owned, while parts placed inside their own containers, or a GL host, go to
 * extras. Widget callbacks pass through forward and the gesture handlers, which log each set,
 * begin and end in calls and hand it to the processor. The GL view hosts a DemoGLHost whose render
 * thread draws live bars and can hand one frame back to the message thread through readNextFrame.
 */
#include "KitPage.h"

#include "gui/KORMainPanel.h"

#include "ArtManifest.h"
#include "ArtPrimitives.h"
#include "ArtRecipes.h"
#include "gui/lookandfeel/GrwText.h"
#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKIndexButtons.h"
#include "gui/widgets/VKLabels.h"
#include "gui/widgets/VKMeters.h"
#include "gui/widgets/VKMultipleSliders.h"
#include "gui/widgets/VKPointMarkers.h"
#include "gui/widgets/VKPopUpButtons.h"
#include "gui/widgets/VKSliders.h"
#include "gui/widgets/VKSpinner.h"
#include "gui/widgets/VKStars.h"
#include "gui/widgets/VKString.h"
#include "gui/widgets/VKTableListBox.h"
#include "gui/widgets/VKTextSlider.h"
#include "performance/VKFileExporter.h"
#include "params/VKParameterList.h"

#include <BinaryDataAMP.h>
#include <BinaryDataCommon.h>
#include <BinaryDataLocal.h>

#include <map>

using namespace juce::gl;

namespace GrwKit
{
namespace
{
// The backdrop fill of the dark views; the white view uses the paper colour instead.
const juce::Colour pageColour { 0xff1c1616 };

// The parameters the page binds: knobs, text values, selectors and toggles of the instrument.
namespace P
{
// Indices into the processor's parameter list, handed to the controls and used by forward through
// each control's index.
constexpr int masterVolume = 2, pickRatio = 5, pickRandom = 6, releaseGain = 10, fxGain = 11;
constexpr int doublingWidth = 8, insertVelocity = 23, metronomeVelocity = 31, quantize = 27;
constexpr int diceStyle = 34, loopToggle = 38, metronome = 19, compToggle = 44, compRelease = 46;
constexpr int compThreshold = 48, delaySend = 116, reverbSend = 117, irType = 181, ampType = 189;
} // namespace P

// The first `count` string pictures of the fretboard, lowest string first.
std::vector<std::pair<const char*, int>> stringStrips (size_t count)
{
    // Nine embedded pictures in all, in the order given.
    std::vector<std::pair<const char*, int>> strips {
        { BinaryDataLocal::temp_binary_data_11, BinaryDataLocal::temp_binary_data_11Size },
        { BinaryDataLocal::temp_binary_data_10, BinaryDataLocal::temp_binary_data_10Size },
        { BinaryDataLocal::temp_binary_data_9, BinaryDataLocal::temp_binary_data_9Size },
        { BinaryDataLocal::temp_binary_data_8, BinaryDataLocal::temp_binary_data_8Size },
        { BinaryDataLocal::temp_binary_data_7, BinaryDataLocal::temp_binary_data_7Size },
        { BinaryDataLocal::temp_binary_data_6, BinaryDataLocal::temp_binary_data_6Size },
        { BinaryDataLocal::temp_binary_data_5, BinaryDataLocal::temp_binary_data_5Size },
        { BinaryDataLocal::temp_binary_data_4, BinaryDataLocal::temp_binary_data_4Size },
        { BinaryDataLocal::temp_binary_data_3, BinaryDataLocal::temp_binary_data_3Size },
    };
    // count is clamped to the nine available: 5 keeps the first five and 20 keeps all nine.
    strips.resize (juce::jmin (count, strips.size()));
    return strips;
}

// Writes the riff the page would export: a small file in the temporary folder.
struct DemoExporter : VKFileExporter
{
    // Each call rewrites the same file with one note 480 ticks long, a quarter note at 480 ticks
    // per quarter. It returns the path on success and an empty string when the file could not be
    // opened or written.
    juce::String generateFile() override
    {
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Kit Riff.mid");
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), 0);
        track.addEvent (juce::MidiMessage::noteOff (1, 40), 480);
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (480);
        midi.addTrack (track);
        // Deleted first because a JUCE FileOutputStream writes after any bytes already in the
        // file.
        file.deleteFile();
        juce::FileOutputStream out (file);
        return out.openedOk() && midi.writeTo (out) ? file.getFullPathName() : juce::String();
    }
};

// A preset-like table of the white view: name, author and a star rating per row.
struct DemoTableModel : VKTableListBoxModel, juce::ChangeListener
{
    // Seven rows; ratings is indexed by row, so it must hold one entry per name.
    juce::StringArray names { "Djent Rhythm 4", "Drop A Chug", "Clean Arp Nine", "Lead Harmonics", "Palm Mute Gallop",
                              "Octave Doom", "Tapping Run" };
    int ratings[7] { 4, 3, 5, 2, 0, 1, 3 };

    int getNumRows() override { return names.size(); }
    // Column 1 draws the row's name and any other text column draws the same author text; column
    // 3's stars come from refreshComponentForCell.
    void paintCell (juce::Graphics& g, int row, int column, int width, int height, bool) override
    {
        g.setColour (VKLookAndFeelWhite::textColour_);
        g.setFont (VKLookAndFeelWhite::getTextFont());
        const auto text = column == 1 ? names[row] : juce::String ("Vornak Sound");
        g.drawText (text, 8, 0, width - 12, height, juce::Justification::centredLeft, true);
    }
    juce::Component* refreshComponentForCell (int row, int column, bool, juce::Component* existing) override
    {
        if (column != 3)
            return nullptr;
        // The row owns its cell components.
        auto* stars = dynamic_cast<VKStarsV1*> (existing);
        // A cell component handed back is reused with only its row and rating updated; a new one
        // is made when there is none or it is of another type.
        if (stars == nullptr)
            stars = new VKStarsV1 (this);
        stars->rowTag = row;
        stars->rating = ratings[row];
        stars->repaint();
        return stars;
    }
    juce::String getCellTooltip (int row, int) override { return names[row]; }
    void onRowDoubleClicked (int) override {}
    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        // Writes a changed rating back into its row, so the next refresh shows it.
        if (auto* stars = dynamic_cast<VKStarsV1*> (source))
            ratings[stars->rowTag] = stars->rating;
    }
};

} // namespace

// The main page's own key tables, so the kit shows the keyboard as the instrument colours it.
const VKMidiKeyboard::KeyRangeTable& keyRanges()
{
    return KORMainPanel::midiKeyRange_;
}

const juce::String* keyTooltips()
{
    // Built on the first call and kept for the program's life, so the pointer handed out stays
    // valid; its length is whatever translatedKeyTooltips returns.
    static const std::vector<juce::String> tips = KORMainPanel::translatedKeyTooltips();
    return tips.data();
}

// Renders one piece of demo art by building a one-line manifest, parsing it and rendering its
// first entry, and caches the result per set of arguments. The returned reference stays valid for
// the program's life, since each block lives behind its own pointer in a static map.
const juce::MemoryBlock& demoStrip (const juce::String& recipe, int width, int height, int frames,
                                    const juce::String& options)
{
    static std::map<juce::String, std::unique_ptr<juce::MemoryBlock>> store;
    // Every argument is part of the key, so the same recipe at another size, frame count or option
    // renders again.
    const auto key = recipe + " " + juce::String (width) + " " + juce::String (height) + " " + juce::String (frames) + " " + options;
    auto& slot = store[key];
    if (slot == nullptr)
    {
        std::vector<GrwArt::ManifestEntry> entries;
        juce::String error;
        // The entry name uses the map's size after this key was inserted, giving kit_1 for the
        // first distinct strip and kit_2 for the next.
        GrwArt::parseManifest ("Kit kit_" + juce::String ((int) store.size()) + " " + juce::String (width) + " "
                                   + juce::String (height) + " " + juce::String (frames) + " kit " + recipe + " " + options,
                               entries, error);
        // The block is stored before any render, so a manifest that fails to parse caches an empty
        // block for that key and returns it from then on; the error text goes unused.
        slot = std::make_unique<juce::MemoryBlock>();
        if (! entries.empty())
            GrwArt::renderEntry (entries.front(), *slot, error);
    }
    return *slot;
}

//==============================================================================
// The translucent layer over the whole host: a cyan curve picture the GL layer blends.
class DemoGLHost::Layer : public GLSubComponent
{
public:
    Layer (juce::OpenGLContext& context, juce::Image picture, bool bars) : GLSubComponent (context, picture), liveBars (bars) {}

    void renderOverBackground (float scale) override
    {
        if (! liveBars)
            return;
        // Live content of a display: level bars that move every frame, drawn by scissored clears.
        ++frame;
        glEnable (GL_SCISSOR_TEST);
        for (int i = 0; i < 8; ++i)
        {
            // level spans 0.05 to 0.95; at frame 0, bar 0 is 0.5, which makes it 60 px tall at
            // scale 1.
            const float level = 0.5f + 0.45f * std::sin ((float) frame * 0.05f + (float) i * 0.7f);
            // Bars are 14 px wide at a 22 px pitch from x 40, all in logical pixels times scale,
            // so bar 7 starts at 194.
            const int x = (int) ((float) (40 + i * 22) * scale), w = (int) (14.0f * scale);
            const int h = (int) ((float) (level * 120.0f) * scale);
            // glScissor counts y from the bottom of the surface, so the bars stand 30 px above the
            // lower edge and grow upwards.
            glScissor (x, (int) (30.0f * scale), w, h);
            glClearColor (0.0f, 0.69f, 0.925f, 1.0f);
            glClear (GL_COLOR_BUFFER_BIT);
        }
        // Scissoring is switched off again so the rest of the frame is not clipped.
        glDisable (GL_SCISSOR_TEST);
    }

private:
    bool liveBars;
    int frame = 0;
};

namespace
{
// The opaque picture behind the GL layer: a dark fill, a brushed texture, an empty bar well at the
// lower left and a short tick every 40 px at a third of the height.
juce::Image glBackground (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff241e1e));
    GrwArt::brushedTexture (g, image.getBounds().toFloat(), 0.04f, 11);
    GrwArt::BarStyle well;
    well.value = 0.0f;
    GrwArt::bar (g, juce::Rectangle<float> (30.0f, (float) h - 170.0f, 200.0f, 150.0f), well);
    g.setColour (GrwArt::Palette::text.withAlpha (0.6f));
    for (int x = 0; x < w; x += 40)
        g.fillRect (x, h / 3, 1, 2);
    return image;
}

juce::Image glLayer (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    juce::Path curve;
    // The path starts at 0.6 h, and the first lineTo at x 0 goes to 0.5 h, so the left edge has a
    // short vertical step. The wave then swings a quarter of the height about the middle with a
    // period of about 209 px.
    curve.startNewSubPath (0.0f, (float) h * 0.6f);
    for (int x = 0; x <= w; x += 4)
        curve.lineTo ((float) x, (float) h * 0.5f - std::sin ((float) x * 0.03f) * (float) h * 0.25f);
    // Closed along the bottom edge so the fill covers everything under the curve.
    curve.lineTo ((float) w, (float) h);
    curve.lineTo (0.0f, (float) h);
    curve.closeSubPath();
    g.setColour (GrwArt::Palette::accent.withAlpha (0.35f));
    g.fillPath (curve);
    g.setColour (GrwArt::Palette::accentPale.withAlpha (0.9f));
    g.strokePath (curve, juce::PathStrokeType (2.0f));
    g.setColour (juce::Colours::white.withAlpha (0.5f));
    g.fillEllipse ((float) w * 0.7f, (float) h * 0.2f, 40.0f, 40.0f);
    return image;
}
} // namespace

DemoGLHost::DemoGLHost (int width, int height, bool liveBars) : OpenGLComponent (glBackground (width, height))
{
    layer = std::make_unique<Layer> (openGLContext, glLayer (width, height), liveBars);
    // Registered as a GL sub-component for rendering and added as a child for the component pass,
    // over the host's whole area.
    addSubComponent (layer.get());
    addAndMakeVisible (*layer);
    setSize (width, height);
    layer->setBounds (getLocalBounds());
}

DemoGLHost::~DemoGLHost()
{
    // Before the layer goes: the render thread may be inside a frame that draws it.
    closeOpenGL();
}

GLSubComponent& DemoGLHost::getLayer()
{
    return *layer;
}

void DemoGLHost::renderOpenGL()
{
    OpenGLComponent::renderOpenGL();
    // A positive frameDelayMs slows each frame by sleeping on the render thread after the frame is
    // drawn.
    if (const int delay = frameDelayMs.load(); delay > 0)
        juce::Thread::sleep (delay);
    // Counts every frame, whether or not it is read back.
    ++framesRendered;

    // exchange clears the request as it reads it, so one request gives exactly one read-back.
    if (readBackWanted.exchange (false))
    {
        const auto size = getRenderSize();
        // At least 1 by 1, so a zero render size still gives a valid blank picture and still
        // signals the waiter.
        juce::Image image (juce::Image::ARGB, juce::jmax (1, size.x), juce::jmax (1, size.y), true);
        std::vector<juce::uint8> pixels ((size_t) size.x * (size_t) size.y * 4);
        if (size.x > 0 && size.y > 0)
        {
            // Pack alignment 1 keeps rows at exactly 4 times the width in bytes, matching the
            // buffer.
            glPixelStorei (GL_PACK_ALIGNMENT, 1);
            glReadPixels (0, 0, size.x, size.y, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels.data());
            const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < size.y; ++y)
                std::memcpy (bitmap.getLinePointer (size.y - 1 - y), pixels.data() + (size_t) y * (size_t) size.x * 4,
                             (size_t) size.x * 4);
        }
        // lastFrame is set before the signal, so the waiter finds it as soon as its wait succeeds.
        lastFrame = image;
        frameRead.signal();
    }
}

// Requests the render thread's next frame and waits for it while keeping the message loop running.
// A negative timeout waits without limit; on a timeout the request is withdrawn and a null image
// is returned.
juce::Image DemoGLHost::readNextFrame (int timeoutMs)
{
    // The event and lastFrame are cleared before the request is raised, so a frame from an earlier
    // request cannot answer this one.
    frameRead.reset();
    lastFrame = {};
    readBackWanted = true;
    const double until = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (timeoutMs < 0 || juce::Time::getMillisecondCounterHiRes() < until)
    {
        // The render thread may want the message thread for the component pass: keep it free.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        if (frameRead.wait (0))
            return lastFrame;
    }
    // Withdrawn so no later frame is read back once nobody is waiting for it.
    readBackWanted = false;
    return {};
}

//==============================================================================
struct KitPage::Shared
{
    // The exporter, table model and radio group are pointed at by controls; the destructor clears
    // those controls before this object goes.
    DemoExporter exporter;
    DemoTableModel tableModel;
    VKRadioButtonManager radioGroup;
    juce::PopupMenu unusedMenu;
    // Three names, matching the count passed along with them to the pop-up button.
    juce::String popUpNames[3] { "Straight", "Triplets", "Dotted" };
};

const juce::StringArray& KitPage::views()
{
    // The view names the constructor tells apart; any other name builds the controls view.
    static const juce::StringArray names { "controls", "white", "keyboard1", "keyboard2", "keyboard3", "gl" };
    return names;
}

KitPage::KitPage (GrwAudioProcessor& p, const juce::String& viewName)
    : processor (p), view (viewName), shared (std::make_unique<Shared>())
{
    // The dark skin is the default for every view; buildWhite puts the white one in its place.
    setLookAndFeel (&VKLookAndFeelV1::getDefault());
    if (view == "white")
        buildWhite();
    else if (view.startsWith ("keyboard"))
        buildKeyboard (juce::jlimit (1, 3, view.getTrailingIntValue()));
    else if (view == "gl")
        buildGL();
    else
        buildControls();
}

KitPage::~KitPage()
{
    // Stopped first so timerCallback cannot run while the page is being taken apart.
    stopTimer();
    if (view.startsWith ("keyboard"))
        processor.getKeyboardState().allNotesOff (1);
    // Controls go before the helpers they point at (radio group, exporter, table model).
    owned.clear();
    // extras go after owned, then the look-and-feel pointer is cleared.
    extras.clear();
    setLookAndFeel (nullptr);
}

// Builds a T from args, places it at bounds, makes it a visible child and keeps it in owned; the
// returned pointer is valid until owned is cleared.
template <typename T, typename... Args>
T* KitPage::add (juce::Rectangle<int> bounds, Args&&... args)
{
    auto control = std::make_unique<T> (std::forward<Args> (args)...);
    auto* raw = control.get();
    raw->setBounds (bounds);
    addAndMakeVisible (*raw);
    owned.push_back (std::move (control));
    return raw;
}

void KitPage::caption (const juce::String& text, juce::Rectangle<int> area)
{
    // Captions are drawn only into the cached backdrop, so one added after the first paint shows
    // only once the size changes.
    captions.push_back ({ text, area });
}

void KitPage::paint (juce::Graphics& g)
{
    // The backdrop is drawn once per size and reused; only a change of size rebuilds it.
    if (backdrop.getBounds() != getLocalBounds())
    {
        // RGB with no alpha, since drawBackdrop fills the whole area; a zero size still gives a 1
        // by 1 image.
        backdrop = juce::Image (juce::Image::RGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), false);
        juce::Graphics b (backdrop);
        drawBackdrop (b);
    }
    g.drawImageAt (backdrop, 0, 0);
}

void KitPage::drawBackdrop (juce::Graphics& g)
{
    const bool white = view == "white";
    g.fillAll (white ? GrwArt::Palette::paper : pageColour);
    if (! white)
        GrwArt::brushedTexture (g, getLocalBounds().toFloat(), 0.025f, 5);
    for (const auto& [text, area] : captions)
    {
        if (! white)
        {
            GrwArt::PlateStyle panel;
            panel.fill = juce::Colour (0xff2a2424);
            panel.corner = 6.0f;
            // Seeded from the caption's position so each plate keeps its look between builds: an
            // area at 10, 10 gives 320.
            panel.seed = (uint32_t) area.getX() * 31u + (uint32_t) area.getY();
            GrwArt::plate (g, area.toFloat(), panel);
        }
        g.setColour (white ? GrwArt::Palette::ink : GrwArt::Palette::text.withAlpha (0.7f));
        g.setFont (VKLookAndFeelV1::widgetFontInfo_.getFont().withHeight (13.0f));
        // A 16 px title band, inset 10 px at each side and 4 px from the top of its area.
        g.drawText (text, area.getX() + 10, area.getY() + 4, area.getWidth() - 20, 16, juce::Justification::left);
    }
}

//==============================================================================
void KitPage::buildControls()
{
    setSize (1250, 610);
    auto& list = processor.getParameters();
    // The page itself listens to every control; the casts pick out the listener base each
    // control's constructor takes.
    auto* sliderListener = static_cast<juce::Slider::Listener*> (this);
    auto* buttonListener = static_cast<juce::Button::Listener*> (this);
    auto* comboListener = static_cast<juce::ComboBox::Listener*> (this);

    // Knobs with the shared value label, and a disabled one.
    caption ("Knobs", { 10, 10, 400, 150 });
    // 64 frames of 48 by 48 stacked into one strip 3072 px tall.
    const auto& knobStrip = demoStrip ("knob-strip", 48, 48 * 64, 64);
    const int knobParams[] = { P::masterVolume, P::pickRatio, P::pickRandom, P::releaseGain, P::fxGain };
    VKKnob* knobs[5] {};
    for (int i = 0; i < 5; ++i)
        knobs[i] = add<VKKnob> ({ 24 + i * 62, 40, 48, 48 }, sliderListener, 0.01, (const char*) knobStrip.getData(),
                                (int) knobStrip.getSize(), &list, knobParams[i]);
    knob = knobs[0];
    // The fifth knob is left disabled to show that state.
    knobs[4]->setEnabled (false);
    auto* valueLabel = add<VKSliderAndKnobLabel> ({ 24, 100, 120, 26 }, juce::String(), juce::String(),
                                                  BinaryDataAMP::temp_binary_data_102,
                                                  BinaryDataAMP::temp_binary_data_102Size);
    valueLabel->setColour (juce::Label::textColourId, GrwArt::Palette::text);
    valueLabel->setFont (VKLookAndFeelV1::widgetFontInfo_.getFont());
    // The value label follows the first knob only.
    valueLabel->setOwner (knob);

    // Faders: two thumb faders and a bar slider.
    caption ("Faders", { 420, 10, 410, 150 });
    add<FXSlider> ({ 440, 32, 13, 120 }, sliderListener, 0.10000000149011612, BinaryDataCommon::temp_binary_data_51,
                                  BinaryDataCommon::temp_binary_data_51Size, &list, P::delaySend);
    add<FXSlider> ({ 480, 32, 13, 120 }, sliderListener, 0.10000000149011612, BinaryDataCommon::temp_binary_data_51,
                   BinaryDataCommon::temp_binary_data_51Size, &list, P::reverbSend);
    add<VKSliderH> ({ 520, 60, 289, 26 }, sliderListener, &list, P::metronomeVelocity);

    // Text values: plain, with a unit, logarithmic and inactive.
    caption ("Text values", { 840, 10, 400, 150 });
    // Two frames of 80 by 26 stacked, matching the 26 px height of each field.
    const auto& field = demoStrip ("value-label", 80, 52, 2);
    const auto textField = [&] (juce::Rectangle<int> r, double interval, int index, const juce::String& name, bool log) {
        return add<VKTextSlider> (r, sliderListener, interval, (const char*) field.getData(), (int) field.getSize(), &list,
                                  index, name, log);
    };
    textSlider = textField ({ 860, 40, 80, 26 }, 0.1, P::doublingWidth, "Doubling Width", false);
    auto* release = textField ({ 960, 40, 80, 26 }, 1.0, P::compRelease, "Release", true);
    release->setValueSuffix ("ms");
    auto* velocity = textField ({ 1060, 40, 80, 26 }, 1.0, P::insertVelocity, "Insert Velocity", false);
    velocity->setTextColour (juce::Colours::white);
    auto* threshold = textField ({ 860, 90, 80, 26 }, 0.1, P::compThreshold, "Threshold", false);
    threshold->setValueSuffix ("dB");
    // Bound to the same parameter as the first field and marked inactive.
    auto* inactive = textField ({ 960, 90, 80, 26 }, 0.1, P::doublingWidth, "Inactive", false);
    inactive->setActive (false);

    // Buttons: toggles with lamps, a stepping selector, a radio group, pushes, pop-up and export.
    caption ("Buttons", { 10, 170, 820, 130 });
    const auto& toggleStrip = demoStrip ("button-strip", 30, 60, 2, "kind=toggle");
    const auto& pushStrip = demoStrip ("button-strip", 30, 60, 2, "kind=push");
    const auto& lampStrip = demoStrip ("button-strip", 14, 28, 2, "kind=toggle");
    // The lamps are made first so each state button can be built with the lamp it lights.
    auto* lampA = add<VKStateIndicator> ({ 66, 210, 14, 14 }, (const char*) lampStrip.getData(), (int) lampStrip.getSize());
    auto* lampB = add<VKStateIndicator> ({ 126, 210, 14, 14 }, (const char*) lampStrip.getData(), (int) lampStrip.getSize());
    add<VKStateButton> ({ 30, 202, 30, 30 }, buttonListener, (const char*) toggleStrip.getData(), (int) toggleStrip.getSize(),
                        &list, P::loopToggle, lampA, juce::String());
    add<VKStateButton> ({ 90, 202, 30, 30 }, buttonListener, (const char*) toggleStrip.getData(), (int) toggleStrip.getSize(),
                        &list, P::metronome, lampB, juce::String());
    add<FXStateButton> ({ 160, 202, 30, 30 }, buttonListener, (const char*) toggleStrip.getData(), (int) toggleStrip.getSize(),
                        &list, P::compToggle);
    // Four 30 by 30 frames stacked into 30 by 120, drawn with a 180 degree sweep.
    const auto& selectorStrip = demoStrip ("knob-strip", 30, 120, 4, "sweep=180");
    indexButton = add<VKIndexButton> ({ 210, 202, 30, 30 }, buttonListener, (const char*) selectorStrip.getData(),
                                      (int) selectorStrip.getSize(), &list, P::diceStyle);
    // Four buttons share the group and one parameter, each carrying its number k; buttonClicked
    // forwards the group's value when one of them turns on.
    for (int k = 0; k < 4; ++k)
        add<VKRadioButton> ({ 270 + k * 40, 202, 30, 30 }, buttonListener, &shared->radioGroup, k,
                            (const char*) toggleStrip.getData(), (int) toggleStrip.getSize(), &list, P::irType,
                            juce::String (k + 1), nullptr);
    add<VKClickButton> ({ 440, 202, 30, 30 }, buttonListener, (const char*) pushStrip.getData(), (int) pushStrip.getSize(),
                        juce::String());
    add<FXClickButton> ({ 490, 202, 30, 30 }, buttonListener, (const char*) pushStrip.getData(), (int) pushStrip.getSize(), true);
    add<VKPopUpClickButtonV1> ({ 540, 204, 26, 26 }, buttonListener, (const char*) pushStrip.getData(),
                               (int) pushStrip.getSize(), shared->popUpNames, 3);
    // Uses the shared exporter, whose generateFile writes the demo riff to the temporary folder.
    auto* exportButton = add<VKExportClickButton> ({ 590, 204, 26, 26 }, &shared->exporter, BinaryDataCommon::temp_binary_data_105,
                                                   BinaryDataCommon::temp_binary_data_105Size, juce::String());
    exportButton->hoverImage = juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_37,
                                                                BinaryDataCommon::temp_binary_data_37Size);
    exportButton->setTooltip ("Drag to Host\n*Drag this button into the host to place the riff there as MIDI; MIDI files dragged onto the grid are imported.");

    // Combo boxes: a text combo and a picture combo.
    caption ("Lists", { 840, 170, 400, 130 });
    const auto& comboStrip = demoStrip ("combo-strip", 120, 78, 3);
    comboBox = add<FXComboBox> ({ 860, 210, 120, 26 }, comboListener, (const char*) comboStrip.getData(),
                                (int) comboStrip.getSize(), &list, P::quantize);
    const char* grids[] = { "1/4", "1/8", "1/16", "1/32", "1/4 Tri", "1/8 Tri", "1/16 Tri" };
    // Ids start at 1 because JUCE treats id 0 as no selection; comboBoxChanged forwards id - 1, so
    // "1/16" (id 3) sends 2.
    for (int i = 0; i < 7; ++i)
        comboBox->addItem (grids[i], i + 1);
    comboBox->update();
    auto* pictureCombo = add<VKComboBoxV1> ({ 1010, 208, 19, 19 }, comboListener, &list, P::ampType);
    // Six heads, each item paired with the point picture of the same index.
    for (int i = 0; i < 6; ++i)
    {
        pictureCombo->addItem ("Head " + juce::String (i + 1), i + 1);
        pictureCombo->addImage (FXPointImages::getDefault().images[(size_t) i]);
    }
    pictureCombo->update();

    // Meters and markers.
    caption ("Meters", { 10, 310, 560, 290 });
    auto* level = add<FXMeter> ({ 30, 340, 30, 201 }, juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_52,
                                                                                    BinaryDataCommon::temp_binary_data_52Size),
                                -60.0f, 0.0f, -60.0f);
    level->value1 = -24.0f;
    level->value2 = -6.0f;
    auto* gain = add<FXMeter> ({ 80, 340, 12, 201 }, juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_53,
                                                                                   BinaryDataCommon::temp_binary_data_53Size),
                               -60.0f, 0.0f, 0.0f);
    // This one fills from the top, showing both values at -15.
    gain->fillFromBottom = false;
    gain->value1 = gain->value2 = -15.0f;
    gain->setTooltip (GrwText::translate ("GainMeter"));
    // An opaque well the same size as the cabinet meter's bounds.
    juce::Image meterWell (juce::Image::RGB, 11, 140, true);
    {
        juce::Graphics g (meterWell);
        g.fillAll (GrwArt::Palette::well);
    }
    auto* cabinet = add<FXMeterOpaque> ({ 110, 340, 11, 140 }, meterWell,
                                        juce::ImageCache::getFromMemory (BinaryDataAMP::temp_binary_data_22,
                                                                         BinaryDataAMP::temp_binary_data_22Size),
                                        -70.0f);
    cabinet->value1 = -10.0f;
    cabinet->value2 = -30.0f;
    juce::Image barWell (juce::Image::RGB, 153, 32, true);
    {
        juce::Graphics g (barWell);
        g.fillAll (GrwArt::Palette::well);
    }
    auto* horizontal = add<FXMeterHOpaque> ({ 140, 340, 153, 32 }, barWell,
                                            juce::ImageCache::getFromMemory (BinaryDataAMP::temp_binary_data_104,
                                                                             BinaryDataAMP::temp_binary_data_104Size),
                                            -70.0f);
    horizontal->value1 = -12.0f;
    horizontal->value2 = -40.0f;
    peakMeter = add<VKPeakMeterV1> ({ 320, 340, 30, 97 }, &processor.getInstrument(),
                                    juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_445,
                                                                     BinaryDataCommon::temp_binary_data_445Size));
    auto& points = FXPointImages::getDefault();
    // Nine markers on one row; the odd-numbered ones are active.
    for (int k = 0; k < 9; ++k)
    {
        auto* marker = add<FXRoundPoint> ({ 140 + k * 24, 400, 19, 19 }, points.images[(size_t) k]);
        marker->setBounds (140 + k * 24, 400, marker->getWidth(), marker->getHeight());
        marker->isActive = k % 2 == 1;
        marker->setTooltip ("Tap " + juce::String (k + 1));
    }
    // Ratings 0 to 5 in two rows of three, 85 px apart across and 32 px down: r = 4 lands at 225,
    // 472.
    for (int r = 0; r <= 5; ++r)
    {
        auto* stars = add<VKStarsV1> ({ 140 + (r % 3) * 85, 440 + (r / 3) * 32, 75, 26 }, nullptr);
        stars->setTopLeftPosition (140 + (r % 3) * 85, 440 + (r / 3) * 32);
        stars->rating = r;
    }
    spinner = add<VKSpinner> ({ 400, 340, 50, 50 });
    spinner->setVisible (true);

    caption ("Velocity layers", { 580, 310, 430, 80 });
    juce::Array<juce::Image> handles;
    for (auto* handle : { BinaryDataCommon::temp_binary_data_561, BinaryDataCommon::temp_binary_data_562,
                          BinaryDataCommon::temp_binary_data_563, BinaryDataCommon::temp_binary_data_564 })
        handles.add (juce::ImageCache::getFromMemory (handle, BinaryDataCommon::temp_binary_data_561Size));
    auto* layers = add<VKMultipleSlidersV1> ({ 600, 340, 400, 30 }, &processor.getInstrument().velocityLayers, handles);
    layers->setTooltip (GrwText::translate ("VelLayThresC"));

    caption ("Strings", { 580, 400, 660, 200 });
    int y = 426;
    for (const auto& [data, size] : stringStrips (5))
    {
        // Each picture holds three frames stacked, so a 60 px picture gives a 20 px string, and
        // the next string starts 20 px lower.
        const int h = juce::ImageCache::getFromMemory (data, size).getHeight() / 3;
        auto* string = add<VKString> ({ 590, y, 640, h }, data, size);
        string->frame = (int) strings.size() % 3; // the picture shows each frame once
        strings.push_back (string);
        y += h;
    }
}

void KitPage::buildWhite()
{
    setSize (900, 460);
    setLookAndFeel (&VKLookAndFeelWhite::getDefault());
    auto* buttonListener = static_cast<juce::Button::Listener*> (this);

    caption ("Presets", { 20, 16, 560, 24 });
    // Column ids 1 to 3 match those that paintCell and refreshComponentForCell test.
    auto* table = add<VKTableListBoxV1> ({ 20, 44, 560, 240 }, "Presets", &shared->tableModel);
    table->getHeader().addColumn ("Name", 1, 230);
    table->getHeader().addColumn ("Author", 2, 160);
    table->getHeader().addColumn ("Rating", 3, 100);
    table->updateContent();
    // Row 2 is selected, the third name in the model.
    table->selectRow (2);

    caption ("Name", { 600, 16, 280, 24 });
    auto* name = add<FXLabelWhite> ({ 600, 44, 280, 26 }, nullptr, nullptr, -1);
    name->setText ("Djent Rhythm 4", juce::dontSendNotification);
    name->setEditable (true, false, false);
    name->setColour (juce::Label::backgroundColourId, juce::Colour (0xffe6e6e6));

    auto* ok = add<FXClickTextButton> ({ 600, 90, 90, 20 }, buttonListener, BinaryDataCommon::temp_binary_data_538,
                                       BinaryDataCommon::temp_binary_data_538Size);
    ok->setButtonText ("OK");
    ok->hasCustomTextColour = true;
    ok->customTextColour = juce::Colour (0xff3c3c3c);
    auto* cancel = add<FXClickTextButton> ({ 700, 90, 90, 20 }, buttonListener, BinaryDataCommon::temp_binary_data_538,
                                           BinaryDataCommon::temp_binary_data_538Size);
    cancel->setButtonText ("Cancel");
    cancel->hasCustomTextColour = true;
    cancel->customTextColour = juce::Colour (0xff3c3c3c);

    caption ("Folder", { 600, 130, 280, 24 });
    // Both calls use the same key and so return the same cached block, keeping data and size in
    // agreement.
    auto* folder = add<VKSimpleComboBox> ({ 600, 158, 200, 26 }, nullptr, (const char*) demoStrip ("white-dropdown", 200, 78, 3).getData(),
                                          (int) demoStrip ("white-dropdown", 200, 78, 3).getSize());
    folder->addItem ("Rhythm", 1);
    folder->addItem ("Lead", 2);
    folder->setSelectedId (1, juce::dontSendNotification);
    folder->setLookAndFeel (&VKLookAndFeelWhite::getDefault());

    caption ("Markers", { 20, 300, 560, 24 });
    for (int k = 0; k < 9; ++k)
    {
        auto* marker = add<FXRoundPoint> ({ 30 + k * 30, 330, 19, 19 }, FXPointImages::getDefault().images[(size_t) k]);
        // Markers 5 to 8 are active.
        marker->isActive = k >= 5;
    }
}

void KitPage::buildKeyboard (int skin)
{
    // Kept in a member because the keyboard is given its address, not its value.
    skinNumber = skin;
    setSize (1250, 540);
    caption ("Strings", { 10, 6, 1230, 244 });
    int y = 14;
    for (const auto& [data, size] : stringStrips (9))
    {
        const int h = juce::ImageCache::getFromMemory (data, size).getHeight() / 3;
        strings.push_back (add<VKString> ({ 200, y, 939, h }, data, size));
        y += h;
    }

    // The main page's area: the keyboard frame places itself at y 153 (156) inside it.
    auto* area = add<juce::Component> ({ 0, 250, 1250, 290 });
    // The area takes no clicks itself but lets its children take them.
    area->setInterceptsMouseClicks (false, true);
    auto* keys = new VKMidiKeyboard (processor.getKeyboardState(), keyTooltips(), &processor.getParameters().capoLogicValue,
                                     &skinNumber, &keyRanges());
    auto frame = std::make_unique<VKMidiKeyboardComponent> (keys);
    keyboard = frame.get();
    area->addAndMakeVisible (*frame);
    frame->setBounds (180, 153, 980, 133);
    auto meter = std::make_unique<VKPeakMeterV1> (&processor.getInstrument(),
                                                  juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_445,
                                                                                   BinaryDataCommon::temp_binary_data_445Size));
    peakMeter = meter.get();
    area->addAndMakeVisible (*meter);
    meter->setBounds (1170, 35, 30, 97);
    extras.push_back (std::move (frame));
    extras.push_back (std::move (meter));

    // Held notes of each view: playable notes, a key switch, a noise key and a plain key; skin 2
    // shows harmonics mode and skin 3 the capo selection.
    auto& state = processor.getKeyboardState();
    // keyboardMode counts from 0, one below the skin number.
    keys->keyboardMode = skin - 1;
    const std::vector<int> held = skin == 1 ? std::vector<int> { 14, 21, 40, 47, 52, 90 }
                                : skin == 2 ? std::vector<int> { 13, 45, 57, 86 }
                                            : std::vector<int> { 20, 28, 33, 60 };
    // With timerCallback's string ranges, skin 1's notes 40, 47 and 52 set strings 3, 4 and 5
    // vibrating.
    for (int note : held)
        state.noteOn (1, note, 0.8f);
    // Polled every 100 ms; the direct call sets the strings before the first picture is taken.
    startTimer (100);
    timerCallback();
}

void KitPage::buildGL()
{
    setSize (600, 300);
    // With live bars, so the render thread draws something new on every frame.
    auto host = std::make_unique<DemoGLHost> (600, 300, true);
    glHost = host.get();
    addAndMakeVisible (*host);
    host->setTopLeftPosition (0, 0);
    extras.push_back (std::move (host));
}

void KitPage::timerCallback()
{
    // Demo of the fretboard's strings: a string vibrates while a note is held.
    auto& state = processor.getKeyboardState();
    for (size_t i = 0; i < strings.size(); ++i)
    {
        bool active = false;
        // String i follows notes 25 + 5i to 29 + 5i: string 3 watches 40 to 44, so a held 40 turns
        // it on; the scan stops at the first held note.
        for (int note = 25 + (int) i * 5; note < 30 + (int) i * 5 && ! active; ++note)
            active = state.isNoteOn (1, note);
        strings[i]->isActive = active;
    }
}

//==============================================================================
void KitPage::forward (juce::Component* control, float value)
{
    auto* bound = dynamic_cast<VKAutomationControl*> (control);
    // Only automation controls with an index of 0 or more reach the processor; anything else is
    // ignored.
    if (bound == nullptr || bound->index < 0)
        return;
    // Each change is logged as "set index value" before it is passed on, with the control as its
    // source.
    calls.add ("set " + juce::String (bound->index) + " " + juce::String (value));
    processor.setParameterFromGUI (bound->index, value, bound);
}

void KitPage::sliderValueChanged (juce::Slider* slider)
{
    forward (slider, (float) slider->getValue());
}

void KitPage::sliderDragStarted (juce::Slider* slider)
{
    if (auto* bound = dynamic_cast<VKAutomationControl*> (slider); bound != nullptr && bound->index >= 0)
    {
        // Begin and end are logged and passed on under the same rule as forward, so a drag is
        // bracketed by one gesture.
        calls.add ("begin " + juce::String (bound->index));
        processor.getParameters().beginParameterChangeGesture (bound->index);
    }
}

void KitPage::sliderDragEnded (juce::Slider* slider)
{
    if (auto* bound = dynamic_cast<VKAutomationControl*> (slider); bound != nullptr && bound->index >= 0)
    {
        calls.add ("end " + juce::String (bound->index));
        processor.getParameters().endParameterChangeGesture (bound->index);
    }
}

void KitPage::buttonClicked (juce::Button* button)
{
    if (auto* selector = dynamic_cast<VKIndexButton*> (button))
        forward (selector, (float) selector->value);
    else if (auto* radio = dynamic_cast<VKRadioButton*> (button))
    {
        // Only a radio button that is now on forwards, and it sends the group's value rather than
        // its own number.
        if (radio->getToggleState() && radio->manager != nullptr)
            forward (radio, (float) radio->manager->value);
    }
    else if (dynamic_cast<VKStateButton*> (button) != nullptr || dynamic_cast<FXStateButton*> (button) != nullptr)
        forward (button, button->getToggleState() ? 1.0f : -1.0f);
}

void KitPage::comboBoxChanged (juce::ComboBox* box)
{
    // Id 0 means nothing is selected, so nothing is forwarded.
    if (box->getSelectedId() > 0)
        forward (box, (float) (box->getSelectedId() - 1));
}

// Change broadcasts are accepted and ignored.
void KitPage::changeListenerCallback (juce::ChangeBroadcaster*)
{
}
} // namespace GrwKit
