/*
 * Turns a compressed or plain sector container into its score XML, then builds a VKTabSong from
 * that XML. Bit readers share the currentByte and bitPosition state and feed unpack, which expands
 * back-references and literal runs; readUncompressedBuffer then walks 4096-byte sectors to gather
 * the score entry's bytes. parseSong parses the XML under a size limit, reads rhythms first and
 * then each known part, in document order, into a Document of numbered records. link resolves
 * those numbers: notes go into beats, beats into voices, and voices into track measures. linkTrack
 * then gives each ordinary track's measures their headers, start ticks, ties, string numbers and
 * layout positions, and one item budget is charged for everything read, copied or filled in.
 */
#include "tab/VKGPXReader.h"

#include "base/XmlFiles.h"
#include "tab/VKGP3Reader.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>
#include <unordered_set>

// ---------------------------------------------------------------------------------------------
// The container

bool VKGPXReader::readBit (VKTabByteStream& stream, int& bit)
{
    // A bitPosition of 8 or more means the current byte is used up. Only then is a new byte taken
    // from the stream, so bits left over from an earlier read are consumed before any new byte.
    if (bitPosition >= 8)
    {
        if (stream.isExhausted())
            return false;
        currentByte = stream.readUnsignedByte();
        bitPosition = 0;
    }
    // Bits come from the top of the byte down: for the byte 0xA0, positions 0 to 3 yield 1, 0, 1
    // and 0.
    bit = (currentByte >> (7 - bitPosition)) & 1;
    ++bitPosition;
    return true;
}

// Bits are taken up to a byte at a time: the first bit of a value read low bit first goes to
// bit 0, so those pieces are reversed.
bool VKGPXReader::readBitsHighFirst (VKTabByteStream& stream, int n, uint32_t& value)
{
    value = 0;
    while (n > 0)
    {
        if (bitPosition >= 8)
        {
            // When the stream ends partway, value holds only the bits already gathered and the
            // call returns false.
            if (stream.isExhausted())
                return false;
            currentByte = stream.readUnsignedByte();
            bitPosition = 0;
        }
        // Each step takes what is left of the current byte, up to n. With bitPosition 5 and n 6,
        // the low 3 bits of this byte come first and the top 3 bits of the next follow, so the
        // first bit read ends up highest in the value.
        const int count = std::min (n, 8 - bitPosition);
        const uint32_t piece = ((uint32_t) currentByte >> (8 - bitPosition - count)) & ((1u << count) - 1);
        value = (value << count) | piece;
        bitPosition += count;
        n -= count;
    }
    return true;
}

// Reads n bits and makes the first bit read bit 0 of the result. Each piece stays inside one byte,
// so it is at most 8 bits wide and can index the 256-entry reversal table.
bool VKGPXReader::readBitsLowFirst (VKTabByteStream& stream, int n, uint32_t& value)
{
    // Maps each byte to its mirror image, bit 0 to bit 7 and so on. The table is built once, on
    // first use.
    static const auto reversed = []
    {
        std::array<uint8_t, 256> table {};
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i)
                if ((b & (1 << i)) != 0)
                    table[(size_t) b] |= (uint8_t) (0x80 >> i);
        return table;
    }();

    value = 0;
    for (int shift = 0; shift < n;)
    {
        uint32_t piece;
        // A fresh byte (bitPosition 8) offers 8 bits, and otherwise only what is left of the
        // current byte, so no piece ever crosses a byte boundary.
        const int count = std::min (n - shift, bitPosition >= 8 ? 8 : 8 - bitPosition);
        if (! readBitsHighFirst (stream, count, piece))
            return false;
        // Mirroring the whole 8-bit slot and then shifting right by 8 - count mirrors just the
        // count bits. Reading 1, 1, 0, 0 gives piece 12; reversed[12] is 48, and 48 >> 4 is 3, so
        // the first bit read lands in bit 0. The result is then placed above the bits taken so
        // far.
        value |= ((uint32_t) reversed[piece] >> (8 - count)) << shift;
        shift += count;
    }
    return true;
}

// Reads one byte high bit first through the bit reader, so it keeps step with any bits already
// taken. If the stream ends first, it reports this through stream.fail.
int8_t VKGPXReader::readByte (VKTabByteStream& stream)
{
    uint32_t value = 0;
    if (! readBitsHighFirst (stream, 8, value))
        stream.fail ("the container ends early");
    return (int8_t) (uint8_t) value;
}

// Expands the compressed body: a 4-byte length read straight from the stream, followed by tokens
// that each open with one flag bit, where 1 marks a back-reference and 0 a literal run.
std::vector<uint8_t> VKGPXReader::unpack (VKTabByteStream& stream)
{
    const uint32_t expected = stream.readUnsignedInt();
    std::vector<uint8_t> data;

    // The announced length only ends the loop; nothing is reserved by it. A stream that ends
    // early leaves what was unpacked so far, without the unfinished token.
    const auto grow = [&] (size_t count)
    {
        // Written as a subtraction so the check itself cannot overflow. Every growth passes
        // through here before the data changes, so data never exceeds the cap.
        if (count > VKTabLimits::maxUnpackedBytes - data.size())
            stream.fail ("the container unpacks to more than " + juce::String ((juce::int64) VKTabLimits::maxUnpackedBytes) + " bytes");
    };

    while (data.size() < expected)
    {
        int flag;
        if (! readBit (stream, flag))
            break;

        if (flag == 1)
        {
            // The width is a 4-bit number; the offset and the length then take that many bits
            // each, low bit first. A width of 0 gives an offset and length of 0, so the token adds
            // nothing.
            uint32_t width = 0, offset = 0, length = 0;
            if (! readBitsHighFirst (stream, 4, width)
                || ! readBitsLowFirst (stream, (int) width, offset) || ! readBitsLowFirst (stream, (int) width, length))
                break;
            if (offset > data.size())
                stream.fail ("a back-reference reaches before the start of the data");
            // At most offset bytes: every byte copied was there before this token.
            const size_t count = std::min (offset, length);
            grow (count);
            // With 10 bytes held, an offset of 3 and a length of 5 copy 3 bytes, those at 7 to 9,
            // onto the end. The source ends where the destination starts, so the two ranges never
            // overlap.
            const size_t from = data.size() - offset;
            if (count > 0)
            {
                // Both pointers are taken after the resize, because growing the vector may move
                // its storage.
                data.resize (data.size() + count);
                std::memcpy (data.data() + data.size() - count, data.data() + from, count);
            }
        }
        else
        {
            uint32_t count = 0;
            // A literal run has a 2-bit count, so it holds 0 to 3 bytes, each read high bit first.
            if (! readBitsLowFirst (stream, 2, count))
                break;
            grow (count);
            bool ended = false;
            for (uint32_t i = 0; i < count && ! ended; ++i)
            {
                uint32_t value;
                ended = ! readBitsHighFirst (stream, 8, value);
                if (! ended)
                    data.push_back ((uint8_t) value);
            }
            // A run cut short keeps the bytes it already got and ends the whole expansion.
            if (ended)
                break;
        }
    }
    return data;
}

// Picks the layout by the first four bytes: BCFZ is expanded by unpack, and BCFS is taken as it
// stands. Fewer than four bytes, or any other tag, give an empty block.
juce::MemoryBlock VKGPXReader::readContainer (VKTabByteStream& stream)
{
    if (stream.getRemaining() < 4)
        return {};
    const auto* magic = stream.take (4);

    std::vector<uint8_t> data;
    if (std::memcmp (magic, "BCFZ", 4) == 0)
    {
        data = unpack (stream);
        // The unpacked data starts with the plain container's own magic.
        data.erase (data.begin(), data.begin() + (std::ptrdiff_t) std::min<size_t> (4, data.size()));
    }
    else if (std::memcmp (magic, "BCFS", 4) == 0)
    {
        // Everything left in the stream is the plain container, capped at the same limit as an
        // expanded one.
        const size_t count = stream.getRemaining();
        if (count > VKTabLimits::maxUnpackedBytes)
            stream.fail ("the container holds more than " + juce::String ((juce::int64) VKTabLimits::maxUnpackedBytes) + " bytes");
        const auto* rest = stream.take (count);
        data.assign (rest, rest + count);
    }
    else
    {
        return {};
    }
    return readUncompressedBuffer (data);
}

// Finds the score document in the plain container. It reads 4096-byte sectors from the second one
// on. A sector whose first little-endian 32-bit value is 2 opens an entry with a name from byte 4,
// a size at byte 0x8C, and a zero-ended list of sector numbers from byte 0x94.
juce::MemoryBlock VKGPXReader::readUncompressedBuffer (const std::vector<uint8_t>& data)
{
    constexpr size_t sector = 4096;
    const size_t n = data.size();
    const auto int32At = [&] (size_t at)
    {
        // Every read is bounds-checked and throws VKTabReadFailure once it would pass the end.
        if (at + 4 > n)
            throw VKTabReadFailure { "a container entry runs past the end of the data" };
        return (int32_t) ((uint32_t) data[at] | ((uint32_t) data[at + 1] << 8) | ((uint32_t) data[at + 2] << 16)
                          | ((uint32_t) data[at + 3] << 24));
    };

    juce::MemoryBlock document;
    // Data shorter than one sector plus an entry tag holds no entry, so the result is an empty
    // block.
    if (n < sector + 4)
        return document;

    size_t o = sector;
    while (o + 3 < n)
    {
        size_t r = o;
        if (int32At (o) == 2)
        {
            char name[128] = {};
            // At most 127 characters are copied, so name stays zero-ended for strcmp.
            for (size_t i = 0; i < 127 && o + 4 + i < n && data[o + 4 + i] != 0; ++i)
                name[i] = (char) data[o + 4 + i];
            const bool isScore = std::strcmp (name, "score.gpif") == 0;
            const int32_t size = int32At (o + 0x8C);
            // Only the score entry's size is held against the limit. Other entries have their
            // sector numbers checked, but none of their data is copied.
            if (isScore && size > 0 && (size_t) size > VKTabLimits::maxDocumentBytes)
                throw VKTabReadFailure { "the score document is larger than " + juce::String ((juce::int64) VKTabLimits::maxDocumentBytes) + " bytes" };

            juce::MemoryOutputStream written;
            int32_t lastSector = 0;
            for (size_t at = o + 0x94;; at += 4)
            {
                const int32_t s = int32At (at);     // a list that runs off the data has no end
                if (s == 0)
                    break;
                // A sector number must be positive and its sector must start inside the data; a 0
                // ends the list.
                if (s < 0 || (uint64_t) s * sector >= n)
                    throw VKTabReadFailure { "a container sector lies outside the data" };
                lastSector = s;
                if (isScore && (int64_t) written.getDataSize() < size)
                {
                    // Each sector supplies up to 4096 bytes until size is reached. A size of 5000
                    // over sectors 3 and 4 takes 4096 bytes from the first and 904 from the
                    // second, and any later sectors add nothing. A size of 0 or less copies
                    // nothing and leaves an empty document.
                    const size_t count = std::min (sector, (size_t) size - written.getDataSize());
                    if ((size_t) s * sector + count > n)
                        throw VKTabReadFailure { "a container sector lies outside the data" };
                    written.write (data.data() + (size_t) s * sector, count);
                }
            }
            // A later entry with the same name replaces the document found earlier.
            if (isScore)
                document = written.getMemoryBlock();
            if (lastSector != 0)
            {
                // The scan goes on after the entry's data; data at or before the entry would
                // bring it back to the same entry for ever.
                r = (size_t) lastSector * sector;
                if (r <= o)
                    throw VKTabReadFailure { "a container entry's data does not lie after it" };
            }
        }
        // Without an entry here, the scan moves on by one sector. After an entry, it goes to the
        // sector past the last one listed: an entry listing sectors 3 and 4 sends the scan on to
        // offset 20480.
        o = r + sector;
    }
    return document;
}

// ---------------------------------------------------------------------------------------------
// The score document

namespace
{
// Returns the first element child with this tag, compared without regard to case. Text nodes are
// passed over, and null means there is no such child.
const juce::XmlElement* childNamed (const juce::XmlElement& element, const char* name)
{
    for (auto* child : element.getChildIterator())
        if (! child->isTextElement() && child->getTagName().equalsIgnoreCase (name))
            return child;
    return nullptr;
}

// The text of an element's first child node, empty when that is not text.
juce::String textOf (const juce::XmlElement* element)
{
    // A null element, which childNamed returns for a missing tag, gives empty text, so the two
    // calls can be chained without checks.
    if (element == nullptr)
        return {};
    const auto* first = element->getFirstChildElement();
    return first != nullptr && first->isTextElement() ? first->getText() : juce::String();
}

// The integer at the start of a text (blanks, a sign, digits), 0 when there is none; numbers
// beyond 32 bits are held at its limits.
int32_t gpxLeadingInt (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = p.getAndAdvance() == '-';
    int64_t value = 0;
    // The running value stops at one above the 32-bit maximum. That is enough for -2147483648 to
    // come out exact, while larger numbers clamp to 2147483647; '  -42abc' gives -42.
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min<int64_t> (value * 10 + (*p - '0'), (int64_t) std::numeric_limits<int32_t>::max() + 1);
    value = negative ? -value : value;
    return (int32_t) std::clamp<int64_t> (value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

// Splits on spaces, tabs and line breaks and reads each piece with gpxLeadingInt. So '1 2\n-3'
// gives 1, 2 and -3, and a piece such as 'x' still adds a 0.
std::vector<int32_t> numberList (const juce::String& text)
{
    std::vector<int32_t> numbers;
    auto p = text.getCharPointer();
    while (! p.isEmpty())
    {
        while (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')
            ++p;
        if (p.isEmpty())
            break;
        const auto pieceStart = p;
        while (! p.isEmpty() && *p != ' ' && *p != '\n' && *p != '\r' && *p != '\t')
            ++p;
        numbers.push_back (gpxLeadingInt (juce::String (pieceStart, p)));
    }
    return numbers;
}

// A missing attribute reads as empty text and so as 0.
int32_t attributeInt (const juce::XmlElement& element, const char* name)
{
    return gpxLeadingInt (element.getStringAttribute (name));
}

// The text is compared after lower-casing, so 'True' counts; any other text, or no attribute at
// all, is false.
bool attributeIsTrue (const juce::XmlElement& element, const char* name)
{
    return element.getStringAttribute (name).toLowerCase() == "true";
}

// The four points a bend or a whammy bar is built from, set by its properties.
struct BendShape
{
    // Until a property sets them, the points lie at positions 0, 600, 600 and 1200, with no change
    // of pitch.
    VKTabBendPoint origin { 0, 0, false }, middle1 { 600, 0, false }, middle2 { 600, 0, false }, destination { 1200, 0, false };
    // The points' values as the document gives them, in hundredths of a tone (100 = a full tone).
    int32_t originHundredths = 0, middleHundredths = 0, destinationHundredths = 0;

    // Document offsets run 0..100; the model's positions 0..1200.
    static int32_t position (int32_t offset) { return (int32_t) std::clamp<int64_t> ((int64_t) offset * 12, 0, 1200); }

    // Takes the property when it names a point; the prefix is "Bend" or "WhammyBar".
    bool take (const juce::String& name, const juce::String& prefix, const juce::XmlElement& property)
    {
        if (! name.startsWith (prefix))
            return false;
        const auto* valueElement = childNamed (property, "Float");
        const auto rest = name.substring (prefix.length());
        static const char* const names[] = { "OriginValue", "OriginOffset", "MiddleValue", "MiddleOffset1",
                                             "MiddleOffset2", "DestinationValue", "DestinationOffset" };
        // Names outside the seven point names return false. A known name without a Float child
        // returns true and leaves its point as it was.
        if (std::none_of (std::begin (names), std::end (names), [&] (const char* n) { return rest == n; }))
            return false;
        if (valueElement == nullptr)
            return true;

        const int32_t number = gpxLeadingInt (textOf (valueElement));
        // Each value is kept twice: in hundredths for the result, and divided by 25 in the point
        // for comparison. So 100 becomes 4, and anything from -24 to 24 becomes 0.
        if (rest == "OriginValue")            origin.value = (originHundredths = number) / 25;
        else if (rest == "OriginOffset")      origin.position = position (number);
        else if (rest == "MiddleValue")       middle1.value = middle2.value = (middleHundredths = number) / 25;
        else if (rest == "MiddleOffset1")     middle1.position = position (number);
        else if (rest == "MiddleOffset2")     middle2.position = position (number);
        else if (rest == "DestinationValue")  destination.value = (destinationHundredths = number) / 25;
        else                                  destination.position = position (number);
        return true;
    }

    // The points the model keeps, with their values in the document's hundredths of a tone: a
    // middle point only where it moves the pitch or holds it for a while.
    std::vector<VKTabBendPoint> keptHundredths() const
    {
        // The origin and the destination are always kept. middle1 is kept only when it differs
        // from the origin both in position and in its divided value; middle2 only when it lies
        // elsewhere than middle1. With just a destination value of 100 set, the result is (0, 0)
        // and (1200, 100).
        std::vector<VKTabBendPoint> kept { { origin.position, originHundredths, false } };
        if (middle1.position != origin.position && middle1.value != origin.value)
            kept.push_back ({ middle1.position, middleHundredths, false });
        if (middle2.position != middle1.position)
            kept.push_back ({ middle2.position, middleHundredths, false });
        kept.push_back ({ destination.position, destinationHundredths, false });
        return kept;
    }

    // A whammy bar's amount as the other formats state it: the furthest of the kept points from
    // rest, up or down, as a positive number.
    int32_t furthestHundredths() const
    {
        int32_t furthest = 0;
        // The magnitude is taken in 64 bits, so the lowest 32-bit value is capped rather than
        // overflowing. Points of 0 and -150 give 150.
        for (const auto& point : keptHundredths())
            furthest = std::max (furthest, (int32_t) std::min<int64_t> (std::abs ((int64_t) point.value), std::numeric_limits<int32_t>::max()));
        return furthest;
    }
};

int noteValueOf (const juce::String& text)
{
    // Names must match exactly, letter case included; any other text counts as a quarter (4).
    static const std::pair<const char*, int> values[] = { { "Whole", 1 }, { "Half", 2 }, { "Quarter", 4 }, { "Eighth", 8 },
                                                         { "16th", 16 }, { "32nd", 32 }, { "64th", 64 } };
    for (const auto& [name, value] : values)
        if (text == name)
            return value;
    return 4;
}

int dynamicOf (const juce::String& text)
{
    // Names must match exactly; any other text gets 79, the same value as MF.
    static const std::pair<const char*, int> values[] = { { "PPP", 15 }, { "PP", 31 }, { "P", 47 }, { "MP", 63 },
                                                         { "MF", 79 }, { "F", 95 },  { "FF", 111 }, { "FFF", 127 } };
    for (const auto& [name, value] : values)
        if (text == name)
            return value;
    return 79;
}

// The rest that fills a bar whose track has no voice there: one beat lasting the whole bar, a
// plain or dotted value where one fits, otherwise a whole note stretched to the bar's length.
VKTabBeat gpxBarRest (const VKTabTimeSignature& signature)
{
    VKTabBeat rest;
    rest.voices[0].filled = true;
    const int64_t length = signature.getMeasureTicks();
    auto& d = rest.voices[0].duration;
    // Tries each value plain and then dotted, and keeps the first whose length matches the bar
    // exactly.
    for (const int value : { 1, 2, 4, 8, 16, 32, 64 })
        for (const bool dotted : { false, true })
        {
            d.value = value;
            d.dotted = dotted;
            if (d.getTicks() == length)
                return rest;
        }
    d.value = 1;
    d.dotted = false;
    // When no value fits, a whole note gets a tuplet. A length of 3360 shares 480 with 3840,
    // giving tupletEnters 8 and tupletTimes 7. A length of 0 or less, or one beyond 32 bits,
    // leaves a plain whole note.
    if (length > 0 && length <= std::numeric_limits<int32_t>::max())
    {
        const auto common = std::gcd (length, (int64_t) 3840);
        d.tupletEnters = (int32_t) (3840 / common);
        d.tupletTimes = (int32_t) (length / common);
    }
    return rest;
}

// A working list of the document's records. A lookup by number finds the first entry that
// carries it; the records an entry names are kept as numbers until the linking resolves them.
template <typename Record>
struct Keyed
{
    std::vector<Record> records;
    std::vector<std::vector<int32_t>> named;    // per entry: the numbers of the records it lists
    std::unordered_map<int32_t, size_t> index;
    // Sized by countUse and then by link before any take. A take that brings an entry's count to 0
    // moves the record out instead of copying it.
    std::vector<int> uses;                      // per entry: references not yet resolved

    void add (int32_t key, Record&& record, std::vector<int32_t> names = {})
    {
        index.emplace (key, records.size());
        records.push_back (std::move (record));
        named.push_back (std::move (names));
    }

    // A new entry built in place: records are large, and a song may hold many.
    Record& emplace (int32_t key)
    {
        // The returned reference stays valid only until the next add or emplace, either of which
        // may move the records.
        index.emplace (key, records.size());
        named.emplace_back();
        return records.emplace_back();
    }

    // Makes room for one entry per child of the part before the part is read.
    void reserve (const juce::XmlElement& part)
    {
        const auto count = (size_t) part.getNumChildElements();
        records.reserve (records.size() + count);
        named.reserve (named.size() + count);
    }

    const Record* find (int32_t key) const
    {
        const auto it = index.find (key);
        return it == index.end() ? nullptr : &records[it->second];
    }

    void countUse (int32_t key)
    {
        // Grows uses to cover entries added since the last call. A number with no entry is not
        // counted.
        uses.resize (records.size(), 0);
        const auto it = index.find (key);
        if (it != index.end())
            ++uses[it->second];
    }

    // A copy of the record with the number, or the record itself for its last reference (a
    // record named once, the usual case, is moved instead of copied); a placeholder carrying
    // the number when there is none. Copies and placeholders count against the budget.
    template <typename Placeholder, typename Items>
    Record take (int32_t key, VKTabItemBudget& budget, Placeholder placeholder, Items items)
    {
        // A beat named by two voices is copied on the first take, which charges the budget for its
        // notes, and moved on the second.
        const auto it = index.find (key);
        if (it == index.end())
        {
            budget.spend();
            return placeholder (key);
        }
        auto& record = records[it->second];
        if (--uses[it->second] == 0)
            return std::move (record);
        budget.spend (items (record));
        return record;
    }
};
} // namespace

// Holds everything the parts read, by number, until link places it in the song.
struct VKGPXReader::Document
{
    explicit Document (VKTabSong& s) : song (s) {}

    VKTabSong& song;
    // Charged for each record read, each tuning value, each rest bar filled in, and each copy or
    // placeholder the linking makes.
    VKTabItemBudget budget;
    Keyed<VKTabDuration> rhythms;
    Keyed<VKTabNote> notes;
    Keyed<VKTabBeat> beats;         // voice 0 of each beat waits for the notes it names
    Keyed<VKTabMeasure> voices;     // each voice waits for the beats it names
    std::unordered_set<int32_t> onBeatGraces;   // grace-note beats played on the beat
};

// Returns false only when the XML does not parse. A document that lacks some parts still gives
// true, with whatever was found.
bool VKGPXReader::parseSong (const juce::MemoryBlock& document, VKTabSong& song)
{
    GrwXml::Limits limits;
    limits.maxBytes = VKTabLimits::maxDocumentBytes;
    auto root = GrwXml::parseComplete (document.getData(), document.getSize(), limits);
    if (root == nullptr)
        return false;

    Document doc (song);
    // Rhythms come first wherever they sit in the document, because readBeats looks them up as it
    // reads.
    readRhythms (doc, *root);

    using Reader = void (VKGPXReader::*) (Document&, const juce::XmlElement&);
    static const std::pair<const char*, Reader> parts[] = {
        { "Score", &VKGPXReader::readScore },         { "MasterTrack", &VKGPXReader::readMasterTrack },
        { "Tracks", &VKGPXReader::readTracks },       { "MasterBars", &VKGPXReader::readMasterBars },
        { "Bars", &VKGPXReader::readBars },           { "Voices", &VKGPXReader::readVoices },
        { "Beats", &VKGPXReader::readBeats },         { "Notes", &VKGPXReader::readNotes },
    };
    // The other parts are read in the document's own order and matched by exact tag. Tracks must
    // come before Bars, because readBars hands bars only to tracks already read. A part that
    // appears twice is read twice.
    for (auto* part : root->getChildIterator())
        for (const auto& [tag, reader] : parts)
            if (part->getTagName() == tag)
                (this->*reader) (doc, *part);

    // The element tree's memory goes back before the song's records take theirs.
    root.reset();
    link (doc);
    return true;
}

void VKGPXReader::readRhythms (Document& doc, const juce::XmlElement& root)
{
    const auto* part = childNamed (root, "Rhythms");
    if (part == nullptr)
        return;

    for (auto* rhythm : part->getChildIterator())
    {
        if (rhythm->isTextElement())
            continue;
        VKTabDuration duration;
        // Unknown child tags are ignored, and several AugmentationDot children still give a single
        // dot.
        duration.rhythmId = attributeInt (*rhythm, "id");
        for (auto* child : rhythm->getChildIterator())
        {
            const auto& tag = child->getTagName();
            if (tag == "NoteValue")
                duration.value = noteValueOf (textOf (child));
            else if (tag == "PrimaryTuplet")
            {
                // A tuplet without its numbers counts as none: no beat may last a division by 0.
                duration.tupletEnters = std::max (1, attributeInt (*child, "num"));
                duration.tupletTimes = std::max (1, attributeInt (*child, "den"));
            }
            else if (tag == "AugmentationDot")
                duration.dotted = true;
        }
        const int32_t id = duration.rhythmId;
        // A second rhythm with the same id is stored but never found, since lookups reach the
        // first.
        doc.rhythms.add (id, std::move (duration));
    }
}

void VKGPXReader::readScore (Document& doc, const juce::XmlElement& part)
{
    auto& song = doc.song;
    for (auto* child : part.getChildIterator())
    {
        const auto& tag = child->getTagName();
        // Every score text carries the leading character the song's texts have.
        const auto text = textOf (child);
        // An empty text stays empty instead of becoming the lone prefix character.
        const auto prefixed = text.isEmpty() ? text : "t" + text;
        if (tag == "Title")           song.title = prefixed;
        else if (tag == "SubTitle")   song.subtitle = prefixed;
        else if (tag == "Artist")     song.artist = prefixed;
        else if (tag == "Album")      song.album = prefixed;
        else if (tag == "Words")      song.words = prefixed;
        else if (tag == "Music")      song.music = prefixed;
        else if (tag == "Copyright")  song.copyright = prefixed;
        else if (tag == "Tabber")     song.tabAuthor = prefixed;
    }
}

void VKGPXReader::readMasterTrack (Document& doc, const juce::XmlElement& part)
{
    const auto* automations = childNamed (part, "Automations");
    if (automations == nullptr)
        return;
    // Each tempo automation overwrites the one before: the song keeps one tempo.
    for (auto* automation : automations->getChildIterator())
    {
        if (automation->isTextElement() || textOf (childNamed (*automation, "Type")) != "Tempo")
            continue;
        if (const auto* value = childNamed (*automation, "Value"))
            doc.song.tempo = gpxLeadingInt (textOf (value).upToFirstOccurrenceOf (" ", false, false));
    }
}

void VKGPXReader::readTracks (Document& doc, const juce::XmlElement& part)
{
    for (auto* element : part.getChildIterator())
    {
        if (element->isTextElement())
            continue;
        VKTabTrack track;
        track.number = attributeInt (*element, "id");
        // Stored as the Guitar Pro files store it: its length in the leading character.
        if (const auto name = textOf (childNamed (*element, "Name")); name.isNotEmpty())
            track.name = juce::String::charToString ((juce::juce_wchar) juce::jmin (name.length(), 255)) + name;
        if (const auto* instrument = childNamed (*element, "Instrument"))
            track.grandStaff = instrument->getStringAttribute ("ref").toLowerCase().endsWith ("-gs");

        if (const auto* properties = childNamed (*element, "Properties"))
        {
            for (auto* property : properties->getChildIterator())
            {
                if (property->isTextElement())
                    continue;
                const auto name = property->getStringAttribute ("name");
                if (name == "Tuning")
                {
                    const auto* pitches = childNamed (*property, "Pitches");
                    if (pitches == nullptr)
                        continue;
                    const auto values = numberList (textOf (pitches));
                    doc.budget.spend (values.size());
                    track.strings.clear();
                    // The last pitch listed becomes string 1: '40 45 50 55 59 64' gives string 1 =
                    // 64 and string 6 = 40. A later Tuning property replaces an earlier one.
                    for (size_t i = values.size(); i-- > 0;)
                        track.strings.push_back ({ (int32_t) (values.size() - i), values[i] });
                }
                else if (name == "CapoFret")
                {
                    if (const auto* fret = childNamed (*property, "Fret"))
                        track.capo = juce::jlimit (0, 24, gpxLeadingInt (textOf (fret)));
                }
            }
        }

        if (const auto* midi = childNamed (*element, "GeneralMidi"))
            track.percussion = midi->getStringAttribute ("table") == "Percussion";
        doc.song.tracks.push_back (std::move (track));
    }
}

void VKGPXReader::readMasterBars (Document& doc, const juce::XmlElement& part)
{
    // Headers are numbered from 1 in document order. Each starts as a default header, so a bar
    // without Time keeps the default signature, not the one before it.
    int number = 0;
    for (auto* bar : part.getChildIterator())
    {
        if (bar->isTextElement())
            continue;
        doc.budget.spend();
        VKTabMeasureHeader header;
        header.number = ++number;

        for (auto* child : bar->getChildIterator())
        {
            const auto& tag = child->getTagName();
            if (tag == "Time")
            {
                const auto text = textOf (child);
                const bool split = text.containsChar ('/');
                // '3/4' gives 3 over 4, using the text before the first slash and after the last.
                // Text without a slash gives the same number for both, so '4' reads as 4/4.
                const int numerator = gpxLeadingInt (split ? text.upToFirstOccurrenceOf ("/", false, false) : text);
                const int denominator = gpxLeadingInt (split ? text.fromLastOccurrenceOf ("/", false, false) : text);
                // A signature without beats or without a beat unit has no length: it is passed over.
                if (numerator > 0 && denominator > 0)
                {
                    header.timeSignature.numerator = numerator;
                    header.timeSignature.denominator.value = denominator;
                }
            }
            else if (tag == "Repeat")
            {
                if (attributeIsTrue (*child, "start"))
                    header.repeatOpen = true;
                if (attributeIsTrue (*child, "end"))
                    header.repeatClose = (int32_t) std::max<int64_t> ((int64_t) attributeInt (*child, "count") - 1,
                                                                      std::numeric_limits<int32_t>::min());
            }
            else if (tag == "AlternateEndings")
            {
                header.repeatAlternative = 0;
                for (const auto n : numberList (textOf (child)))
                    header.repeatAlternative |= (int32_t) (1u << (((int64_t) n - 1) & 31));
            }
            else if (tag == "Section")
            {
                if (const auto* text = childNamed (*child, "Text"))
                    header.markerName = "t" + textOf (text);
            }
            else if (tag == "TripletFeel")
            {
                const auto text = textOf (child);
                // 'Triplet16th' gives 2, 'NoTripletFeel' leaves the default, and any other text
                // gives 1.
                if (text == "Triplet16th")
                    header.tripletFeel = 2;
                else if (text != "NoTripletFeel")
                    header.tripletFeel = 1;
            }
        }
        doc.song.measureHeaders.push_back (std::move (header));
    }
}

// Hands bars out to the tracks in turn. With a grand-staff track A and a track B, the bars go to
// A, A, B, A, A, B and so on.
void VKGPXReader::readBars (Document& doc, const juce::XmlElement& part)
{
    auto& tracks = doc.song.tracks;
    // With no tracks there is nowhere to put the bars, so all of them are passed over.
    if (tracks.empty())
        return;

    size_t current = 0;
    bool secondBarDue = false;
    for (auto* bar : part.getChildIterator())
    {
        if (bar->isTextElement())
            continue;
        // Every bar is a measure of its track, so that the track's measures stay in step with
        // the master bars: a bar without a first voice (-1) is a bar of rest.
        int32_t voice = -1;
        if (const auto* voices = childNamed (*bar, "Voices"))
        {
            const auto numbers = numberList (textOf (voices));
            // Only the first number counts. An empty list reads as voice 0, and a negative number
            // as no voice.
            voice = numbers.empty() ? 0 : numbers.front();
        }
        doc.budget.spend();
        tracks[current].measures.emplace_back();
        tracks[current].measures.back().voiceId = voice >= 0 ? voice : -1;

        if (tracks[current].grandStaff && ! secondBarDue)
        {
            secondBarDue = true;
        }
        else
        {
            secondBarDue = false;
            current = (current + 1) % tracks.size();
        }
    }
}

// Each voice keeps its beat numbers for link; until then, the measure built here holds only its
// id.
void VKGPXReader::readVoices (Document& doc, const juce::XmlElement& part)
{
    for (auto* element : part.getChildIterator())
    {
        if (element->isTextElement())
            continue;
        VKTabMeasure voice;
        voice.voiceId = attributeInt (*element, "id");
        std::vector<int32_t> beats;
        if (const auto* list = childNamed (*element, "Beats"))
            beats = numberList (textOf (list));
        doc.budget.spend();
        const int32_t id = voice.voiceId;
        doc.voices.add (id, std::move (voice), std::move (beats));
    }
}

void VKGPXReader::readBeats (Document& doc, const juce::XmlElement& part)
{
    doc.beats.reserve (part);
    for (auto* element : part.getChildIterator())
    {
        if (element->isTextElement())
            continue;
        doc.budget.spend();
        const int32_t id = attributeInt (*element, "id");
        // beat and notes refer into the records, and are used only until the next emplace.
        auto& beat = doc.beats.emplace (id);
        auto& notes = doc.beats.named.back();
        beat.id = id;
        // Dynamic starts at 0, and link copies it into each note's velocity, so the notes of a
        // beat without a Dynamic get velocity 0.
        beat.dynamic = 0;
        beat.voices[0].filled = true;     // the document's beats fill voice 0 only
        auto& effect = beat.effect;

        for (auto* child : element->getChildIterator())
        {
            const auto& tag = child->getTagName();
            const auto text = textOf (child);
            if (tag == "Rhythm")
            {
                if (const auto* rhythm = doc.rhythms.find (attributeInt (*child, "ref")))
                    beat.voices[0].duration = *rhythm;
            }
            else if (tag == "Notes")
            {
                const auto ids = numberList (text);
                // Several Notes elements add up, in order.
                notes.insert (notes.end(), ids.begin(), ids.end());
            }
            else if (tag == "Dynamic")      beat.dynamic = dynamicOf (text);
            else if (tag == "GraceNotes")
            {
                beat.graceNotes = true;
                if (text == "OnBeat")
                    doc.onBeatGraces.insert (id);
            }
            else if (tag == "FreeText")     beat.text = "t" + text;
            else if (tag == "Fadding")      effect.fadeIn = effect.fadeIn || text == "FadeIn";
            else if (tag == "Tremolo")
            {
                beat.hasTremoloPicking = true;
                // '1/2' gives 8, '1/4' gives 16, and any other text gives 32.
                beat.tremoloPickingDuration.value = text == "1/2" ? 8 : text == "1/4" ? 16 : 32;
            }
            else if (tag == "Arpeggio")     effect.strokeDirection = text == "Up" ? 1 : 2;
            else if (tag == "Properties")
            {
                BendShape whammy;
                bool hasWhammy = false;
                for (auto* property : child->getChildIterator())
                {
                    if (property->isTextElement())
                        continue;
                    const auto name = property->getStringAttribute ("name");
                    if (name == "Brush")
                    {
                        if (const auto* direction = childNamed (*property, "Direction"))
                            effect.strokeDirection = textOf (direction) == "Up" ? 1 : 2;
                    }
                    else if (name == "Slapped")          effect.slapping = true;
                    else if (name == "Popped")           effect.popping = true;
                    else if (name == "VibratoWTremBar")  effect.vibrato = true;
                    else if (name == "WhammyBar")
                    {
                        effect.tremoloBar = true;
                        hasWhammy = true;
                    }
                    else
                    {
                        // Names other than those above go to the whammy shape, which takes only
                        // its seven point names. Points may come before or after WhammyBar itself,
                        // because they are applied after the loop.
                        whammy.take (name, "WhammyBar", *property);
                    }
                }
                // Without the WhammyBar property, the collected points are dropped.
                if (hasWhammy)
                {
                    const auto kept = whammy.keptHundredths();
                    VKTabAppendQuarterTones (kept, effect.tremoloBarPoints);
                    effect.tremoloBarType = VKTabWhammyTypeOf (kept);
                    effect.tremoloBarValue = whammy.furthestHundredths();
                }
            }
        }

        if (effect.strokeDirection != 0)
        {
            const auto* x = childNamed (*element, "XProperties");
            const auto* property = x != nullptr ? childNamed (*x, "XProperty") : nullptr;
            if (const auto* value = property != nullptr ? childNamed (*property, "Int") : nullptr)
            {
                const int32_t d = gpxLeadingInt (textOf (value));
                // Only the first XProperty's Int is read: 60 gives 32 and 240 gives 8. Anything
                // under 31, 0 included, gives 64, so the division never sees 0.
                effect.strokeValue = d < 31 ? 64 : 1920 / d;
            }
        }
    }
}

void VKGPXReader::readNotes (Document& doc, const juce::XmlElement& part)
{
    doc.notes.reserve (part);
    for (auto* element : part.getChildIterator())
    {
        if (element->isTextElement())
            continue;
        doc.budget.spend();
        const int32_t id = attributeInt (*element, "id");
        auto& note = doc.notes.emplace (id);
        note.id = id;
        auto& effect = note.effect;

        for (auto* child : element->getChildIterator())
        {
            const auto& tag = child->getTagName();
            if (tag == "Properties")
            {
                BendShape bend;
                bool bended = false;
                for (auto* property : child->getChildIterator())
                {
                    if (property->isTextElement())
                        continue;
                    const auto name = property->getStringAttribute ("name");
                    const auto valueOf = [&] (const char* valueTag) { return childNamed (*property, valueTag); };

                    if (name == "String")
                    {
                        if (const auto* v = valueOf ("String"))
                            note.string = gpxLeadingInt (textOf (v));
                    }
                    else if (name == "Fret")
                    {
                        if (const auto* v = valueOf ("Fret"))
                            note.value = gpxLeadingInt (textOf (v));
                    }
                    else if (name == "Tapped")
                        note.tapped = true;
                    else if (name == "HarmonicType")
                    {
                        if (const auto* v = valueOf ("HType"))
                        {
                            effect.harmonic = true;
                            // 'Natural' gives type 0, and any other text gives 1.
                            effect.harmonicType = textOf (v) == "Natural" ? 0 : 1;
                        }
                    }
                    else if (name == "HarmonicFret")
                    {
                        if (const auto* v = valueOf ("HFret"))
                            effect.harmonicData = gpxLeadingInt (textOf (v));
                    }
                    else if (name == "PalmMuted")
                    {
                        // An Enable child turns the effect on, whatever its content.
                        if (valueOf ("Enable") != nullptr)
                            effect.palmMute = true;
                    }
                    else if (name == "Muted")
                    {
                        if (valueOf ("Enable") != nullptr)
                            effect.deadNote = true;
                    }
                    else if (name == "Bended")
                    {
                        effect.bend = true;
                        bended = true;
                    }
                    else if (name == "HopoOrigin")
                        effect.hammer = true;
                    else if (name == "Slide")
                    {
                        if (const auto* v = valueOf ("Flags"))
                        {
                            const int flags = gpxLeadingInt (textOf (v));
                            effect.slide = true;
                            // Flags set only above 0x3F leave the type as it was. Later bits win
                            // over earlier ones: 2 | 8 gives slideOutUpwards, and 1 alone gives
                            // slideLegato.
                            if ((flags & 0x3F) != 0)
                            {
                                int type = (flags & 2) != 0 ? slideShift : slideLegato;
                                if ((flags & 4) != 0)  type = slideOutDownwards;
                                if ((flags & 8) != 0)  type = slideOutUpwards;
                                if ((flags & 16) != 0) type = slideInFromBelow;
                                if ((flags & 32) != 0) type = slideInFromAbove;
                                effect.slideType = type;
                            }
                        }
                    }
                    else
                    {
                        bend.take (name, "Bend", *property);
                    }
                }
                if (bended)
                {
                    // A document stores only the points: the bend's type and amount are those they make.
                    const auto kept = bend.keptHundredths();
                    VKTabAppendQuarterTones (kept, effect.bendPoints);
                    const auto typed = VKTabBendOf (kept, {});
                    effect.bendType = typed.type;
                    effect.bendValue = typed.amount;
                }
            }
            else if (tag == "AntiAccent")
            {
                // Only the text 'normal', in any letter case, marks a ghost note.
                if (textOf (child).toLowerCase() == "normal")
                    effect.ghost = true;
            }
            else if (tag == "LetRing")
                effect.letRing = true;
            else if (tag == "Vibrato")
                effect.vibrato = true;
            else if (tag == "Trill")
            {
                effect.trill = true;
                effect.trillDuration.value = 32;
                // The trill fret is kept as the document's number; linkTrack shifts it once the
                // note's string is known.
                effect.trillFret = gpxLeadingInt (textOf (child));
            }
            else if (tag == "Accent")
            {
                const int accent = gpxLeadingInt (textOf (child));
                // Accent bits are 1 for staccato, 4 for heavy and 8 for accent; any other bit is
                // ignored, so 5 gives staccato and heavy.
                if ((accent & 1) != 0) effect.staccato = true;
                if ((accent & 4) != 0) effect.heavyAccentuated = true;
                if ((accent & 8) != 0) effect.accentuated = true;
            }
            else if (tag == "Tie")
            {
                if (attributeIsTrue (*child, "origin"))
                    note.tiedOrigin = true;
                if (attributeIsTrue (*child, "destination"))
                    note.tiedDestination = true;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Linking: the document's numbers resolved into the song

void VKGPXReader::link (Document& doc)
{
    auto& song = doc.song;

    // How often each record is named, so that the last reference can take it over.
    for (const auto& ids : doc.beats.named)
        for (const auto id : ids)
            doc.notes.countUse (id);
    for (const auto& ids : doc.voices.named)
        for (const auto id : ids)
            doc.beats.countUse (id);
    // Only measures with a voice number count, the same ones the voice pass below takes.
    for (const auto& track : song.tracks)
        for (const auto& measure : track.measures)
            if (measure.voiceId >= 0)
                doc.voices.countUse (measure.voiceId);
    // Records that nothing names are never reached by countUse; resizing gives them a count of 0.
    doc.notes.uses.resize (doc.notes.records.size(), 0);
    doc.beats.uses.resize (doc.beats.records.size(), 0);
    doc.voices.uses.resize (doc.voices.records.size(), 0);

    // What a copy costs the budget: one for each note, beat or voice copied, plus everything it
    // contains.
    const auto noteItems = [] (const VKTabNote&) { return (size_t) 1; };
    const auto beatItems = [] (const VKTabBeat& b) { return 1 + b.voices[0].notes.size(); };
    const auto voiceItems = [] (const VKTabMeasure& m)
    {
        size_t items = 1 + m.beats.size();
        for (const auto& b : m.beats)
            items += b.voices[0].notes.size();
        return items;
    };

    // Notes into beats.
    for (size_t b = 0; b < doc.beats.records.size(); ++b)
    {
        auto& beat = doc.beats.records[b];
        auto& notes = beat.voices[0].notes;
        notes.reserve (doc.beats.named[b].size());
        for (const auto id : doc.beats.named[b])
        {
            // Looked up before take, because a placeholder is otherwise just a note carrying the
            // number.
            bool found = doc.notes.find (id) != nullptr;
            notes.push_back (doc.notes.take (id, doc.budget, [] (int32_t key) { VKTabNote n; n.id = key; return n; }, noteItems));
            if (! found)
                continue;   // a number that names no note leaves the placeholder as it is

            auto& note = notes.back();
            // Each found note takes on the beat's dynamic and tremolo picking before sumBeatEffect
            // sees it.
            note.velocity = beat.dynamic;
            if (beat.hasTremoloPicking)
            {
                note.effect.tremoloPicking = true;
                note.effect.tremoloPickingDuration = beat.tremoloPickingDuration;
            }
            if (note.tapped)
                beat.effect.tapping = true;
            VKGP3Reader::sumBeatEffect (note, &beat);
        }
        // When fourString is set, strokes are cleared on every beat.
        if (fourString)
            beat.effect.strokeDirection = 0;
    }

    // Beats into voices, grace-note beats folded into the beat after them.
    for (size_t v = 0; v < doc.voices.records.size(); ++v)
    {
        auto& beats = doc.voices.records[v].beats;
        beats.reserve (doc.voices.named[v].size());
        for (const auto id : doc.voices.named[v])
            beats.push_back (doc.beats.take (id, doc.budget, [] (int32_t key) { VKTabBeat b; b.id = key; return b; }, beatItems));

        // Compacts the voice in place: ordinary beats move down and grace beats are dropped. For
        // beats G, A, B, where G is a grace beat, the voice keeps A and B, and A's first note
        // takes G's first fret and dynamic.
        size_t kept = 0;
        for (size_t r = 0; r < beats.size(); ++r)
        {
            auto& beat = beats[r];
            if (! beat.graceNotes)
            {
                if (kept != r)
                    beats[kept] = std::move (beat);
                ++kept;
                continue;
            }
            // The fold needs notes on both sides. A grace beat that ends the voice, that has no
            // notes, or whose next beat has none, is dropped with nothing carried over. beats[r +
            // 1] has not been moved yet, since kept never passes r.
            if (r + 1 < beats.size() && ! beat.voices[0].notes.empty() && ! beats[r + 1].voices[0].notes.empty())
            {
                auto& target = beats[r + 1].voices[0].notes.front().effect;
                target.grace = true;
                target.graceFret = beat.voices[0].notes.front().value;
                target.graceVelocity = beat.dynamic;
                target.graceTransition = 1;
                target.graceOnBeat = doc.onBeatGraces.count (beat.id) != 0;
            }
        }
        beats.erase (beats.begin() + (std::ptrdiff_t) kept, beats.end());
    }

    // The measures' start ticks; the beats' follow from their lengths in the track pass.
    int64_t tick = 960;
    for (auto& header : song.measureHeaders)
    {
        if (tick > std::numeric_limits<int32_t>::max())
            throw VKTabReadFailure { "the score is longer than the longest song we can play" };
        header.start = (int32_t) tick;
        tick += header.timeSignature.getMeasureTicks();
    }

    // Voices into track measures, then the pass over every ordinary track.
    for (auto& track : song.tracks)
    {
        // A voice number with no record leaves the measure without beats, and linkTrack fills it
        // with a rest. Grand-staff tracks skip linkTrack, so their measures get no header, start
        // ticks or renumbered strings.
        for (auto& measure : track.measures)
            if (measure.voiceId >= 0 && doc.voices.find (measure.voiceId) != nullptr)
                measure = doc.voices.take (measure.voiceId, doc.budget, [] (int32_t) { return VKTabMeasure(); }, voiceItems);
        // A grand-staff track keeps the document's numbers: it is never played.
        if (! track.grandStaff)
            linkTrack (doc, track);
    }
}

// Must run after the headers have their start ticks and the track's measures have their voices.
void VKGPXReader::linkTrack (Document& doc, VKTabTrack& track)
{
    const auto& headers = doc.song.measureHeaders;
    // Measures without a master bar have no header, time signature or place in the song.
    if (track.measures.size() > headers.size())
        track.measures.erase (track.measures.begin() + (std::ptrdiff_t) headers.size(), track.measures.end());

    const int stringCount = (int) track.strings.size();
    // cursor is the layout position where the next measure begins. tieMeasure, tieBeat and
    // tieLetRing remember the last earlier beat that held a tie-origin note.
    int cursor = 8;
    int tieMeasure = 0, tieBeat = 0;
    bool tieLetRing = false;

    for (size_t k = 0; k < track.measures.size(); ++k)
    {
        auto& measure = track.measures[k];
        // Measure k takes a copy of header k, so the master bars alone decide each measure's
        // signature and start.
        measure.header = headers[k];
        // An empty or missing voice is a bar of rest: the track keeps time with the others.
        if (measure.beats.empty())
        {
            doc.budget.spend();
            measure.beats.push_back (gpxBarRest (measure.header.timeSignature));
        }

        // Beats follow one another from the header's start, each lasting its duration's ticks; a
        // start beyond 32 bits throws.
        int64_t start = measure.header.start;
        for (auto& beat : measure.beats)
        {
            if (start > std::numeric_limits<int32_t>::max())
                throw VKTabReadFailure { "a beat starts beyond the longest song we can play" };
            beat.start = (int32_t) start;
            start += beat.voices[0].duration.getTicks();
        }
        VKGP3Reader::beamMeasure (measure);

        measure.layoutX = cursor;
        const auto& header = measure.header;
        int x = cursor;
        // Starting from layoutX 8, the first measure's first beat sits at 51, or at 56 with an
        // opening repeat. Later measures add 20, plus 8 for an opening repeat and 20 when the
        // signature differs from the previous measure's.
        if (k == 0)
        {
            x += 3 + 40 + (header.repeatOpen ? 5 : 0);
        }
        else
        {
            const auto& previous = track.measures[k - 1].header.timeSignature;
            const bool changed = previous.numerator != header.timeSignature.numerator
                                 || previous.denominator.value != header.timeSignature.denominator.value;
            x += 20 + (header.repeatOpen ? 8 : 0) + (changed ? 20 : 0);
        }

        for (size_t i = 0; i < measure.beats.size(); ++i)
        {
            auto& beat = measure.beats[i];
            beat.layoutX = x;
            x += VKGP3Reader::beatWidth (beat.voices[0].duration.getTicks());
            x += (beat.hasBend ? 6 : 0) + (beat.hasGhost ? 3 : 0) + (beat.hasTrill ? 10 : 0);

            auto& notes = beat.voices[0].notes;
            // A tie continues only a note that still sounds; otherwise the tied note is played
            // as a new one. The beats before this one already count strings the model's way.
            bool tied = false;
            for (auto& note : notes)
            {
                if (! note.tiedDestination)
                    continue;
                VKGP3Reader::TieOrigin origin;
                // note.string is still the document's number here, so the same conversion as below
                // is used to find the origin.
                const int64_t string = (int64_t) stringCount - note.string;
                if (string >= 1 && string <= stringCount
                    && VKGP3Reader::findTieOrigin (track, (int) k, (int) i, beat.start, 0, (int) string, origin))
                {
                    // The origin found is marked as well, so a tie whose start the document left
                    // unmarked still holds.
                    track.measures[(size_t) origin.measure].beats[(size_t) origin.beat].voices[(size_t) origin.voice]
                        .notes[(size_t) origin.note].tiedOrigin = true;
                    tied = true;
                }
                else
                {
                    note.tiedDestination = false;
                }
            }
            // hasTie is cleared only when no note of the beat keeps its tie.
            if (! tied)
                beat.hasTie = 0;

            // Runs before this beat's notes are renumbered, so tieMeasure and tieBeat name an
            // earlier beat: the last one found with a tie origin on any string. That beat's
            // let-ring carries over to the tied notes.
            for (auto& note : notes)
                if (note.tiedDestination)
                {
                    note.tiedMeasure = tieMeasure;
                    note.tiedBeat = tieBeat;
                    if (tieLetRing)
                        note.effect.letRing = true;
                }

            size_t kept = 0;
            for (size_t n = 0; n < notes.size(); ++n)
            {
                auto& note = notes[n];
                // The document counts strings from 0 at the lowest; the model from 1 at the highest.
                // A note on a string the track does not have is dropped.
                const int64_t string = (int64_t) stringCount - note.string;
                if (string < 1 || string > stringCount)
                    continue;
                note.string = (int32_t) string;
                // Only strings 1 to 9 have a table entry, at index 9 minus the string. Under
                // fourString 12 is added to the trill fret first; then the entry is subtracted and
                // the result clamped to 32 bits.
                if (note.effect.trill && string <= 9)
                    note.effect.trillFret = (int32_t) std::clamp<int64_t> ((int64_t) note.effect.trillFret + (fourString ? 12 : 0)
                                                                               - OPEN_STRING_NOTES[9 - string],
                                                                           std::numeric_limits<int32_t>::min(),
                                                                           std::numeric_limits<int32_t>::max());
                // Recorded after the tie pass for this beat, so these origins serve only later
                // beats.
                if (note.tiedOrigin)
                {
                    tieMeasure = (int) k;
                    tieBeat = (int) i;
                    tieLetRing = note.effect.letRing;
                }
                if (kept != n)
                    notes[kept] = std::move (note);
                ++kept;
            }
            notes.erase (notes.begin() + (std::ptrdiff_t) kept, notes.end());
        }

        // A measure that closes a repeat adds 8 after its last beat.
        cursor = x + (header.repeatClose > 0 ? 8 : 0);
    }

    const bool closes = ! track.measures.empty() && track.measures.back().header.repeatClose > 0;
    // The track ends 8 past the cursor when its last measure closes a repeat, and 11 past it
    // otherwise.
    track.layoutWidth = cursor + (closes ? 8 : 11);
}
