#include "gui/VKFretBoard.h"

#include "core/VKPluginController.h"
#include "params/KORParameterList.h"

#include <BinaryDataCommon.h>

VKFretBoard::VKFretBoard (int numFrets, const int* xl, const int* xr, std::vector<const int*> rows,
                          const std::list<VKCtrlExt>& held, VKPluginController* ctrl,
                          const VKSharedValue<int32_t>& hand, int capoColumn, const char* image1, int size1, int width1,
                          int height1, const char* image2, int size2, int width2, int height2, const char* image3,
                          int size3, int width3, int height3, const std::atomic<int>& logic)
    : bracketW (width1), bracketH (height1), badgeW (width2), badgeH (height2), capoW (width3), capoH (height3),
      numColumns (numFrets), fretXL (xl), fretXR (xr), fretRows (std::move (rows)), heldNotes (held),
      controller (ctrl), handPosition (hand), capo (capoColumn), capoLogic (logic)
{
    bracketImage = juce::ImageCache::getFromMemory (image1, size1);
    badgeImage = juce::ImageCache::getFromMemory (image2, size2);
    capoImage = juce::ImageCache::getFromMemory (image3, size3);
    post = [this] (const VKCtrlMsg& msg) {
        if (controller != nullptr)
            controller->addAudioMessage (msg);
    };
}

VKFretBoard::~VKFretBoard() = default;

VKFretBoard::Cell VKFretBoard::hitTest (int x, int y) const
{
    Cell cell;
    const int ox = getX(), oy = getY();
    for (int i = 0; i < numColumns; ++i)
        if (fretXL[i] - ox <= x && x < fretXR[i] - ox)
        {
            cell.column = i;
            break;
        }
    if (cell.column < 0)
        return cell;
    for (int j = 0; j < numStrings; ++j)
        if (fretRows[(size_t) j][cell.column] - oy <= y && y < fretRows[(size_t) j + 1][cell.column] - oy)
        {
            cell.string = 8 - j;
            break;
        }
    return cell;
}

void VKFretBoard::setCapo (int newCapo)
{
    capo = newCapo;
    repaint();
}

VKCtrlMsg VKFretBoard::makeMessage (bool press, int column, int string, int capoColumn)
{
    VKCtrlMsg msg;
    msg.type = press ? VKCtrlMsgType::NoteOn : VKCtrlMsgType::NoteOff;
    msg.ext.velocity = 80;
    msg.ext.string = string;
    msg.ext.fret = column - capoColumn;
    msg.ext.noteFlagB = press;
    msg.skipControlModule = false;
    return msg;
}

void VKFretBoard::send (bool press, const Cell& cell)
{
    if (post)
        post (makeMessage (press, cell.column, cell.string, getCapo()));
}

void VKFretBoard::mouseDown (const juce::MouseEvent& e)
{
    pressed = hitTest (e.x, e.y);
    if (pressed.column >= 0 && pressed.string >= 0 && pressed.column >= getCapo())
        send (true, pressed);
}

void VKFretBoard::mouseDrag (const juce::MouseEvent& e)
{
    const auto cell = hitTest (e.x, e.y);
    if (cell.column < 0 || cell.string < 0 || cell.column < getCapo())
        return;
    if (cell.column == pressed.column && cell.string == pressed.string)
        return;
    mouseUp (e);
    pressed = cell;
    send (true, pressed);
}

void VKFretBoard::mouseUp (const juce::MouseEvent&)
{
    if (pressed.column == -1 || pressed.string == -1)
        return;
    send (false, pressed);
    pressed = {};
}

void VKFretBoard::mouseExit (const juce::MouseEvent& e)
{
    mouseUp (e);
}

int VKFretBoard::columnRight (int column) const
{
    return fretXR[juce::jlimit (0, numColumns - 1, column)];
}

void VKFretBoard::paint (juce::Graphics& g)
{
    const int ox = getX(), oy = getY();
    const int k = getCapo();
    const int p = handPosition.load();
    const int span = capoLogic.load() == 0 ? 10 : 4;
    const int top = fretRows[0][0];

    // A hand position whose window would leave the neck is drawn clamped to the last columns,
    // never read past the tables.
    const int left = columnRight (p), right = columnRight (p + span);
    const int bracketY = top - 41 + (badgeH - bracketH) / 2 - oy;
    g.drawImage (bracketImage, left - bracketW - 2 - ox, bracketY, bracketW, bracketH, 0, 0,
                 bracketImage.getWidth(), bracketImage.getHeight());
    g.drawImage (bracketImage, right - bracketW - 2 - ox, bracketY, bracketW, bracketH, 0, 0,
                 bracketImage.getWidth(), bracketImage.getHeight());
    const int badgeX = (left + right - bracketW - badgeW - 4) / 2 - ox;
    g.drawImage (badgeImage, badgeX, top - 41 - oy, badgeW, badgeH, 0, 0, badgeImage.getWidth(), badgeImage.getHeight());
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font ("Helvetica", 12.0f, juce::Font::bold));
    g.drawText (juce::String (p - k), badgeX, top + badgeH / 2 - 46 - oy, 20, 12, juce::Justification::centred);

    if (k > 0)
        g.drawImage (capoImage, columnRight (k) - 10 - ox, top - 17 - oy, capoW, capoH, 0, 0, capoImage.getWidth(),
                     capoImage.getHeight());

    for (const auto& note : heldNotes)
        if (note.midiOutNote && note.playedFret <= 24)
            drawNote (g, note);
}

//==============================================================================
namespace
{
std::atomic<int>& capoLogicOf (KORParameterList& list) { return list.capoLogicValue; }
} // namespace

KORFretBoard::KORFretBoard (juce::Image bg, KORParameterList& l, const int* xl, const int* xr,
                            std::vector<const int*> rows, const std::list<VKCtrlExt>& held, VKPluginController* ctrl)
    : VKFretBoard (25, xl, xr, std::move (rows), held, ctrl, l.handPosition, (int) l.getParameter (15),
                   BinaryDataCommon::temp_binary_data_215, BinaryDataCommon::temp_binary_data_215Size, 8, 8,
                   BinaryDataCommon::temp_binary_data_214, BinaryDataCommon::temp_binary_data_214Size, 20, 20,
                   BinaryDataCommon::temp_binary_data_209, BinaryDataCommon::temp_binary_data_209Size, 9, 120,
                   capoLogicOf (l)),
      background (std::move (bg)), list (l)
{
    setOpaque (false);
}

KORFretBoard::~KORFretBoard() = default;

int KORFretBoard::getCapo() const
{
    // The capo parameter itself, so the board follows host and preset changes without the main page.
    return juce::jlimit (0, numColumns - 1, (int) list.getParameter (15));
}

juce::Point<float> KORFretBoard::cellCentre (int column, int string) const
{
    const int c = juce::jlimit (0, numColumns - 1, column);
    const int row = juce::jlimit (0, numStrings - 1, 8 - string);
    return { 0.5f * (float) (fretXL[c] + fretXR[c]) - (float) getX(),
             0.5f * (float) (fretRows[(size_t) row][c] + fretRows[(size_t) row + 1][c]) - (float) getY() };
}

void KORFretBoard::paint (juce::Graphics& g)
{
    if (background.isValid())
        g.drawImageAt (background, 0, 0);
    VKFretBoard::paint (g);
}

void KORFretBoard::drawNote (juce::Graphics& g, const VKCtrlExt& note)
{
    if (note.playedString < 0 || note.playedString > 8 || note.playedFret < 0)
        return;
    const auto centre = cellCentre (note.playedFret, note.playedString);
    g.setColour (juce::Colour (0xff00b0ec).withAlpha (0.35f));
    g.fillEllipse (juce::Rectangle<float> (16.0f, 12.0f).withCentre (centre));
    g.setColour (juce::Colour (0xff00b0ec));
    g.fillEllipse (juce::Rectangle<float> (10.0f, 8.0f).withCentre (centre));
    g.setColour (juce::Colour (0xffaae2f7));
    g.drawEllipse (juce::Rectangle<float> (10.0f, 8.0f).withCentre (centre), 1.0f);
}
