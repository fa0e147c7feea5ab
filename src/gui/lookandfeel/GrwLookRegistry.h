#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VKFontInfo;
class VKLookAndFeel;
class VKLookAndFeelV1;
class VKLookAndFeelWhite;
class VKAlertWindowComponentWhite;

// The one owner of everything the window's look shares across plug-in instances: the embedded
// typefaces, the shared font descriptors, the three skins, the alert boxes' carrier component and
// the process's default look-and-feel that maps the usual family names onto the embedded faces.
//
// Nothing of it is built during static initialisation: the first user (on the message thread,
// with the framework running) builds the fonts and descriptors in their fixed order, the skins
// on their first use. It is deleted when the framework shuts down, so nothing of ours outlives it.
class GrwLookRegistry : private juce::DeletedAtShutdown
{
public:
    static GrwLookRegistry& get();

    // Slots of the shared descriptors, in the order they are built.
    enum DescriptorSlot
    {
        widgetFont,        // VKLookAndFeelV1::widgetFontInfo_
        tabFont,           // VKLookAndFeelV1::tabFontInfo_
        textEN,            // VKLookAndFeelWhite::textENFontInfo_
        smallTitleEN,      // VKLookAndFeelWhite::smallTitleENFontInfo_
        titleEN,           // VKLookAndFeelWhite::titleENFontInfo_
        textCN,            // VKLookAndFeelWhite::textCNFontInfo_
        smallTitleCN,      // VKLookAndFeelWhite::smallTitleCNFontInfo_
        titleCN,           // VKLookAndFeelWhite::titleCNFontInfo_
        textSliderFont,    // VKLookAndFeelWhite::textSliderFontInfo_
        numDescriptorSlots
    };

    const juce::Font& embeddedFont (int index) const;
    const VKFontInfo& descriptor (int slot) const;

    VKLookAndFeel& baseSkin();
    VKLookAndFeelV1& mainSkin();
    VKLookAndFeelWhite& whiteSkin();
    VKAlertWindowComponentWhite& alertComponent();

    // The embedded typeface that stands in for a family and style asked for by name ("Helvetica",
    // "Arial", "Verdana", the default sans, "STHeiTi", or an embedded face's own name), or null.
    juce::Typeface::Ptr findEmbeddedTypefaceFor (const juce::Font&) const;

private:
    GrwLookRegistry();
    ~GrwLookRegistry() override;
    void build();

    struct State;
    std::unique_ptr<State> state;

    static GrwLookRegistry* instance;
    JUCE_DECLARE_NON_COPYABLE (GrwLookRegistry)
};
