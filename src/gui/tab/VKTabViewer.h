#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KORParameterList;
class VKLabel;
class VKPluginController;
class VKTab;
class VKTabPlayer;
class VKTabTempoMap;
struct VKTabSong;

// The upper area of the tab page: title, tab author, tempo and capo lines over a horizontal
// viewport holding the tablature strip, which the mouse wheel moves along the song. Guitar Pro
// files dropped on it are loaded.
class VKTabViewer : public juce::Component, public juce::FileDragAndDropTarget, public juce::ChangeBroadcaster
{
public:
    VKTabViewer (VKTabPlayer* player, VKPluginController* controller, KORParameterList* list);
    ~VKTabViewer() override;

    void resized() override;
    // Without a song the empty sheet carries a hint on how to open one.
    void paintOverChildren (juce::Graphics&) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // The song's title, tab author and tempo lines; needs a song.
    void songLoaded();
    // The capo line and the strip take the player's current track and beat; the view centres the
    // beat.
    void trackSelected();
    // The playback step of the GUI refresh: the strip follows the beat being played, and the
    // tempo line shows the tempo there.
    void followPlayback();
    // The tempo line: the tempo that plays at the strip's highlighted beat (the song's own
    // without one).
    void showTempo();

    // A path the drop accepts: one of the four extensions anywhere in it, letter case as written.
    static bool isTabFileName (const juce::String& path);

    // The viewer's height and the rows its lines take over the strip's view; the rows of the strip
    // the view shows over its across scroll bar.
    static constexpr int viewerHeight = 201, linesHeight = 21;
    static int stripViewHeight();

    std::unique_ptr<VKLabel> titleLine, authorLine, tempoLine, capoLine;
    std::unique_ptr<juce::Viewport> viewport;
    VKTab* tab = nullptr;

private:
    VKTabPlayer* player;
    KORParameterList* list;
    // The tempo changes of the song the lines show.
    std::shared_ptr<const VKTabSong> tempoSong;
    std::unique_ptr<VKTabTempoMap> tempoChanges;
};
