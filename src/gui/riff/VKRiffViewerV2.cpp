/*
 * Builds the riff view: a viewport that scrolls the note map sideways, with a painted label column
 * to its left for the strings and the FX and strum rows. The constructor creates the viewport and
 * then the map it shows, and sizes the viewer before the map sizes itself. The destructor works in
 * reverse order: it detaches the map from the viewport before destroying it, and clears the
 * viewport's look-and-feel before the viewport goes. paint reads each open string from the riffer
 * on every repaint, so the labels follow a retuning at the next repaint.
 */
#include "gui/riff/VKRiffViewerV2.h"

#include "gui/lookandfeel/GrwText.h"

#include "engine/VKUtility.h"
#include "gui/lookandfeel/VKFontInfo.h"
#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "performance/VKRiffer.h"

#include <BinaryDataCommon.h>

VKRiffViewerV2::VKRiffViewerV2 (juce::ChangeListener* listener, VKRiffer& r, VKPluginController* controller,
                                KORParameterList& parameters, std::function<void (VKRiffNote*)> onStrumClicked)
    : riffer (r)
{
    rowMarkerImage = juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_494, BinaryDataCommon::temp_binary_data_494Size);

    viewport = std::make_unique<juce::Viewport>();
    addAndMakeVisible (*viewport);
    viewport->setLookAndFeel (&VKLookAndFeelV1::getDefault());
    viewport->getHorizontalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff3c3c3c));
    viewport->getHorizontalScrollBar().setColour (juce::ScrollBar::trackColourId, juce::Colour (0xff3c3c3c));
    viewport->setScrollBarsShown (false, true);

    // The map is handed the viewport it lives in. The false argument to setViewedComponent means
    // the viewport never deletes the map, so its lifetime stays with the map member.
    map = std::make_unique<VKRiffMapV2> (viewport.get(), listener, std::move (onStrumClicked), parameters, riffer, controller);
    map->updatePopupMenu();
    viewport->setViewedComponent (map.get(), false);
    map->setWantsKeyboardFocus (true);

    setSize (1168, 195);
    map->updateSize();
}

VKRiffViewerV2::~VKRiffViewerV2()
{
    viewport->setViewedComponent (nullptr, false);
    map.reset();
    viewport->setLookAndFeel (nullptr);
    viewport.reset();
}

void VKRiffViewerV2::resized()
{
    viewport->setBounds (47, 0, 1088, getHeight());
}

void VKRiffViewerV2::paint (juce::Graphics& g)
{
    g.setFont (VKLookAndFeelV1::widgetFontInfo_.getFont().withHeight (14.0f));
    g.setColour (juce::Colour (0xffd2d2d2));
    const int n = VKRiff::numStrings;
    // The rows share 108 pixels evenly, and the first label sits half a row below y 43 so each
    // marker is centred in its row. For example, six strings give rowHeight 18 and a first y of
    // 52.
    const int rowHeight = 108 / n;
    int y = 43 + rowHeight / 2;
    for (int k = 0; k < n; ++k)
    {
        // Row k from the top shows string n - 1 - k, so the highest string index is drawn first.
        // Any text from "(" on is cut from the note name.
        const auto name = VKUtility::getNoteName (riffer.getOpenString (n - 1 - k)).upToFirstOccurrenceOf ("(", false, false);
        if (rowMarkerImage.isValid())
            g.drawImage (rowMarkerImage, 35, y, 3, 3, 0, 0, 3, 3);
        g.drawText (name, 7, y - 4, 28, 11, juce::Justification::centred, true);
        y += rowHeight;
    }
    g.drawText ("FX", 7, 153, 28, 11, juce::Justification::centred, true);
    // The strum row below it: the strums of a loaded riff show there.
    g.setFont (VKLookAndFeelV1::widgetFontInfo_.getFont().withHeight (13.0f));
    g.drawText (GrwText::translate ("RiffStrumRow"), 2, 153 + rowHeight, 38, 11, juce::Justification::centred, true);
}
