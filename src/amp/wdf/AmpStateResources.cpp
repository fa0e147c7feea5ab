#include "amp/wdf/AmpStates.h"

#include "BinaryDataAmpStates.h"

// Kept apart from the rest of the circuit code: the document generator builds the stages from that
// code before these resources exist.
juce::String AmpStates::embeddedDocument (int number)
{
    int size = 0;
    const auto resourceName = "temp_binary_data_" + juce::String (number);
    if (const char* data = BinaryDataAmpStates::getNamedResource (resourceName.toRawUTF8(), size))
        return juce::String::fromUTF8 (data, size);
    return {};
}
