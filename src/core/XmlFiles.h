#pragma once

#include <juce_core/juce_core.h>
#include <memory>

namespace GrwXml
{
// Parses a whole XML document, refusing anything that is not complete. The framework's parser
// accepts a truncated document (an unfinished tag, a missing end tag) without an error, which
// would turn a damaged file into a half-empty state.
std::unique_ptr<juce::XmlElement> parseComplete (const juce::String& text);
std::unique_ptr<juce::XmlElement> parseComplete (const juce::File& file);
} // namespace GrwXml
