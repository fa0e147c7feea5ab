/*
 * Parses text with the framework's XmlDocument, then accepts the root only if the trimmed text
 * ends with that root's end tag or is a self-closed empty root.
 */
#include "core/XmlFiles.h"

namespace GrwXml
{
std::unique_ptr<juce::XmlElement> parseComplete (const juce::String& text)
{
    juce::XmlDocument document (text);
    auto root = document.getDocumentElement();
    if (root == nullptr || document.getLastParseError().isNotEmpty())
        return nullptr;

    const auto trimmed = text.trimEnd();
    // For root "dict", the text must end with "</dict>", or with "/>" when the root has no
    // children and "</dict" appears nowhere.
    const bool closed = trimmed.endsWith ("</" + root->getTagName() + ">")
                        || (trimmed.endsWith ("/>") && root->getNumChildElements() == 0
                            && ! trimmed.containsIgnoreCase ("</" + root->getTagName()));
    return closed ? std::move (root) : nullptr;
}

std::unique_ptr<juce::XmlElement> parseComplete (const juce::File& file)
{
    // A missing file gives nothing without reading.
    if (! file.existsAsFile())
        return nullptr;
    return parseComplete (file.loadFileAsString());
}
} // namespace GrwXml
