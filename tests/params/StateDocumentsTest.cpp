/*
 * Tests that state, amp, effect and riff documents written by KORParameterList and the headless
 * processor read back to the same values. They also check that damaged or odd documents are read
 * leniently without taking bad values. Tests move settings off their defaults through
 * setParameterFromGUI or setParameter, save to XML, then load into a fresh processor or list and
 * compare text, parameter values or riff fields. ScratchFolder gives each test a temporary folder,
 * fileText and parse turn elements into text and back, and fillRiff fills a riff with notes and
 * metadata.
 */
#include "ParamTestSupport.h"

#include "plugin/Headless.h"
#include "base/LocalAppInfo.h"
#include "base/XmlFiles.h"
#include "params/KORParameterList.h"
#include "performance/KORLocalCtrlModule.h"
#include "performance/VKRiffer.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// A folder of the test's own, removed with everything in it when the test ends.
struct ScratchFolder
{
    // Created on construction and removed with its contents on destruction, which still runs when
    // an ASSERT returns from the test early.
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
    // getNonexistentChildFile picks an unused name, so runs never share a folder.
    juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("grw-documents", "") };
};

// Serialises with the default text format; the round-trip test expects output that begins with an
// XML declaration and uses CRLF line ends.
juce::String fileText (const juce::XmlElement& e) { return e.toString (juce::XmlElement::TextFormat()); }

// Returns an owning pointer; the tests pass .get() to the loaders and keep ownership.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text) { return GrwXml::parseComplete (text); }

// A riff with string notes (one bent), an FX note and metadata off every default.
void fillRiff (VKRiff& riff)
{
    riff.author = "Tester";
    riff.category = 2;
    riff.measures = 2;
    riff.timeSignature = 3;
    riff.quantize = 2;
    riff.tempo = 97;
    riff.key = 4;
    riff.type = 1;
    riff.chord = "Em";
    riff.rating = 3;
    // Every row is cleared, so only the three notes added below remain.
    for (auto& list : riff.rows)
        list.clear();

    VKRiffNote a;
    a.velocity = 100;
    a.offVelocity = 20;
    a.begin = 0;
    a.end = 1;
    a.articulation = 2;
    a.fret = 7;
    a.legato = VKRiffNote::slideOut;
    a.expressionPosition = 30;
    a.bendType = 1;
    // Bend points are position and value pairs; the riff round-trip test reads back the middle one
    // as 0.35 and 4.
    a.bendPoints = { { 0.0, 0 }, { 0.35, 4 }, { 1.0, 4 } };
    a.vibrato = 40;
    a.duration = 80;
    riff.rows[0].push_back (a);

    VKRiffNote b;
    b.velocity = 90;
    b.begin = 4;
    b.end = 5;
    b.fret = 3;
    riff.rows[8].push_back (b);

    VKRiffNote fx;
    fx.kind = VKRiffNote::fxNote;
    fx.velocity = 70;
    fx.begin = 2;
    fx.end = 2;
    fx.articulation = 5;
    // The FX note begins and ends on step 2.
    riff.rows[VKRiff::fxRow].push_back (fx);
}
} // namespace

//==============================================================================
TEST (StateDocument, SaveLoadSaveGivesTheSameDocumentInEverySubsystem)
{
    // Saves from processor a, loads that text into b and saves again; identical text shows that
    // every saved field is read back. The host chunk of b is then loaded into c and must come out
    // byte for byte the same.
    const ScratchFolder scratch;
    auto a = GrwHeadless::createProcessor (48000.0, 256);
    auto& list = a->getParameters();
    const auto folder = scratch.folder;
    // Both riff paths point into the scratch folder, which is removed when the test ends.
    list.riffFilePath = folder.getFullPathName();
    list.currentRiff.folder = folder.getFullPathName();
    list.currentRiff.name = "Saved Riff";
    fillRiff (list.currentRiff);

    // Values off the defaults in the instrument, riff, effects, amp and mixer families.
    const std::pair<int, float> settings[] = { { 5, 2.25f }, { 20, 33.0f }, { 48, -30.0f }, { 82, 4.5f }, { 115, 7.0f },
                                               { 186, -6.0f }, { 189, 4.0f }, { 240, 1.0f }, { 266, 3.0f }, { 282, 0.0f },
                                               { 317, 442.0f }, { 319, 60.0f }, { 332, 1.0f }, { 368, 12.5f } };
    for (const auto& [index, value] : settings)
        a->setParameterFromGUI (index, value, nullptr);
    a->getControlModule().setArticulation (153);
    a->getInstrument().velocityLayers.set (1, 70);
    list.midiControllerMap[6] = 12;

    const auto first = fileText (*list.saveState());
    EXPECT_TRUE (first.startsWith ("<?xml"));
    EXPECT_TRUE (first.contains ("\r\n"));

    auto b = GrwHeadless::createProcessor (48000.0, 256);
    // The text is parsed again rather than passing the element across, so the loader sees only
    // what was written.
    b->getParameters().loadState (parse (first).get());
    const auto second = fileText (*b->getParameters().saveState());
    EXPECT_EQ (second, first);

    auto& restored = b->getParameters();
    for (const auto& [index, value] : settings)
        EXPECT_FLOAT_EQ (restored.getParameter (index), value) << index;
    EXPECT_EQ ((int) restored.articulationCode, 153);
    EXPECT_EQ (b->getInstrument().velocityLayers[1], 70);
    EXPECT_EQ (restored.midiControllerMap[6], 12);
    EXPECT_EQ (restored.currentRiff.name, "Saved Riff");
    EXPECT_EQ (restored.currentRiff.tempo, 97);
    EXPECT_EQ (restored.currentRiff.rows[0].size(), 1u);
    EXPECT_EQ (restored.currentRiff.rows[0][0].bendPoints.size(), 3u);
    // The loading flag must be cleared once the load ends.
    EXPECT_FALSE (restored.isLoadingState);

    // The host chunk carries the same document: the chunk bytes repeat too.
    juce::MemoryBlock chunkA, chunkB;
    b->getStateInformation (chunkA);
    auto c = GrwHeadless::createProcessor (48000.0, 256);
    // The chunk from b carries the document c must restore.
    c->setStateInformation (chunkA.getData(), (int) chunkA.getSize());
    c->getStateInformation (chunkB);
    EXPECT_EQ (chunkA, chunkB);
}

TEST (StateDocument, HandPositionComesBackAsSavedWhateverCapoItReplaces)
{
    // Saved position, capo and capo logic; the capo and capo logic of the state replaced.
    struct Case { int position, capo, logic, capoBefore, logicBefore; };
    // Each case is saved position, saved capo, saved logic, then the capo and logic of the list
    // being replaced. The target starts at position 5 so a load that ignored the position would
    // fail every case.
    for (const auto c : { Case { 7, 0, 0, 10, 0 }, Case { 8, 3, 0, 0, 0 }, Case { 8, 3, 0, 3, 1 }, Case { 12, 10, 0, 0, 1 },
                          Case { 18, 2, 1, 12, 0 }, Case { 0, 0, 0, 14, 1 } })
    {
        KORParameterList source (nullptr, nullptr, nullptr);
        source.setParameter (306, (float) c.logic);
        source.setParameter (15, (float) c.capo);
        source.handPosition = c.position;
        auto state = source.saveState();

        KORParameterList target (nullptr, nullptr, nullptr);
        target.setParameter (306, (float) c.logicBefore);
        target.setParameter (15, (float) c.capoBefore);
        target.handPosition = 5;
        target.loadState (state.get());
        EXPECT_EQ ((int) target.handPosition, c.position) << "capo " << c.capoBefore << " before, " << c.capo << " saved";
    }

    // A document's own position is still kept inside its capo and limit.
    KORParameterList list (nullptr, nullptr, nullptr);
    // A document's position is bounded by its own capo. With capo 4, position 30 becomes 14 and
    // position 1 becomes 4.
    list.loadState (parse ("<KRT_STATE><Position Value=\"30\"/><Parameter Name=\"M-Capo\" Value=\"4\"/></KRT_STATE>").get());
    EXPECT_EQ ((int) list.handPosition, 14);
    list.loadState (parse ("<KRT_STATE><Position Value=\"1\"/><Parameter Name=\"M-Capo\" Value=\"4\"/></KRT_STATE>").get());
    EXPECT_EQ ((int) list.handPosition, 4);
}

TEST (StateDocument, ReaderIsLenientAndNeverTakesBadValues)
{
    KORParameterList list (nullptr, nullptr, nullptr);
    // Index 20 and index 2 get known values first, so the document's effect on each is visible.
    list.setParameter (20, 10.0f);
    list.setParameter (2, 0.5f);
    const auto document = juce::String ("<KRT_STATE Name=\"x\" Ver=\"9.9\">")
                          + "<PARAMETER Name=\"r-swing\" Value=\"44\" Index=\"999\"/>"      // any case, index ignored
                          + "<parameter Name=\"M-Capo\" Value=\"  7 frets\"/>"                // leading number
                          + "<Parameter Name=\"FX-Delay-Grid\" Value=\"400\"/>"              // clamped to 17
                          + "<Parameter Name=\"M-Master Vol\" Value=\"nan\"/>"               // refused
                          + "<Parameter Name=\"M-Pan\" value=\"50\"/>"                        // attribute case: empty, 0
                          + "<Parameter Name=\"No Such Knob\" Value=\"1\"/>"
                          + "<Something Else=\"1\"/>"
                          + "<Articulation Value=\"sus\"/>"                                    // exact names only
                          + "<Layer ID=\"9\" Value=\"1\"/>"
                          + "<Riff-Path Value=\"/no/such/folder\"/>"
                          + "</KRT_STATE>";
    list.riffFilePath = "/kept";
    // Index 3 is set to 20 so that the expected 0 shows the M-Pan entry was applied with its
    // lower-case value attribute read as 0.
    list.setParameter (3, 20.0f);
    list.loadState (parse (document).get());
    // "r-swing" in a PARAMETER element lands on index 20; its Index attribute plays no part.
    EXPECT_EQ (list.getParameter (20), 44.0f);
    EXPECT_EQ (list.getParameter (15), 7.0f);
    // 400 on index 115 is cut to 17, and the "nan" entry leaves index 2 at 0.5.
    EXPECT_EQ (list.getParameter (115), 17.0f);
    EXPECT_EQ (list.getParameter (2), 0.5f);
    EXPECT_EQ (list.getParameter (3), 0.0f);
    // "sus" is not an exact articulation name, and the test expects code 151.
    EXPECT_EQ ((int) list.articulationCode, 151);
    // The Riff-Path element does not change riffFilePath.
    EXPECT_EQ (list.riffFilePath, "/kept");
    EXPECT_EQ (list.midiControllerMap[0], -1) << "a document without Control elements clears every assignment";
    EXPECT_FALSE (list.isLoadingState);

    // A riff name from a document never leaves the riff folder.
    auto riff = parse ("<KRT_STATE><Riff Name=\"../../evil\" Tempo=\"0\" Measures=\"0\"/></KRT_STATE>");
    list.loadState (riff.get());
    // Each '/' in a riff name becomes '_', so "../../evil" turns into ".._.._evil" and stays
    // inside the riff folder.
    EXPECT_EQ (list.currentRiff.name, ".._.._evil");
    // Tempo 0 and measures 0 make the riff unplayable.
    EXPECT_FALSE (list.currentRiff.isPlayable());
}

TEST (StateDocument, DamagedFilesAndChunksLeaveTheStateAlone)
{
    const ScratchFolder scratch;
    auto processor = GrwHeadless::createProcessor (48000.0, 256);
    auto& list = processor->getParameters();
    processor->setParameterFromGUI (20, 30.0f, nullptr);
    const auto good = fileText (*list.saveState());
    const auto file = scratch.folder.getChildFile ("state.grwstate");

    // Three damaged texts: the first half of a good document, an unclosed tag and an empty string.
    for (const auto& text : { good.substring (0, good.length() / 2), juce::String ("<KRT_STATE"), juce::String() })
    {
        ASSERT_TRUE (file.replaceWithText (text));
        EXPECT_FALSE (processor->loadStateFromFile (file.getFullPathName()));
        juce::MemoryBlock chunk;
        // The chunk is a four-byte "VC2!" tag, a four-byte length in the host's byte order, then
        // the UTF-8 text.
        chunk.append ("VC2!", 4);
        const auto length = (juce::uint32) text.getNumBytesAsUTF8();
        chunk.append (&length, 4);
        chunk.append (text.toRawUTF8(), length);
        processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
        // A five-byte chunk ends inside the length field and must also be rejected.
        processor->setStateInformation (chunk.getData(), 5);
        EXPECT_EQ (list.getParameter (20), 30.0f);
    }
    // After every damaged input, the saved state is still the good document.
    EXPECT_EQ (fileText (*list.saveState()), good);
}

//==============================================================================
TEST (ParameterTexts, NamesForTheAmpTablesNumbersOtherwise)
{
    KORParameterList list (nullptr, nullptr, nullptr);
    struct Case { int index; float value; const char* text; };
    // Amp table indices print names, others print numbers in shortest form such as "0.6" or
    // "1e-07". On index 282 both 1 and 7 print "DI", and an infinite value on 189 prints "57
    // Tweed".
    const Case cases[] = {
        { 189, 4.0f, "Metal Treble" }, { 189, 9.0f, "Mesa Double" }, { 341, 0.0f, "delux" }, { 347, 3.0f, "bossHm2" },
        { 344, 0.0f, "0" },            { 349, 2.0f, "2" },            { 266, 9.0f, "4x12-Ri" }, { 264, -3.0f, "Dyn57" },
        { 282, 1.0f, "DI" },           { 282, 7.0f, "DI" },           { 0, 0.6f, "0.6" },       { 2, 7.5f, "7.5" },
        { 317, 440.0f, "440" },        { 3, -100.0f, "-100" },       { 6, 1.0e-7f, "1e-07" },  { 189, std::numeric_limits<float>::infinity(), "57 Tweed" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (list.convertParameterToString (c.index, c.value), c.text) << c.index << " " << c.value;

    struct Back { int index; const char* text; float value; };
    // Reading back, names on 189 match without regard to case, but a partial name or a bare number
    // gives 0. On 282 "DI" and "1" give 1, while "di" and "5" give 0. Plain parameters parse "1e3"
    // as 1000 and " 2.5" as 2.5; text that is not a number gives 0.
    const Back back[] = {
        { 189, "metal treble", 4.0f }, { 189, "Metal", 0.0f },  { 189, "3", 0.0f },     { 266, "4x12-60A", 3.0f },
        { 282, "DI", 1.0f },            { 282, "di", 0.0f },     { 282, "1", 1.0f },     { 282, "5", 0.0f },
        { 20, "1e3", 1000.0f },         { 20, "abc", 0.0f },     { 20, " 2.5", 2.5f },   { 20, "", 0.0f },
    };
    for (const auto& b : back)
    {
        juce::XmlElement e ("Parameter");
        // An empty case leaves out the Value attribute entirely, which must read as 0.
        if (juce::String (b.text).isNotEmpty())
            e.setAttribute ("Value", b.text);
        EXPECT_EQ (list.convertStringToParameter (e, b.index), b.value) << b.index << " '" << b.text << "'";
    }
}

TEST (AmpPreset, WritesTheAmpPageAndLoadsByName)
{
    const ScratchFolder scratch;
    auto processor = GrwHeadless::createProcessor (48000.0, 256);
    auto& list = processor->getParameters();
    processor->setParameterFromGUI (189, 3.0f, nullptr);
    processor->setParameterFromGUI (276, 1.5f, nullptr);
    // The test expects 130 parameter elements, Category "Rock" for the argument 20, and elements
    // ordered so the first has index 188 and the one at position 93 has index 331.
    auto preset = list.createAmpPresetXml ("Me", 20);
    EXPECT_EQ (preset->getNumChildElements(), 130);
    EXPECT_EQ (preset->getStringAttribute ("Category"), "Rock");
    EXPECT_EQ (preset->getChildElement (0)->getIntAttribute ("Index"), 188);
    EXPECT_EQ (preset->getChildElement (93)->getIntAttribute ("Index"), 331);

    const auto file = scratch.folder.getChildFile ("test.gamp");
    ASSERT_TRUE (file.replaceWithText (fileText (*preset)));
    // Both values are moved away before loading, so the load must restore them.
    processor->setParameterFromGUI (189, 0.0f, nullptr);
    processor->setParameterFromGUI (276, 0.5f, nullptr);
    EXPECT_TRUE (list.loadAmpPreset (file.getFullPathName()));
    EXPECT_EQ (list.getParameter (189), 3.0f);
    EXPECT_EQ (list.getParameter (276), 1.5f);
    EXPECT_FALSE (list.isLoadingState);

    // Names in any case; sound mode and bend mode are not amp settings; a solo loads without the
    // solo rule, and the channel switches once at the end.
    ASSERT_TRUE (file.replaceWithText ("<amp><parameter Name=\"amp-type-index\" Value=\"mesa double\"/>"
                                       "<Parameter Name=\"Sound Mode\" Value=\"Stereo\"/>"
                                       "<Parameter Name=\"AMP-Cabinet Mic2 Solo\" Value=\"1\"/></amp>"));
    EXPECT_TRUE (list.loadAmpPreset (file.getFullPathName()));
    // "mesa double" is accepted in lower case, and the test expects 5 on index 189.
    EXPECT_EQ (list.getParameter (189), 5.0f);
    EXPECT_EQ (list.getParameter (282), 1.0f);
    EXPECT_EQ (list.getParameter (332), 1.0f);
    EXPECT_EQ (list.getParameter (336), 0.0f) << "mic 1 stays unmuted";
    // Mic 1 stays switched on after the mic 2 solo is loaded.
    EXPECT_TRUE (processor->getAmpModule().getMic (1)->isOn());

    // A folder, an empty path and a missing file each fail.
    for (const auto& bad : { file.getParentDirectory().getFullPathName(), juce::String(), file.getSiblingFile ("missing.gamp").getFullPathName() })
        EXPECT_FALSE (list.loadAmpPreset (bad)) << bad;
    // An unclosed element makes the file unreadable.
    ASSERT_TRUE (file.replaceWithText ("<amp><Parameter Name=\"AMP-Type-Index\""));
    EXPECT_FALSE (list.loadAmpPreset (file.getFullPathName()));
}

TEST (EffectPreset, KindsRootsAndNames)
{
    const ScratchFolder scratch;
    auto processor = GrwHeadless::createProcessor (48000.0, 256);
    auto& list = processor->getParameters();
    const auto file = scratch.folder.getChildFile ("test.fxcompstate");

    processor->setParameterFromGUI (48, -25.5f, nullptr);
    processor->setParameterFromGUI (53, 3.0f, nullptr);
    // Kind 1 writes the block holding indices 48 and 53.
    ASSERT_TRUE (file.replaceWithText (fileText (*list.createFXPresetXml (1))));
    processor->setParameterFromGUI (48, -10.0f, nullptr);
    processor->setParameterFromGUI (53, 0.0f, nullptr);
    EXPECT_TRUE (list.loadFXPreset (file.getFullPathName(), 1));
    EXPECT_EQ (list.getParameter (48), -25.5f);
    EXPECT_EQ (list.getParameter (53), 3.0f);
    // Loading the same file as kind 3 fails.
    EXPECT_FALSE (list.loadFXPreset (file.getFullPathName(), 3)) << "a compressor file is no equaliser preset";

    // Exact short names, the unit's own block only; a missing value reads 0.
    ASSERT_TRUE (file.replaceWithText ("<compressor><Parameter Name=\"fx-comp-thres\" Value=\"-40\"/>"
                                       "<Parameter Name=\"FX-EQ-Gain1\" Value=\"9\"/>"
                                       "<Parameter Name=\"FX-Comp-MakeupGain\"/></compressor>"));
    EXPECT_TRUE (list.loadFXPreset (file.getFullPathName(), 1));
    // The lower-case name is not applied, so index 48 keeps -25.5, and the equaliser gain from
    // another block leaves index 82 at 0.
    EXPECT_EQ (list.getParameter (48), -25.5f);
    EXPECT_EQ (list.getParameter (82), 0.0f);
    EXPECT_EQ (list.getParameter (53), 0.0f);
    // An unknown kind still reports success.
    EXPECT_TRUE (list.loadFXPreset (file.getFullPathName(), 7)) << "other kinds apply nothing";

    // The whole rack, with the equaliser rebuilt once at the end.
    processor->setParameterFromGUI (82, 6.0f, nullptr);
    processor->setParameterFromGUI (186, -3.0f, nullptr);
    // Kind 5 writes the whole rack, taking in both 82 and 186.
    ASSERT_TRUE (file.replaceWithText (fileText (*list.createFXPresetXml (5))));
    processor->setParameterFromGUI (82, 0.0f, nullptr);
    processor->setParameterFromGUI (186, 0.0f, nullptr);
    EXPECT_TRUE (list.loadFXPreset (file.getFullPathName(), 5));
    EXPECT_EQ (list.getParameter (82), 6.0f);
    EXPECT_EQ (list.getParameter (186), -3.0f);
    // After the rack loads, the equaliser is initialised and the reverb prepared.
    EXPECT_TRUE (processor->getFxModule().eq.initialized);
    EXPECT_TRUE (processor->getFxModule().reverb.prepared);

    // An unclosed document fails as a rack preset.
    ASSERT_TRUE (file.replaceWithText ("<FX><EQ>"));
    EXPECT_FALSE (list.loadFXPreset (file.getFullPathName(), 5));
}

//==============================================================================
TEST (RiffDocument, WriteAndReadBack)
{
    const ScratchFolder scratch;
    KORParameterList list (nullptr, nullptr, nullptr);
    fillRiff (list.currentRiff);
    VKRiffNote chord;
    chord.kind = VKRiffNote::chordNote;
    chord.begin = 0;
    chord.end = 3;
    // A chord note is added so the writer has one to write.
    list.currentRiff.rows[VKRiff::chordList].push_back (chord);
    list.currentRiff.folder = scratch.folder.getFullPathName();
    // The '/' in the name becomes '_', giving a_b.griff in the riff folder.
    list.currentRiff.name = "a/b";
    ASSERT_TRUE (list.saveRiff (list.currentRiff));
    const auto file = scratch.folder.getChildFile ("a_b.griff");
    ASSERT_TRUE (file.existsAsFile());

    auto element = GrwXml::parseComplete (file);
    ASSERT_NE (element, nullptr);
    // The first string written carries ID 9, the ID whose notes the reader below places in row 0.
    EXPECT_EQ (element->getFirstChildElement()->getIntAttribute ("ID"), 9);
    KORParameterList other (nullptr, nullptr, nullptr);
    other.loadRiffFromXml (*element);
    const auto& r = other.currentRiff;
    EXPECT_EQ (r.author, "Tester");
    EXPECT_EQ (r.category, 2);
    EXPECT_EQ (r.timeSignature, 3);
    EXPECT_EQ (r.tempo, 97);
    EXPECT_EQ (r.key, 4);
    EXPECT_EQ (r.type, 1);
    EXPECT_EQ (r.chord, "Em");
    ASSERT_EQ (r.rows[0].size(), 1u);
    const auto& a = r.rows[0][0];
    EXPECT_EQ (a.begin, 0);
    EXPECT_EQ (a.end, 1);
    EXPECT_EQ (a.fret, 7);
    EXPECT_EQ (a.legato, VKRiffNote::slideOut);
    EXPECT_EQ (a.expressionPosition, 30);
    ASSERT_EQ (a.bendPoints.size(), 3u);
    EXPECT_EQ (a.bendPoints[1].position, 0.35);
    EXPECT_EQ (a.bendPoints[1].value, 4);
    ASSERT_EQ (r.rows[VKRiff::fxRow].size(), 1u);
    EXPECT_EQ (r.rows[VKRiff::fxRow][0].articulation, 5);
    EXPECT_TRUE (r.rows[VKRiff::chordList].empty()) << "chord notes are written, not read";
}

TEST (RiffDocument, ReaderRulesAndDefaults)
{
    // The document has no riff attributes, so the reader's defaults are shown: time signature 10,
    // quantize 6, key 11, tempo 120, category 12 and measures 1. Only the first Measure is read,
    // and children of a String are read as notes whatever their element name.
    KORParameterList list (nullptr, nullptr, nullptr);
    auto riff = parse ("<Riff><Measure>"
                       "<String ID=\"9\">"
                       "<Note Begin=\"1\" Fret=\"27\" Articulation=\"SIA\" Legato=\"slide out\" ExpPos=\"150\"/>"
                       "<X Fret=\"24\" Legato=\"Legato Slide\" ExpPos=\"30\" Bend-Type=\"No Bend\"><P Position=\"0.5\" Value=\"2\"/></X>"
                       "<Note Legato=\"1/4 Slide Out\" Bend-Type=\"Bend\"><Any Position=\"0.25\" Value=\"3\"/></Note>"
                       "</String>"
                       "<String ID=\"0\"><Note/></String><String ID=\"10\"><Note/></String>"
                       "</Measure><Measure><String ID=\"1\"><Note/></String></Measure></Riff>");
    list.loadRiffFromXml (*riff);
    const auto& r = list.currentRiff;
    EXPECT_EQ (r.timeSignature, 10);
    EXPECT_EQ (r.quantize, 6);
    EXPECT_EQ (r.key, 11);
    EXPECT_EQ (r.tempo, 120);
    EXPECT_EQ (r.category, 12);
    EXPECT_EQ (r.measures, 1);
    ASSERT_EQ (r.rows[0].size(), 3u);
    EXPECT_TRUE (r.rows[8].empty()) << "a second Measure is ignored";
    const auto& first = r.rows[0][0];
    // A Begin of 1 reads as 0, and a missing End gives -1.
    EXPECT_EQ (first.begin, 0);
    EXPECT_EQ (first.end, -1);
    // The test expects fret 27 to read as 15, "SIA" as articulation 3 and expression position 150
    // as 99.
    EXPECT_EQ (first.fret, 15);
    EXPECT_EQ (first.articulation, 3);
    EXPECT_EQ (first.expressionPosition, 99);
    EXPECT_EQ (r.rows[0][1].fret, 24);
    // The X note keeps fret 24 but its expression position reads 50, and "No Bend" drops its bend
    // point.
    EXPECT_EQ (r.rows[0][1].expressionPosition, 50);
    EXPECT_TRUE (r.rows[0][1].bendPoints.empty());
    // A note without ExpPos reads 75. "Bend" keeps the point from an element of any name, and the
    // duration defaults to 100.
    EXPECT_EQ (r.rows[0][2].expressionPosition, 75);
    ASSERT_EQ (r.rows[0][2].bendPoints.size(), 1u);
    EXPECT_EQ (r.rows[0][2].duration, 100);
}
