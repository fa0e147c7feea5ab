/*
 * Checks a generated library in a folder without reading sample frames. The descriptor must read
 * and carry the expected root and sections; then each packed file it lists is opened once, and
 * every distinct record a sample points at has its header checked; last, the attack table's lines
 * are parsed. Packs live in a map keyed by name, and a separate list keeps the descriptor's order
 * so faults come out in that order. A descriptor that is missing, unreadable or not this library's
 * ends the check at once.
 */
#include "LibraryCheck.h"
#include "DemoLibrary.h"

#include "engine/VKDescriptorDocument.h"
#include "engine/VKLibraryDescriptor.h"
#include "engine/VKPackedWavFile.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace demolibrary
{
namespace
{
// Why a file the library needs is not there to read; empty when it is.
juce::String whyAbsent (const juce::File& file)
{
    // A folder also fails existsAsFile, so it is tested first to report "a folder" rather than
    // "missing".
    if (file.isDirectory())
        return "a folder";
    if (! file.existsAsFile())
        return "missing";
    return {};
}

// A packed file and the first of its records that fails the instrument's check.
struct Pack
{
    // Null while the file is absent; it is set before opening, so it can be non-null even when
    // opening failed.
    std::shared_ptr<VKDBFile> file;
    // Once set, later records of this pack are skipped, so it holds the first failure only.
    juce::String fault;
};

// Where the record at `offset` ends as far as its header tells: past the header, and past its
// frames when the header reads.
int64_t endOfRecord (const VKDBFile& file, int64_t offset)
{
    unsigned char header[VKPackedWavFile::headerSize] {};
    const int64_t headerEnd = offset + VKPackedWavFile::headerSize;
    // A short read or a wrong magic gives only the header's end, so the caller reports the record
    // as damaged unless that end already lies past the file.
    if (offset < 0 || ::pread (file.fileDescriptor, header, sizeof (header), (off_t) offset) != (ssize_t) sizeof (header)
        || std::memcmp (header, VKPackedWavFile::magic, 18) != 0)
        return headerEnd;
    uint64_t frames = 0;
    // Bytes 20 to 27 hold the frame count least significant first: header[20] ends up as the low
    // byte.
    for (int i = 27; i >= 20; --i)
        frames = (frames << 8) | header[i];
    const auto frameBytes = (uint64_t) header[18] * header[19];
    // Bytes 18 and 19 multiply to the bytes per frame, e.g. 2 × 3 = 6, so 1000 frames end 6000
    // bytes past the header; a zero product, or one that would pass INT64_MAX, falls back to the
    // header's end.
    if (frameBytes == 0 || frames > (uint64_t) (INT64_MAX - headerEnd) / frameBytes)
        return headerEnd;
    return headerEnd + (int64_t) (frames * frameBytes);
}

// Every line "group-note-layer-cycle|frame", as the instrument applies them.
bool attackTableReads (const juce::String& text)
{
    juce::StringArray lines;
    lines.addTokens (text, "\n", {});
    // A table with no lines fails.
    if (lines.isEmpty())
        return false;
    for (const auto& line : lines)
    {
        const auto key = line.upToFirstOccurrenceOf ("|", false, false);
        const auto frame = line.fromFirstOccurrenceOf ("|", false, false).trimCharactersAtEnd ("\r");
        // Example: "1-40-2-3|1200" passes, while "1-40-2|1200", "1-40-2-3|" and "1-40-2-3|12a"
        // fail; a trailing carriage return is trimmed first, so CRLF lines still pass.
        if (! line.containsChar ('|') || juce::StringArray::fromTokens (key, "-", {}).size() != 4 || frame.isEmpty()
            || ! frame.containsOnly ("0123456789"))
            return false;
    }
    return true;
}
} // namespace

LibraryCheck checkLibrary (const juce::File& folder, const juce::String& dbName)
{
    LibraryCheck check;
    const auto descriptorFile = folder.getChildFile (VKLibraryDescriptor::fileNameFor (dbName));
    check.descriptorFault = whyAbsent (descriptorFile);
    VKDescriptorDocument document;
    // Only a file that exists is parsed, so the fault says "missing" or "a folder" rather than
    // "unreadable".
    if (check.descriptorFault.isEmpty() && ! VKLibraryDescriptor::readDocument (descriptorFile, document))
        check.descriptorFault = "unreadable";
    if (check.descriptorFault.isNotEmpty())
        return check;

    const int root = document.root();
    const int compact = document.childByTag (root, "CompactConfigs");
    const int samples = document.childByTag (root, "SampleConfigs");
    // A descriptor that reads but has another root or DBName, or lacks any of the four sections,
    // counts as no descriptor, and no pack is checked.
    if (! document.hasTagName (root, "DBConfigs") || document.attribute (root, "DBName") != dbName.toStdString()
        || compact == VKDescriptorDocument::none || samples == VKDescriptorDocument::none
        || document.childByTag (root, "GroupConfigs") == VKDescriptorDocument::none
        || document.childByTag (root, "CycleConfigs") == VKDescriptorDocument::none)
    {
        check.descriptorFault = "not the descriptor of " + dbName;
        return check;
    }

    // The packed files in the descriptor's order, each opened once for all its records.
    std::vector<std::string> order;
    std::map<std::string, Pack> packs;
    // The compact section's attributes are read as CompactFileName1 to CompactFileNameN, N being
    // their count; empty and repeated names are skipped.
    for (int i = 1; i <= document.numAttributes (compact); ++i)
    {
        const auto name = std::string (document.attribute (compact, "CompactFileName" + std::to_string (i)));
        if (name.empty() || packs.count (name) != 0)
            continue;
        order.push_back (name);
        auto& pack = packs[name];
        const auto file = folder.getChildFile (juce::String::fromUTF8 (name.c_str()));
        pack.fault = whyAbsent (file);
        if (pack.fault.isNotEmpty())
            continue;
        pack.file = std::make_shared<VKDBFile>();
        pack.file->fileName = name;
        pack.file->path = file.getFullPathName().toStdString();
        // The pack stays in the map with a fault, so samples that name it are not checked further.
        if (! pack.file->openForFirstUser())
            pack.fault = "unreadable";
    }

    // Each record once, however many samples play it.
    std::set<std::tuple<std::string, int64_t, int64_t>> checked;
    for (int s = document.firstChild (samples); s != VKDescriptorDocument::none; s = document.nextSibling (s))
    {
        const auto name = std::string (document.attribute (s, "CompactFileName"));
        const auto found = packs.find (name);
        // A sample naming an unlisted pack marks the descriptor incomplete and stops the sample
        // loop, but the pack faults found so far and the table are still reported.
        if (found == packs.end())
        {
            check.descriptorFault = "incomplete (a sample names the packed file \"" + juce::String (name) + "\", which it does not list)";
            break;
        }
        auto& pack = found->second;
        const auto offset = juce::String (std::string (document.attribute (s, "Offset"))).getLargeIntValue();
        const auto cue = juce::String (std::string (document.attribute (s, "CueOffset"))).getLargeIntValue();
        // Samples sharing a pack, offset and cue share one check.
        if (pack.fault.isNotEmpty() || ! checked.insert ({ name, offset, cue }).second)
            continue;
        VKPackedWavFile header;
        // A negative offset or cue skips checkHeader and goes straight to the fault report.
        if (offset >= 0 && cue >= 0 && header.checkHeader (pack.file, (uint64_t) offset, (uint64_t) cue))
            continue;
        const auto recordEnd = endOfRecord (*pack.file, offset);
        const auto size = pack.file->openSize.load();
        const auto record = "the record of sample " + juce::String (std::string (document.attribute (s, "SampleID")));
        // If the header's end lies past the file's open size, e.g. a record running to byte 5000
        // in a 1024-byte file, the pack is cut short; otherwise the record is damaged.
        pack.fault = recordEnd > size ? "cut short at byte " + juce::String (size) + " (" + record + " runs to byte "
                                            + juce::String (recordEnd) + ")"
                                      : "damaged (" + record + " at byte " + juce::String (offset) + ")";
    }

    // Walks the descriptor's order, not the map's name order, releasing each pack given a VKDBFile
    // and listing its fault.
    for (const auto& name : order)
    {
        auto& pack = packs[name];
        if (pack.file != nullptr)
            pack.file->dropUse();
        if (pack.fault.isNotEmpty())
            check.faults.push_back ({ juce::String::fromUTF8 (name.c_str()), pack.fault });
    }

    // Checked even after pack faults, and appended last.
    const auto table = folder.getChildFile (attackTableFileName (dbName));
    auto tableFault = whyAbsent (table);
    if (tableFault.isEmpty() && ! attackTableReads (table.loadFileAsString()))
        tableFault = "damaged (a line does not read)";
    if (tableFault.isNotEmpty())
        check.faults.push_back ({ table.getFileName(), tableFault });
    return check;
}
} // namespace demolibrary
