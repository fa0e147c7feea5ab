#include "engine/VKLibraryDescriptor.h"

namespace
{
constexpr const char* alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

// Value of a character between codes 43 and 122; characters of that range outside the alphabet count 0.
int sixBits (juce::juce_wchar c)
{
    for (int i = 0; i < 64; ++i)
        if ((juce::juce_wchar) alphabet[i] == c)
            return i;
    return 0;
}
} // namespace

juce::MemoryBlock VKLibraryDescriptor::decode (const juce::String& text)
{
    const int dot = text.indexOfChar ('.');
    if (dot < 0)
        return {};

    const auto declared = text.substring (0, dot).trim().getLargeIntValue();
    const auto payload = text.substring (dot + 1);

    size_t digits = 0;
    for (auto p = payload.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p >= 43 && *p <= 122)
            ++digits;

    const auto carried = (digits * 6 + 7) / 8;
    const auto size = declared <= 0 ? (size_t) 0 : std::min ((size_t) declared, carried);

    juce::MemoryBlock block (size, true);
    auto* bytes = static_cast<uint8_t*> (block.getData());
    size_t bit = 0;
    for (auto p = payload.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < 43 || c > 122)
            continue;
        const int value = sixBits (c);
        for (int b = 0; b < 6; ++b, ++bit)
            if (bit < size * 8 && ((value >> b) & 1) != 0)
                bytes[bit / 8] = (uint8_t) (bytes[bit / 8] | (1u << (bit % 8)));
    }
    return block;
}

juce::String VKLibraryDescriptor::decodeToXmlText (const juce::String& text)
{
    const auto block = decode (text);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
}

juce::String VKLibraryDescriptor::encode (const juce::String& xmlText)
{
    const juce::MemoryBlock block (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    return block.toBase64Encoding();
}

juce::String VKLibraryDescriptor::fileNameFor (const juce::String& dbName)
{
    return dbName + "_DBConfig.cf";
}
