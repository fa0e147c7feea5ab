#include "performance/VKRiff.h"

#include "performance/VKMusicTables.h"

const juce::StringArray VKRiff::typeNames_ { "Riff", "Fill", "ARP", "Strum" };
const juce::StringArray VKRiffNote::legatoNames_ { "No Legato", "Legato Slide", "Hammer-On/Pull-Off", "Slide Out" };
const juce::StringArray VKRiffNote::bendTypeNames_ { "No Bend", "Bend", "Bend/Release", "Release" };
const juce::StringArray VKRiffNote::vibratoTypeNames_ { "NV", "Vib Rate 1/8", "Vib Rate 1/16", "Vib Rate 1/32",
                                                        "Vib Rate 1/64" };

void VKRiffNote::setBendType (int type)
{
    if (type == bendType)
        return;

    bendType = type;
    bendPoints.clear();
    switch (type)
    {
        case 1: bendPoints = { { 0.0, 0 }, { 0.5, 4 } }; break;
        case 2: bendPoints = { { 0.0, 0 }, { 0.25, 4 }, { 0.5, 4 }, { 0.75, 0 } }; break;
        case 3: bendPoints = { { 0.0, 4 }, { 0.5, 0 } }; break;
        default: break;
    }
}

bool VKRiff::isPlayable() const noexcept
{
    return measures >= 1 && measures <= maxMeasures && tempo > 0 && VKRiffGrid::isValidTimeSignature (timeSignature)
           && VKRiffGrid::isValidQuantize (quantize);
}

void VKRiff::setSaveState (bool isSaved)
{
    saved = isSaved;
    if (isSaved)
    {
        while (name.endsWithChar ('*'))
            name = name.dropLastCharacters (1);
    }
    else if (! name.endsWithChar ('*'))
    {
        name << "*";
    }
}

bool VKRiff::clear()
{
    setSaveState (true);

    bool hadNotes = false;
    for (auto& list : rows)
    {
        hadNotes = hadNotes || ! list.empty();
        list.clear();
    }

    if (hadNotes)
        setSaveState (false);
    return hadNotes;
}
