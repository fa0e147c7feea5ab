#include "base/VKProperty.h"

#include "base/AtomicFile.h"
#include "base/LocalAppInfo.h"
#include "base/XmlFiles.h"

#include <map>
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

// One settings file as read: whether it exists and its document (null when it is not XML).
struct SettingsDocument
{
    bool exists = false;
    std::unique_ptr<juce::XmlElement> root;
};

SettingsDocument readSettingsFile (const juce::File& file)
{
    SettingsDocument d;
    d.exists = file.existsAsFile();
    if (d.exists)
        d.root = GrwXml::parseComplete (file);
    return d;
}

// The files read while a ScopedFileCache lives, by path. Everything here is under the lock.
struct FileCache
{
    juce::CriticalSection lock;
    int holders = 0;
    std::map<juce::String, SettingsDocument> documents;

    static FileCache& get()
    {
        static FileCache cache;
        return cache;
    }

    // The document of a file, from the cache while it is held, else read into `fresh`.
    SettingsDocument& documentFor (const juce::File& file, SettingsDocument& fresh)
    {
        if (holders == 0)
            return fresh = readSettingsFile (file);
        const auto path = file.getFullPathName();
        auto found = documents.find (path);
        if (found == documents.end())
            found = documents.emplace (path, readSettingsFile (file)).first;
        return found->second;
    }

    void forget (const juce::File& file) { documents.erase (file.getFullPathName()); }
};
} // namespace

VKProperty::ScopedFileCache::ScopedFileCache()
{
    auto& cache = FileCache::get();
    const juce::ScopedLock sl (cache.lock);
    ++cache.holders;
}

void VKProperty::ScopedFileCache::end()
{
    if (! holding)
        return;
    holding = false;
    auto& cache = FileCache::get();
    const juce::ScopedLock sl (cache.lock);
    if (--cache.holders == 0)
        cache.documents.clear();
}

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
    auto& cache = FileCache::get();
    const juce::ScopedLock sl (cache.lock);
    SettingsDocument fresh;
    const auto& document = cache.documentFor (file, fresh);

    if (! document.exists)
        return fileNotFound;

    if (document.root == nullptr)
        return keyNotFound;

    // Neither a dict root nor a dict child: not a property list we can read.
    auto* dict = findDictionary (*document.root);

    if (dict == nullptr)
        return keyNotFound;

    bool keyFound = false;

    if (auto* value = findValueElement (*dict, key, keyFound))
        return value->getAllSubText();

    return keyNotFound;
}

juce::String VKProperty::setKey (const juce::String& section, const juce::String& product,
                                 const juce::String& key, const juce::String& value)
{
    const auto file = getSettingsFile (section, product);
    const auto cannotWrite = "cannot write " + file.getFullPathName() + ": ";
    auto& cache = FileCache::get();
    const juce::ScopedLock sl (cache.lock);
    SettingsDocument fresh;
    auto& document = cache.documentFor (file, fresh);

    if (! document.exists)
        return cannotWrite + "there is no such file";

    // Malformed lists (not XML, no dictionary, or the key is the last child) are left untouched
    // rather than guessed at.
    const auto unusable = cannotWrite + "it is not a settings list";
    auto* dict = document.root != nullptr ? findDictionary (*document.root) : nullptr;
    if (dict == nullptr)
        return unusable;

    bool keyFound = false;

    if (auto* valueElement = findValueElement (*dict, key, keyFound))
    {
        // Rewriting the same value would only cost a write and two flushes to disk.
        if (valueElement->getAllSubText() == value)
            return {};
        valueElement->deleteAllChildElements();
        valueElement->addTextElement (value);
    }
    else if (keyFound)
    {
        return unusable;
    }
    else
    {
        dict->createNewChildElement ("key")->addTextElement (key);
        dict->createNewChildElement ("string")->addTextElement (value);
    }

    // The default format ends lines with "\r\n". The file is written whole under a temporary name
    // and then renamed over the old one: a reader never meets half a file, and a write that fails
    // leaves the old one as it was.
    juce::MemoryOutputStream text;
    document.root->writeTo (text, juce::XmlElement::TextFormat());
    const auto failure = GrwFiles::writeAtomically (file, text.getData(), text.getDataSize());
    if (failure.isNotEmpty())
        cache.forget (file); // read again rather than trust a change the file did not take
    return failure;
}

int VKProperty::readInt (const juce::String& section, const juce::String& product, const juce::String& key)
{
    const auto text = readKey (section, product, key).toString();

    if (text == fileNotFound || text == keyNotFound)
        return 0;

    return text.getIntValue();
}
