/*
 * Registers the riff page's pictures. Each shot fills the riffer with a demo riff and opens an
 * editor on the riff page, then lets a callback select notes or open a pop-up. It then takes the
 * picture and puts the processor's previous riff back. riffPage holds that sequence; fillDemoRiff
 * writes the notes, selectAt picks notes by grid cell, and onDark frames a pop-up's own snapshot
 * on the backdrop colour. The callbacks run only while the editor exists, between its first pump
 * and its deletion.
 */
#include "EditorShots.h"

#include "gui/PluginEditor.h"
#include "gui/riff/VKBendMap.h"
#include "gui/riff/VKRiffDicePanelV3.h"
#include "gui/riff/VKRiffPanelV3.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "params/KORParameterList.h"
#include "performance/VKRiffer.h"

namespace GrwShots
{
namespace RiffShotsDetail
{
// A riff using every row: a rising line of string notes with articulations, a bend, vibrato and a
// legato mark, an "Up" strum over three strings, and an FX note; over two measures, or one.
void fillDemoRiff (VKRiffer& riffer, int measures = 2)
{
    // The edited riff is cleared and given its settings, and setupGridFromRiff runs after them and
    // before any addNote, so every note is added to a grid set up from these settings.
    auto& riff = *riffer.getEditedRiff();
    riff.clear();
    riff.measures = measures;
    riff.timeSignature = 2;
    riff.quantize = 2;
    riff.name = "Demo Riff";
    riffer.setupGridFromRiff();
    // put adds a note at `begin` on `row` with the given fret and velocity, then sets its end; it
    // returns the note so each call can set one more field on it.
    const auto put = [&riffer] (int begin, int end, int row, int fret, int velocity) -> VKRiffNote& {
        auto* n = riffer.addNote (begin, row, fret, velocity, false);
        n->end = end;
        return *n;
    };
    // One note per string row: row r spans steps r to r + 1 with fret r % 5, velocity 40 + 10 r
    // and articulation r % 3; for r = 3 that is fret 3, velocity 70, articulation 0.
    for (int r = 0; r < VKRiff::numStrings; ++r)
        put (r, r + 1, r, r % 5, 40 + 10 * r).articulation = r % 3;
    put (10, 12, 2, 3, 110).setBendType (1);
    put (10, 11, 3, 2, 90).vibrato = 50;
    put (13, 13, 4, 5, 70).legato = 1;
    put (10, 11, VKRiff::chordRow, 0, 100).strumDown = false;
    put (4, 5, VKRiff::fxRow, 0, 80).articulation = 2;
    // The note on steps 20 to 27 goes in only with two or more measures, so the one-measure shot
    // lacks it.
    if (measures > 1)
        put (20, 27, 1, 7, 127);
    riffer.riffInital (false);
}

juce::Image onDark (const juce::Image& picture)
{
    // The picture gets 20 pixels of backdrop on each side: a 300 x 200 snapshot gives a 340 x 240
    // image with the snapshot drawn at (20, 20).
    juce::Image image (juce::Image::ARGB, picture.getWidth() + 40, picture.getHeight() + 40, true);
    juce::Graphics g (image);
    g.fillAll (backdrop);
    g.drawImageAt (picture, 20, 20);
    return image;
}

// The editor on its riff page with the demo riff; `use` may select notes or open a pop-up and
// returns the picture to keep (the window's when it returns an invalid image).
juce::Image riffPage (GrwAudioProcessor& processor, const std::function<juce::Image (VKRiffPanelV3&)>& use, int measures = 2)
{
    auto& list = processor.getParameters();
    // The processor's riff is copied here and written back at the end, so a shot leaves the riff
    // it found.
    const VKRiff saved = list.currentRiff;
    fillDemoRiff (*list.riffer, measures);

    // currentPage is "riff" only while the editor is created and is then set back, so the editor
    // opens on the riff page but the parameters keep their page.
    const auto pageBefore = list.currentPage;
    list.currentPage = "riff";
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    list.currentPage = pageBefore;
    editor->addToDesktop (0);
    editor->setVisible (true);
    // Pending messages run before the callback touches the page.
    pump (50);

    juce::Image image;
    if (auto* window = dynamic_cast<GrwAudioProcessorEditor*> (editor.get()); window != nullptr && window->riffPanel != nullptr)
    {
        window->riffPanel->riffChanged();
        image = use (*window->riffPanel);
        pump (50);
    }
    // An invalid image from the callback, or a window that is not a GrwAudioProcessorEditor or has
    // no riff panel, falls back to a snapshot of the whole editor.
    if (! image.isValid())
        image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    // editorBeingDeleted comes before reset frees the editor, so the processor no longer holds it
    // as its active editor.
    processor.editorBeingDeleted (editor.get());
    editor.reset();

    // The riff goes back only after the editor is gone; the grid is rebuilt from it, and
    // riffInital is called with true where fillDemoRiff passed false.
    list.currentRiff = saved;
    list.riffer->setupGridFromRiff();
    list.riffer->riffInital (true);
    return image;
}

// Clears the selection, then selects the note at each (step, row) cell; cells without a note are
// skipped, and checkMapStatus runs once after all of them.
void selectAt (VKRiffPanelV3& page, std::initializer_list<std::pair<int, int>> cells)
{
    auto& map = *page.map;
    map.clearSelection();
    for (auto [step, row] : cells)
        if (auto* n = map.noteAt (step, row))
            map.select (*n);
    page.checkMapStatus();
}
} // namespace RiffShotsDetail

void addRiffShots (std::vector<Shot>& shots)
{
    using namespace RiffShotsDetail;
    // The plain riff shot selects the bend note and the strum at step 10 and sets the hover to
    // step 14, row 6; the empty image makes riffPage take the whole window.
    shots.push_back ({ "page", "riff", [] (GrwAudioProcessor& p) {
                          return riffPage (p, [] (VKRiffPanelV3& page) {
                              selectAt (page, { { 10, 2 }, { 10, VKRiff::chordRow } });
                              page.map->hoverStep = 14;
                              page.map->hoverRow = 6;
                              return juce::Image();
                          });
                      } });
    shots.push_back ({ "page", "riff", [] (GrwAudioProcessor& p) {
                          return riffPage (p, [] (VKRiffPanelV3& page) {
                              selectAt (page, { { 2, 2 } });
                              return juce::Image();
                          });
                      },
                       "string" });
    shots.push_back ({ "page", "riff", [] (GrwAudioProcessor& p) {
                          return riffPage (p, [] (VKRiffPanelV3& page) {
                              selectAt (page, { { 10, VKRiff::chordRow } });
                              return juce::Image();
                          });
                      },
                       "strum" });
    // Passing 1 measure leaves out the note that only a longer riff gets, and nothing is selected.
    shots.push_back ({ "page", "riff", [] (GrwAudioProcessor& p) {
                          return riffPage (
                              p, [] (VKRiffPanelV3& page) {
                                  page.map->clearSelection();
                                  page.checkMapStatus();
                                  return juce::Image();
                              },
                              1);
                      },
                       "one-measure" });
    // The dice panel is opened by its button and given 30 ms of pumping; only that panel is kept,
    // framed by onDark.
    shots.push_back ({ "popup", "riff-dice", [] (GrwAudioProcessor& p) {
                          return riffPage (p, [] (VKRiffPanelV3& page) {
                              page.diceButton->triggerClick();
                              pump (30);
                              auto& dice = *page.dicePanel;
                              return onDark (dice.createComponentSnapshot (dice.getLocalBounds(), true, 1.0f));
                          });
                      } });
    shots.push_back ({ "popup", "riff-bend", [] (GrwAudioProcessor& p) {
                          return riffPage (p, [] (VKRiffPanelV3& page) {
                              selectAt (page, { { 10, 2 } });
                              page.openBendEditorButton->triggerClick();
                              pump (30);
                              auto& bend = *page.bendEditor;
                              return onDark (bend.createComponentSnapshot (bend.getLocalBounds(), true, 1.0f));
                          });
                      } });
    // The context menu is built with the hover on row 2, the row of the selected note at step 10.
    shots.push_back ({ "popup", "riff-menu", [] (GrwAudioProcessor& p) {
                          return riffPage (p, [] (VKRiffPanelV3& page) {
                              selectAt (page, { { 10, 2 } });
                              page.map->hoverRow = 2;
                              page.map->updatePopupMenu();
                              return onDark (captureMenu (*page.map->contextMenu));
                          });
                      } });
    shots.push_back ({ "popup", "riff-file-menu", [] (GrwAudioProcessor& p) {
                          return riffPage (p, [] (VKRiffPanelV3& page) { return onDark (captureMenu (*page.fileMenu)); });
                      } });
}
} // namespace GrwShots
