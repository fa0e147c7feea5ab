/*
 * Turns a stage document into text, with CR LF line ends below document 16 and LF from 16 on.
 */
#include "amp/wdf/AmpStates.h"

namespace AmpStates
{
juce::String format (const juce::XmlElement& document, int number)
{
    juce::XmlElement::TextFormat textFormat;
    textFormat.newLineChars = number < 16 ? "\r\n" : "\n";
    return document.toString (textFormat);
}
} // namespace AmpStates
