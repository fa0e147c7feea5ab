#pragma once

#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <vector>

// The registry of window pictures: each page of the editor and each kind of pop-up, made the way
// the product makes them and captured from its own component (so transparent margins need no
// compositor). grw-editor-shot and the GUI tests both go through it; later pages add entries.
namespace GrwShots
{
struct Shot
{
    juce::String kind; // "page" or "popup"
    juce::String name;
    std::function<juce::Image (GrwAudioProcessor&)> make;
    juce::String view = {}; // one of a page's views, empty for pages with one
};

const std::vector<Shot>& registry();
// A page with views and no view asked for gives its first view.
const Shot* find (const juce::String& kind, const juce::String& name, const juce::String& view = {});

// The colour pop-up pictures are laid on, as they appear over the dark editor.
const juce::Colour backdrop { 0xff1c1616 };

// Plays the processor the way a host's audio thread does: one block every 512 frames of time,
// with empty input unless `onBlock` adds some, so whatever the editor starts (a song, a riff) sounds and moves on screen.
class RealtimeAudio : public juce::Thread
{
public:
    explicit RealtimeAudio (GrwAudioProcessor& p) : juce::Thread ("Shot Audio"), processor (p) {}
    ~RealtimeAudio() override { stopThread (2000); }

    // Set once the processor is prepared (which clears the keyboard state).
    juce::WaitableEvent prepared;
    std::atomic<float> peak { 0.0f };
    // Called on the audio thread before each block with its number and its (cleared) input; set
    // before the thread starts.
    std::function<void (int block, juce::MidiBuffer&)> onBlock;

    void run() override;

private:
    GrwAudioProcessor& processor;
};

// Lets the message loop run for a while.
void pump (int milliseconds);

// The tool lets a playing page run until its displays settle and reports what the page costs
// (the default); the tests need only a picture that shows the page, and switch this off.
void setSettledPictures (bool settled);
bool settledPictures();

// The component picture of a tooltip bubble shown for `screenPos` in a tooltip window on the
// white skin (the editor's), and the corner the skin chose for it.
juce::Image captureTooltip (juce::Point<int> screenPos, const juce::String& text, int& corner);

// The picture of a popup menu on the main skin with a ticked item, a sub-menu, a separator, a
// mode item and an inactive item.
juce::Image captureMenu();
// The picture of `menu` as it pops up.
juce::Image captureMenu (const juce::PopupMenu& menu);

// The riff page's pictures: the page with a demo riff and a selection, its pop-ups and menus.
void addRiffShots (std::vector<Shot>& shots);
} // namespace GrwShots
