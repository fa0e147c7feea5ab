#include "gui/tab/VKTabViewer.h"

#include "gui/lookandfeel/GrwText.h"

#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/tab/VKTab.h"
#include "gui/tab/VKTabStaffDrawing.h"
#include "gui/widgets/VKLabels.h"
#include "params/KORParameterList.h"
#include "tab/VKTabPlayer.h"

namespace
{
// The strip's viewport. The framework's viewport gives a plain turn of the wheel to the up-and-down
// bar whenever that bar shows, and scrolls across only with Shift held; here the wheel keeps
// moving along the song, and Shift (or dragging the bar) moves up and down. A sideways movement
// (a trackpad's) scrolls across either way.
class TabStripViewport : public juce::Viewport
{
public:
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
    {
        if (e.eventComponent != this || wheel.deltaX != 0.0f || ! getVerticalScrollBar().isVisible())
        {
            juce::Viewport::mouseWheelMove (e, wheel);
            return;
        }
        // The framework reads Shift as the other axis, so the movement is handed on with Shift
        // turned over: held when it is not, released when it is.
        const auto shift = juce::ModifierKeys::shiftModifier;
        const juce::MouseEvent turned (e.source, e.position, e.mods.isShiftDown() ? e.mods.withoutFlags (shift) : e.mods.withFlags (shift),
                                       e.pressure, e.orientation, e.rotation, e.tiltX, e.tiltY, e.eventComponent, e.originalComponent,
                                       e.eventTime, e.mouseDownPosition, e.mouseDownTime, e.getNumberOfClicks(),
                                       e.mouseWasDraggedSinceMouseDown());
        // What the viewport leaves (Alt, Ctrl or Command held, or the view already at its end)
        // goes on to the parent, as the framework's own would send it.
        if (! useMouseWheelMoveIfNeeded (turned, wheel))
            juce::Component::mouseWheelMove (e, wheel);
    }
};
} // namespace

VKTabViewer::VKTabViewer (VKTabPlayer* p, VKPluginController* controller, KORParameterList* l) : player (p), list (l)
{
    for (auto* line : { &titleLine, &authorLine, &tempoLine, &capoLine })
    {
        *line = std::make_unique<VKLabel> (juce::String(), juce::String(), nullptr, 0);
        (*line)->setColour (juce::Label::textColourId, juce::Colours::black);
        addAndMakeVisible (**line);
    }
    titleLine->setFont (juce::Font ("Helvetica", 20.0f, juce::Font::plain));
    // The kit label's small default would be hard to read on the sheet.
    for (auto* line : { authorLine.get(), tempoLine.get(), capoLine.get() })
        line->setFont (juce::Font ("Helvetica", 16.0f, juce::Font::plain));
    authorLine->setJustificationType (juce::Justification::right);
    tempoLine->setJustificationType (juce::Justification::left);
    capoLine->setJustificationType (juce::Justification::left);

    viewport = std::make_unique<TabStripViewport>();
    addAndMakeVisible (*viewport);
    viewport->setLookAndFeel (&VKLookAndFeelV1::getDefault());
    for (auto* bar : { &viewport->getHorizontalScrollBar(), &viewport->getVerticalScrollBar() })
        bar->setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
    // Across, always; up and down only for a strip whose marks lifted over its usual top make it
    // taller than the view. The wheel moves across with either.
    viewport->setScrollBarsShown (true, true);

    setSize (1050, viewerHeight);

    tab = new VKTab (player, viewport.get(), controller);
    viewport->setViewedComponent (tab, true);

    if (player != nullptr && player->hasSong())
    {
        songLoaded();
        trackSelected();
    }
}

VKTabViewer::~VKTabViewer()
{
    viewport->setLookAndFeel (nullptr);
}

void VKTabViewer::paintOverChildren (juce::Graphics& g)
{
    if (player != nullptr && player->hasSong())
        return;
    // An empty sheet says how to fill it.
    g.setColour (juce::Colour (0xff707070));
    g.setFont (juce::Font ("Helvetica", 16.0f, juce::Font::plain));
    g.drawFittedText (GrwText::translate ("TabDropHint"), getLocalBounds().reduced (60, 40), juce::Justification::centred, 2);
}

void VKTabViewer::resized()
{
    titleLine->setBounds (325, 0, 400, 20);
    authorLine->setBounds (787, 0, 150, 20);
    tempoLine->setBounds (947, 0, 100, 20);
    capoLine->setBounds (3, 0, 100, 20);
    viewport->setBounds (0, linesHeight, getWidth(), getHeight() - linesHeight);
}

int VKTabViewer::stripViewHeight()
{
    return viewerHeight - linesHeight - VKLookAndFeelV1::getDefault().getDefaultScrollbarWidth();
}

bool VKTabViewer::isTabFileName (const juce::String& path)
{
    for (const char* ext : { ".gpx", ".gp5", ".gp4", ".gp3" })
        if (path.contains (ext))
            return true;
    return false;
}

bool VKTabViewer::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (player == nullptr || player->isPlaying() || files.isEmpty())
        return false;
    return isTabFileName (files[0]);
}

void VKTabViewer::filesDropped (const juce::StringArray& files, int, int)
{
    if (! isInterestedInFileDrag (files))
        return;
    if (! player->load (files[0]))
        return;
    if (list != nullptr)
        list->tabPath = files[0];
    sendChangeMessage();
}

void VKTabViewer::songLoaded()
{
    const auto song = player != nullptr ? player->getSong() : nullptr;
    if (song == nullptr)
        return;
    const auto title = VKTabStaffDrawing::shownAscii (song->title);
    titleLine->setText (title, juce::dontSendNotification);
    const auto author = VKTabStaffDrawing::shownAscii (song->tabAuthor);
    authorLine->setText (author.isEmpty() ? juce::String() : "Tab by " + author, juce::dontSendNotification);
    tempoSong = song;
    tempoChanges = std::make_unique<VKTabTempoMap> (*song);
    showTempo();
    repaint(); // the hint for the empty sheet goes
}

void VKTabViewer::showTempo()
{
    if (tempoChanges == nullptr)
        return;
    // The tempo that plays at the highlighted beat, when it belongs to the song the lines show.
    double tempo = tempoChanges->songTempo();
    if (const auto* beat = tab->getCurrentBeat(); beat != nullptr && tab->getSong() == tempoSong)
        tempo = tempoChanges->tempoAt (beat->start);
    tempoLine->setText ("Tempo = " + juce::String (juce::roundToInt (tempo)), juce::dontSendNotification);
}

void VKTabViewer::followPlayback()
{
    tab->followPlayback();
    showTempo();
}

void VKTabViewer::trackSelected()
{
    const auto song = player != nullptr ? player->getSong() : nullptr;
    const int index = player != nullptr ? player->getCurrentTrackIndex() : -1;
    if (song == nullptr || index < 0 || index >= (int) song->tracks.size())
        return;
    const auto& track = song->tracks[(size_t) index];
    capoLine->setText (track.capo == 0 ? juce::String() : "Capo = " + juce::String (track.capo), juce::dontSendNotification);

    tab->setTrack (song, index);
    tab->takePlayerBeat();
    // Marks lifted over the strip's usual top move it down; where that would leave the stems,
    // beams or tuplet numbers under the view, the strip is taller and scrolls up and down too.
    const int viewHeight = viewport->getHeight() - viewport->getScrollBarThickness();
    tab->setSize (tab->getTrack()->layoutWidth, juce::jmax (viewHeight, tab->getStripHeight()));

    // The staff, its numbers and beams stay in view: what scrolls up and down is the highest of
    // the lifted rows.
    const int x = tab->getCurrentBeatX();
    viewport->setViewPosition (juce::jmax (0, x - viewport->getViewWidth() / 2), juce::jmax (0, tab->getHeight() - viewport->getViewHeight()));
    tab->repaint();
    showTempo();
}
