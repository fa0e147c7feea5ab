/*
 * Tests the state documents: XML texts that hold a common-cathode stage's waves for a set of
 * sample rates, each with a number. `chooseDocument` maps a rate to a number, and `makeDocument`
 * must regenerate the embedded text byte for byte in a fixed layout and element tree. A stage
 * built with its document numbers starts at its operating point, one built with all -1 does not.
 * `apply` loads a text into a stage, and the loading rules are checked case by case against a
 * stage built without documents.
 */
#include "amp/wdf/AmpStateKinds.h"
#include "amp/wdf/CommonCathodeStage.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
// Writes only the tag names, with children in brackets. An element `a` with children `b` and `c`,
// where `c` holds `d`, gives "a(b,c(d))".
juce::String tagTree (const juce::XmlElement& e)
{
    juce::StringArray children;
    for (auto* c = e.getFirstChildElement(); c != nullptr; c = c->getNextElement())
        children.add (tagTree (*c));
    return e.getTagName() + (children.isEmpty() ? juce::String() : "(" + children.joinIntoString (",") + ")");
}

// A linear search; an unknown name throws, which gtest reports as a failed test.
const AmpStates::Kind& kindNamed (const juce::String& name)
{
    for (const auto& k : AmpStates::kinds())
        if (k.stageName == name)
            return k;
    throw std::runtime_error ("no stage kind " + name.toStdString());
}

CommonCathodeStage::Circuit withoutDocuments()
{
    auto c = CommonCathodeStage::channel3V2a();
    // All four document numbers are set to -1, so the stage has no document to start from.
    c.documents = { -1, -1, -1, -1 };
    return c;
}
} // namespace

TEST (AmpStateDocuments, ChoiceByTruncatedRate)
{
    // The cases show the order: 44100, 48000 and 88200 Hz pick the first three numbers, and every
    // other rate, 96000 Hz among them, picks the last.
    const AmpStates::DocumentNumbers numbers { 27, 25, 23, 21 };
    // The rate is truncated before the match. 44100.7 becomes 44100 and picks 27, while 44099.9
    // becomes 44099, which matches nothing and falls to 21.
    const struct { double rate; int document; } cases[] = {
        { 44100.0, 27 }, { 44100.7, 27 }, { 44099.9, 21 }, { 48000.0, 25 }, { 88200.0, 23 },
        { 96000.0, 21 }, { 192000.0, 21 }, { 32000.0, 21 }, { 22050.0, 21 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (AmpStates::chooseDocument (c.rate, numbers), c.document) << c.rate;
}

// The embedded documents were written by the generator during the build; making them again here
// must give the same bytes, in the documents' layout and with the kind's element tree.
TEST (AmpStateDocuments, GeneratedDocumentsAreReproducibleAndWellFormed)
{
    const auto& kind = kindNamed ("Ch3V2a");
    // An optional minus, digits, a point, then exactly 20 digits.
    const std::regex number ("-?[0-9]+\\.[0-9]{20}");
    for (double rate : AmpStates::documentRates)
    {
        const auto document = AmpStates::makeDocument (kind, rate);
        const auto embedded = AmpStates::embeddedDocument (document.number);
        ASSERT_TRUE (embedded.isNotEmpty()) << document.number;
        EXPECT_EQ (document.text, embedded) << document.number;

        // The header is followed by one blank line, and only LF endings are used.
        EXPECT_TRUE (document.text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Ch3V2a>\n"));
        EXPECT_FALSE (document.text.containsChar ('\r'));
        EXPECT_TRUE (document.text.endsWith ("</Ch3V2a>\n"));

        const auto xml = juce::parseXML (document.text);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (tagTree (*xml), "Ch3V2a(dualrectifier.v2a.ch3,subtrees(Vsrc,ParallelAtCathode(rk0,SerieAtCathode(rk1,ck)),"
                                   "ParallelAtPlate(VddAtPlate,SerieAtPlate(Rp,Cp))))");

        const auto* triode = xml->getFirstChildElement();
        juce::StringArray names;
        for (int k = 0; k < triode->getNumAttributes(); ++k)
            names.add (triode->getAttributeName (k));
        // Both the attribute order and the names are fixed.
        EXPECT_EQ (names.joinIntoString (" "), "ag ak ap bg bk bp Vg Vk Vp");
        // Vk and Vp are the operating point that the stage test below expects it to hold.
        EXPECT_NEAR (triode->getDoubleAttribute ("Vk"), 2.494284, 1e-6);
        EXPECT_NEAR (triode->getDoubleAttribute ("Vp"), 255.42869, 1e-5);
        EXPECT_EQ (triode->getDoubleAttribute ("ag"), 0.0);
        EXPECT_EQ (triode->getDoubleAttribute ("bg"), 0.0);

        // Every number has 20 digits after the point; capacitors hold a = b, resistors b = 0.
        std::function<void (const juce::XmlElement&)> visit = [&] (const juce::XmlElement& e)
        {
            // `visit` recurses through every element, so each attribute in the whole tree is
            // checked.
            for (int k = 0; k < e.getNumAttributes(); ++k)
                EXPECT_TRUE (std::regex_match (e.getAttributeValue (k).toStdString(), number))
                    << e.getTagName() << " " << e.getAttributeName (k) << "=" << e.getAttributeValue (k);
            const auto tag = e.getTagName();
            if (tag == "ck" || tag == "Cp")
            {
                // Compared as strings, so the two values must be written identically, not merely
                // be close.
                EXPECT_EQ (e.getStringAttribute ("a"), e.getStringAttribute ("b")) << tag;
            }
            if (tag == "rk0" || tag == "rk1" || tag == "Rp")
            {
                EXPECT_EQ (e.getDoubleAttribute ("b"), 0.0) << tag;
            }
            for (auto* c = e.getFirstChildElement(); c != nullptr; c = c->getNextElement())
                visit (*c);
        };
        visit (*xml);
        EXPECT_EQ (xml->getChildByName ("subtrees")->getChildByName ("ParallelAtPlate")->getChildByName ("VddAtPlate")
                       ->getDoubleAttribute ("Vs"), 394.0);
    }

    // The first sixteen documents end their lines with CR LF.
    const auto xml = juce::parseXML (AmpStates::embeddedDocument (19));
    // Formatting under number 15 and under number 16 must differ only in the line endings.
    const auto crlf = AmpStates::format (*xml, 15);
    // Once every CR LF is removed no LF may remain, so every line ends with CR LF.
    EXPECT_FALSE (crlf.replace ("\r\n", "").containsChar ('\n'));
    EXPECT_EQ (crlf.replace ("\r\n", "\n"), AmpStates::format (*xml, 16));
}

TEST (AmpStateDocuments, AStageStartsAtItsOperatingPoint)
{
    // 44100.7 is included to cover a rate that truncates onto a document rate.
    for (double rate : { 44100.0, 44100.7, 48000.0, 88200.0, 96000.0 })
    {
        CommonCathodeStage fromDocument ((float) rate, CommonCathodeStage::channel3V2a());
        CommonCathodeStage fromZero ((float) rate, withoutDocuments());
        double worst = 0.0;
        for (int n = 0; n < 2000; ++n)
            worst = std::max (worst, std::fabs (fromDocument.processSample (0.0) - 255.428693));
        EXPECT_LT (worst, 1e-5) << rate;
        fromZero.processSample (0.0);
        // A single sample shows the undocumented stage more than 1 V away from that point.
        EXPECT_GT (std::fabs (fromZero.solver->Vp - 255.428693), 1.0) << rate;
    }
}

TEST (AmpStateDocuments, LoadingRules)
{
    const auto original = AmpStates::embeddedDocument (19);
    // The triode counts as loaded when its `ascendingWaves[2]` equals this `ap`.
    const auto ap = juce::parseXML (original)->getFirstChildElement()->getDoubleAttribute ("ap");
    // The plate network's whole text, from its opening tag through its closing tag. Removing it
    // leaves `subtrees` with two children.
    const auto plateNetwork = original.fromFirstOccurrenceOf ("<ParallelAtPlate", true, false)
                                      .upToLastOccurrenceOf ("</ParallelAtPlate>", true, false);
    const auto ckA = juce::parseXML (original)->getChildByName ("subtrees")->getChildByName ("ParallelAtCathode")
                         ->getChildByName ("SerieAtCathode")->getChildByName ("ck")->getDoubleAttribute ("a");

    const struct
    {
        const char* label;
        juce::String text;
        bool loads, triodeLoaded, networksLoaded;
    } cases[] = {
        { "as made", original, true, true, true },
        { "\"subtrees\" in other letter case", original.replace ("subtrees>", "SubTrees>"), true, true, true },
        { "triode under another tag", original.replace ("dualrectifier.v2a.ch3", "SomethingElse"), true, true, true },
        { "no subtrees", original.replace ("subtrees>", "notsubtrees>"), true, true, false },
        { "subtrees with two children", original.replace (plateNetwork, ""), false, false, false },
        { "unreadable", original.substring (0, 200), false, false, false },
        { "empty", {}, false, false, false },
        { "attribute spelled \"A\"", original.replace ("<ck a=", "<ck A="), true, true, false },
    };

    // A fresh undocumented stage per case, so any matching value can only have come from `apply`.
    // The cases expect the following: `subtrees` is matched regardless of case, and the triode's
    // tag is not checked. Without `subtrees` the triode still loads. Two children reject the whole
    // text. A misspelt attribute leaves the networks unloaded while `apply` still reports success.
    for (const auto& c : cases)
    {
        CommonCathodeStage stage (44100.0f, withoutDocuments());
        EXPECT_EQ (AmpStates::apply (c.text, stage), c.loads) << c.label;
        EXPECT_EQ (stage.triode->ascendingWaves[2] == ap, c.triodeLoaded) << c.label;
        EXPECT_EQ (stage.ck->a == ckA, c.networksLoaded) << c.label;
    }
}
