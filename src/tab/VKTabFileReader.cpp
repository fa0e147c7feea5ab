/*
 * Turns a tablature file's bytes into a song. readFile reads the whole file under a size cap and
 * passes the bytes to readData. readData picks a reader by the path's extension or, for anything
 * but "gpx", by routeHeader. routeHeader cuts the header text at version characters and matches
 * the cut forms against a fixed list of accepted texts, and the chosen reader then reads from just
 * past the header. Every failure, whether returned or thrown, goes through failed, which clears
 * the song and sets a one-line error.
 */
#include "tab/VKTabFileReader.h"

#include "tab/VKGP5Reader.h"
#include "tab/VKGPXReader.h"

namespace VKTabFileReader
{
namespace
{
// The header is routed from at most this many bytes, and readData skips the same count before the
// version reader starts.
constexpr size_t headerBytes = 31;

// The header text up to and including the last or first occurrence of a character; the whole
// text when the character does not occur.
juce::String upToLast (const juce::String& text, juce::juce_wchar c)
{
    const int i = text.lastIndexOfChar (c);
    return i < 0 ? text : text.substring (0, i + 1);
}

// Cuts at the first occurrence instead: for text ending in "v3.00", cutting at the first '3' keeps
// up to "v3". That is why the short accepted forms end in the major digit.
juce::String upToFirst (const juce::String& text, juce::juce_wchar c)
{
    const int i = text.indexOfChar (c);
    return i < 0 ? text : text.substring (0, i + 1);
}

// Anything other than "gp3" or "gp4" gets the gp5 reader; readData only calls this after rejecting
// an empty format.
std::unique_ptr<VKGP3Reader> makeReader (const Routing& routing, bool fourString)
{
    if (routing.format == "gp3")
        return std::make_unique<VKGP3Reader> (routing.version, fourString);
    if (routing.format == "gp4")
        return std::make_unique<VKGP4Reader> (routing.version, fourString);
    return std::make_unique<VKGP5Reader> (routing.version, fourString);
}

// Takes the result by value, so a format and version already set stay in the returned result
// beside the error.
VKTabReadResult failed (VKTabReadResult result, const juce::String& why)
{
    result.song.reset();
    result.error = why;
    return result;
}
} // namespace

Routing routeHeader (const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*> (data);
    // The text ends at the first zero byte or at the header cap, whichever comes first.
    size = std::min (size, headerBytes);
    size_t length = 0;
    while (length < size && bytes[length] != 0)
        ++length;

    // From the first letter F on; the length byte in front is not used.
    auto text = VKTabTextFromBytes (bytes, length);
    // Text before the first F or f is dropped; with no F at all the text is empty and no test can
    // match.
    const int f = text.indexOfAnyOf ("Ff");
    text = f < 0 ? juce::String() : text.substring (f);

    // a and b cut after the last '0' or '6', so exact forms such as "v4.00" or "4.06" match even
    // with trailing bytes; c, d and e cut after the first major digit to catch bare major
    // versions.
    const auto a = upToLast (text, '0');
    const auto b = upToLast (text, '6');
    const auto c = upToFirst (text, '4');
    const auto d = upToFirst (text, '3');
    const auto e = upToFirst (text, '5');

    struct Test { const juce::String& form; const char* accepted[2]; const char* format; };
    const Test tests[] = {
        { a, { "FICHIER GUITAR PRO v3.00", nullptr }, "gp3" },
        { d, { "FICHIER GUITAR PRO v3", nullptr }, "gp3" },
        { a, { "FICHIER GUITAR PRO v4.00", "FICHIER GUITAR PRO v4.0" }, "gp4" },
        { b, { "FICHIER GUITAR PRO v4.06", "FICHIER GUITAR PRO L4.06" }, "gp4" },
        { c, { "FICHIER GUITAR PRO v4", nullptr }, "gp4" },
        { a, { "FICHIER GUITAR PRO v5.00", "FICHIER GUITAR PRO v5.10" }, "gp5" },
        { e, { "FICHIER GUITAR PRO v5", nullptr }, "gp5" },
    };
    // Tests run in order and the first match wins, so the exact forms are tried before the
    // major-only forms of the same version. The returned version is the cut form that matched.
    for (const auto& t : tests)
        for (const char* accepted : t.accepted)
            if (accepted != nullptr && t.form == accepted)
                return { t.format, t.form };
    return {};
}

VKTabReadResult readData (const void* data, size_t size, const juce::String& path, bool fourStringFlag)
{
    VKTabReadResult result;
    // The size is checked before any parsing, so an oversize buffer fails without being read.
    if (size > VKTabLimits::maxFileBytes)
        return failed (std::move (result), "the file is larger than " + juce::String ((juce::int64) VKTabLimits::maxFileBytes) + " bytes");

    const int dot = path.lastIndexOfChar ('.');
    // With no dot, the whole path is compared as the extension; juce::String equality is
    // case-sensitive, so only lower-case "gpx" takes the container path.
    const auto extension = dot < 0 ? path : path.substring (dot + 1);

    try
    {
        VKTabByteStream stream (data, size);
        auto song = std::make_unique<VKTabSong>();

        if (extension == "gpx")
        {
            result.format = "gpx";
            VKGPXReader reader (fourStringFlag);
            const auto document = reader.readContainer (stream);
            if (document.isEmpty())
                return failed (std::move (result), "no score document in the GPX container");
            if (! reader.parseSong (document, *song))
                return failed (std::move (result), "the score document is not a well-formed XML document we read");
        }
        else
        {
            const auto routing = routeHeader (data, size);
            if (routing.format.isEmpty())
                return failed (std::move (result), "not a Guitar Pro 3, 4 or 5 file");
            result.format = routing.format;
            result.version = routing.version;
            // Skips the bytes routeHeader looked at, capped by the data size.
            stream.skip (std::min (size, headerBytes));
            makeReader (routing, fourStringFlag)->readSong (stream, *song);
        }
        // The song is handed over only after reading finishes without throwing; any exception
        // leaves result.song empty.
        result.song = std::move (song);
        return result;
    }
    catch (const VKTabReadFailure& failure)
    {
        return failed (std::move (result), "load tab failed: " + failure.reason);
    }
    catch (const std::exception& e)
    {
        return failed (std::move (result), juce::String ("load tab failed: ") + e.what());
    }
}

VKTabReadResult readFile (const juce::String& path, bool fourStringFlag)
{
    VKTabReadResult result;
    // Empty paths, relative paths and directories are refused before anything is opened.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || juce::File (path).isDirectory())
        return failed (std::move (result), "cannot open the file");
    juce::FileInputStream in { juce::File (path) };
    if (! in.openedOk())
        return failed (std::move (result), "cannot open the file");

    // One byte past the cap is enough to tell a file that is too large.
    juce::MemoryBlock bytes;
    {
        juce::MemoryOutputStream out (bytes, false);
        // Copying at most one byte past the cap lets readData report an oversize file without the
        // whole file being loaded.
        out.writeFromInputStream (in, (juce::int64) VKTabLimits::maxFileBytes + 1);
    }
    if (in.getStatus().failed())
        return failed (std::move (result), "cannot read the file");
    return readData (bytes.getData(), bytes.getSize(), path, fourStringFlag);
}
} // namespace VKTabFileReader
