#include "core/VKProperty.h"

#include "core/LocalAppInfo.h"
#include "core/XmlFiles.h"

#include <memory>

namespace
{
// Extension products share the folder of their base product.
juce::String productFolderName (const juce::String& product)
{
    if (product.containsIgnoreCase ("_ext"))
        return product.upToFirstOccurrenceOf ("_", false, false);

    return product;
}

juce::XmlElement* findDictionary (juce::XmlElement& root)
{
    if (root.getTagName().equalsIgnoreCase ("dict"))
        return &root;

    for (auto* child : root.getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("dict"))
            return child;

    return nullptr;
}

// The element after the first child whose whole text equals the key. Every child is compared,
// values included, so a value spelling another key's name shadows that key. A key with nothing
// after it counts as missing.
juce::XmlElement* findValueElement (juce::XmlElement& dict, const juce::String& key, bool& keyFound)
{
    keyFound = false;

    for (auto* child = dict.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (child->getAllSubText() == key)
        {
            keyFound = true;
            return child->getNextElement();
        }
    }

    return nullptr;
}

std::unique_ptr<juce::XmlElement> parseSettingsFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return nullptr;

    return GrwXml::parseComplete (file);
}
} // namespace

juce::File VKProperty::getSettingsFile (const juce::String& section, const juce::String& product)
{
    return juce::File (LocalAppInfo::getInstance().getVKPath())
        .getChildFile (productFolderName (product))
        .getChildFile ("Configs")
        .getChildFile (fileNamePrefix + product + "." + section + ".plist");
}

juce::var VKProperty::readKey (const juce::String& section, const juce::String& product, const juce::String& key)
{
    const auto file = getSettingsFile (section, product);

    if (! file.existsAsFile())
        return fileNotFound;

    auto root = GrwXml::parseComplete (file);

    if (root == nullptr)
        return keyNotFound;

    // Neither a dict root nor a dict child: not a property list we can read.
    auto* dict = findDictionary (*root);

    if (dict == nullptr)
        return keyNotFound;

    bool keyFound = false;

    if (auto* value = findValueElement (*dict, key, keyFound))
        return value->getAllSubText();

    return keyNotFound;
}

void VKProperty::setKey (const juce::String& section, const juce::String& product,
                         const juce::String& key, const juce::String& value)
{
    const auto file = getSettingsFile (section, product);
    auto root = parseSettingsFile (file);

    if (root == nullptr)
        return;

    auto* dict = findDictionary (*root);

    // Malformed lists (no dictionary, or the key is the last child) are left untouched rather
    // than guessed at.
    if (dict == nullptr)
        return;

    bool keyFound = false;

    if (auto* valueElement = findValueElement (*dict, key, keyFound))
    {
        valueElement->deleteAllChildElements();
        valueElement->addTextElement (value);
    }
    else if (keyFound)
    {
        return;
    }
    else
    {
        dict->createNewChildElement ("key")->addTextElement (key);
        dict->createNewChildElement ("string")->addTextElement (value);
    }

    // The default format ends lines with "\r\n"; writeTo(File) goes through a TemporaryFile
    // that replaces the target, so readers never see a half-written file.
    root->writeTo (file, juce::XmlElement::TextFormat());
}

int VKProperty::readInt (const juce::String& section, const juce::String& product, const juce::String& key)
{
    const auto text = readKey (section, product, key).toString();

    if (text == fileNotFound || text == keyNotFound)
        return 0;

    return text.getIntValue();
}
