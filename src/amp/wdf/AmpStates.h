#pragma once

#include "amp/wdf/Triode.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <memory>

// Start-up state documents of the triode stages. A stage built from scratch has every wave at zero
// and its capacitors uncharged; loading the document for its rate at the end of its constructor
// puts it at its operating point instead. The documents are embedded as BinaryDataAmpStates
// "temp_binary_data_<number>", written at build time by tools/gen-amp-states.
//
// Document: XML declaration, empty line, root element named after the stage; its first child is
// the triode ("ag" "ak" "ap" "bg" "bk" "bp" "Vg" "Vk" "Vp"), then "subtrees" holds the grid
// source, the cathode network and the plate network as element trees ("a", "b", and "Vs" on
// sources; adaptors with their left and right child).
namespace AmpStates
{
constexpr int numDocuments = 28;

// A stage kind's documents for 44100, 48000 and 88200 Hz and for every other rate (which holds
// the state at 96000 Hz).
struct DocumentNumbers
{
    int at44100, at48000, at88200, other;
};

// The rates the documents are made for, in the order of DocumentNumbers.
constexpr double documentRates[4] = { 44100.0, 48000.0, 88200.0, 96000.0 };

// By the rate truncated to an integer.
inline int chooseDocument (double sampleRate, const DocumentNumbers& numbers) noexcept
{
    switch ((int) sampleRate)
    {
        case 44100: return numbers.at44100;
        case 48000: return numbers.at48000;
        case 88200: return numbers.at88200;
        default:    return numbers.other;
    }
}

// The embedded document with this number, or an empty string when the build has none. Defined
// next to the embedded resources; the document generator, which runs before they exist, has none.
juce::String embeddedDocument (int number);

// Loads a parsed document into a stage's tree (anything with the root, grid, cathode and plate
// pointers of a WDFTreeThree). The triode takes the root's first child element whatever its tag;
// the first child named "subtrees" in any letter case feeds grid, cathode and plate by position.
// A document without "subtrees" loads only the triode; one whose "subtrees" holds fewer than
// three elements loads nothing. Returns whether anything was loaded.
template <typename Tree>
bool apply (const juce::XmlElement& document, Tree& tree)
{
    const juce::XmlElement* subtrees = nullptr;
    for (auto* child = document.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (child->getTagName().equalsIgnoreCase ("subtrees"))
        {
            subtrees = child;
            break;
        }
    }
    if (subtrees != nullptr && subtrees->getNumChildElements() < 3)
        return false;

    auto* triodeElement = document.getFirstChildElement();
    if (triodeElement == nullptr)
        return false;
    tree.root->set_xml_status (triodeElement);

    if (subtrees != nullptr)
    {
        auto* gridElement = subtrees->getFirstChildElement();
        auto* cathodeElement = gridElement->getNextElement();
        tree.grid->set_xml_status (gridElement);
        tree.cathode->set_xml_status (cathodeElement);
        tree.plate->set_xml_status (cathodeElement->getNextElement());
    }
    return true;
}

template <typename Tree>
bool apply (const juce::String& documentText, Tree& tree)
{
    if (documentText.isEmpty())
        return false;
    const auto document = juce::parseXML (documentText);
    return document != nullptr && apply (*document, tree);
}

// What a stage's constructor does last: the embedded document for its rate.
template <typename Tree>
bool load (Tree& tree, double sampleRate, const DocumentNumbers& numbers)
{
    return apply (embeddedDocument (chooseDocument (sampleRate, numbers)), tree);
}

//==============================================================================
// Writing documents (the generator).

// Every wave of the tree back to zero, the triode's starting current too; sources keep their
// voltages.
template <typename Tree>
void clearWaves (Tree& tree)
{
    tree.root->clear_waves();
    tree.grid->clear_waves();
    tree.cathode->clear_waves();
    tree.plate->clear_waves();
}

template <typename Tree>
std::unique_ptr<juce::XmlElement> describe (const Tree& tree, const juce::String& stageName)
{
    auto document = std::make_unique<juce::XmlElement> (stageName);
    tree.root->add_xml_status (*document);
    auto* subtrees = document->createNewChildElement ("subtrees");
    tree.grid->add_xml_status (*subtrees);
    tree.cathode->add_xml_status (*subtrees);
    tree.plate->add_xml_status (*subtrees);
    return document;
}

// The state a stage settles to from zero waves with zero input: step (tree) runs one sample (the
// tree's cycle for most stages) for `seconds` at the stage's rate.
template <typename Tree, typename Step>
std::unique_ptr<juce::XmlElement> settle (Tree& tree, double sampleRate, double seconds,
                                          const juce::String& stageName, Step&& step)
{
    clearWaves (tree);
    const auto samples = (juce::int64) std::llround (seconds * sampleRate);
    for (juce::int64 n = 0; n < samples; ++n)
    {
        tree.grid->Vs = 0.0;
        step (tree);
    }
    return describe (tree, stageName);
}

template <typename Tree>
std::unique_ptr<juce::XmlElement> settle (Tree& tree, double sampleRate, double seconds, const juce::String& stageName)
{
    return settle (tree, sampleRate, seconds, stageName, [] (Tree& t) { t.cycle(); });
}

// The document's text in the shipped layout: two-space indents, long attribute lists wrapped
// under the first attribute, CR LF line ends in documents 0-15 and LF in the others.
juce::String format (const juce::XmlElement& document, int number);
} // namespace AmpStates
