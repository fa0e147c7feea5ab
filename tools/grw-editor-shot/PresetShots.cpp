/*
 * Renders the preset screens (browsers, save dialogs, the overwrite question and the preset bars)
 * as images and registers each as a "popup" shot. The browser shots briefly repoint a preset
 * manager at a generated library in a temporary folder and restore its root, current preset and
 * index afterwards, so the processor's own library is left as it was. Every picture is framed by
 * onColour on the same background before it is returned.
 */
#include "PresetShots.h"

#include "gui/lookandfeel/VKAlertWindow.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"
#include "gui/presets/PresetBar.h"
#include "gui/presets/PresetContent.h"
#include "gui/presets/PresetSaveDialog.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "params/KORParameterList.h"
#include "performance/VKMusicTables.h"

namespace GrwShots
{
namespace PresetShotParts
{
// Lays a picture on a solid colour with an even border, e.g. a 300×200 picture with the default
// margin of 20 gives a 340×240 image with the picture at (20, 20).
juce::Image onColour (const juce::Image& picture, juce::Colour colour, int margin = 20)
{
    juce::Image result (juce::Image::RGB, picture.getWidth() + 2 * margin, picture.getHeight() + 2 * margin, true);
    juce::Graphics g (result);
    g.fillAll (colour);
    g.drawImageAt (picture, margin, margin);
    return result;
}

// About two hundred presets in three folder levels, with names, authors, categories, types and
// ratings spread the way a grown library has them. The same every time.
void writeLibrary (const juce::File& root, const juce::String& tag, const juce::String& extension, bool global)
{
    static const char* const first[] = { "Djent", "Crushing", "Glass", "Molten", "Tight", "Wide", "Velvet", "Iron",
                                         "Frozen", "Dusty", "Night", "Razor", "Hollow", "Thunder" };
    static const char* const second[] = { "Rhythm", "Lead", "Chug", "Clean", "Crunch", "Drive", "Stack", "Wall",
                                          "Shimmer", "Bite", "Edge", "Roar" };
    static const char* const authors[] = { "Vornak Sound", "M. Hale", "studio7", "Ivo K.", "tonebench" };
    static const char* const folders[] = { "", "Factory", "Factory/Rhythm", "Factory/Rhythm/Tight", "User", "Live" };
    static const int counts[] = { 8, 60, 40, 30, 42, 20 };
    // A fixed seed and a multiply-add step make the library identical on every run; next keeps the
    // bits above the lowest eight and reduces them modulo n, giving 0 to n−1.
    uint32_t seed = 12345;
    const auto next = [&seed] (int n) {
        seed = seed * 1664525u + 1013904223u;
        return (int) ((seed >> 8) % (uint32_t) n);
    };
    // Folder 0 is the root itself; the six counts add up to 200 presets.
    for (int f = 0; f < 6; ++f)
    {
        const auto folder = juce::String (folders[f]).isEmpty() ? root : root.getChildFile (folders[f]);
        folder.createDirectory();
        for (int i = 0; i < counts[f]; ++i)
        {
            // Each call to next advances the shared seed, so every later draw depends on how many
            // came before, including the two extra draws for global presets. The trailing i + 1
            // keeps names unique within a folder, so no file replaces another.
            const juce::String name = juce::String (first[next (14)]) + " " + second[next (12)] + " " + juce::String (i + 1);
            juce::XmlElement e (tag);
            e.setAttribute ("Author", authors[next (5)]);
            e.setAttribute ("Category", CATEGORIES[next (numCategories)]);
            if (global)
            {
                e.setAttribute ("Dist", GlobalPresetSaveDialog::distStrings_[next (4)]);
                e.setAttribute ("Type", GlobalPresetSaveDialog::typeStrings_[next (5)]);
                e.setAttribute ("Lib", "Bridge");
            }
            e.setAttribute ("Rating", next (6));
            const auto file = folder.getChildFile (name + "." + extension);
            file.replaceWithText (e.toString(), false, false, "\r\n");
            // Spread the modification times over two years.
            file.setLastModificationTime (juce::Time (2025, next (12), 1 + next (27), next (24), next (60)));
        }
    }
}

// The browser of `kind` on a generated library, sorted by rating, the current preset's row
// selected. The library's manager is pointed back at its own folder afterwards.
juce::Image browser (GrwAudioProcessor& processor, PresetType kind)
{
    // The manager's root path, current preset and index are saved here and put back after the
    // snapshot.
    auto& list = processor.getParameters();
    auto& manager = *list.getPresetManager (kind);
    const auto ownFolder = manager.root.path;
    const auto ownCurrent = manager.currentPreset;
    const auto ownIndex = manager.currentIndex;

    juce::TemporaryFile folder;
    const auto root = folder.getFile().getChildFile ("Library");
    // The element tag depends on the kind: global, amp, or any other kind (written as
    // "Compressor").
    const char* tag = kind == presetGlobal ? "KRT_STATE" : kind == presetAmp ? "amp" : "Compressor";
    // The library uses the manager's first extension, so the tree and list pick up the files.
    writeLibrary (root, tag, manager.getExtensions()[0], kind == presetGlobal);
    manager.fillTreeNode (manager.root, root.getFullPathName(), false);
    manager.refreshPresetList();

    juce::Image image;
    {
        std::unique_ptr<PresetContent> content;
        if (kind == presetGlobal)
            content = std::make_unique<GlobalPresetContent> (nullptr, &list, manager);
        else
            content = std::make_unique<FXPresetContent> (nullptr, &list, kind, manager);
        content->setSize (kind == presetGlobal ? 1320 : 1000, 420);
        const auto shown = root.getChildFile ("Factory").getFullPathName();
        // Opening Factory and Factory/Rhythm shows the nested levels in the tree; each lookup is
        // skipped when its item is not found.
        auto* factory = PresetTreeComponent::findTreeItem (content->tree.getRootRow(), "Factory");
        if (factory != nullptr)
            factory->setOpen (true);
        if (auto* rhythm = PresetTreeComponent::findTreeItem (content->tree.getRootRow(), "Factory/Rhythm"))
            rhythm->setOpen (true);
        content->tree.selectFolder (shown);
        pump (30);
        // Passing false sorts the rating column in the non-forwards direction, so the highest
        // ratings come first.
        content->table->getHeader().setSortColumnId (content->getRatingColumnID(), false);
        pump (30);
        // The current preset: one of the best rated, so its row shows at the top.
        if (content->rows.size() > 2)
            manager.usePreset (content->rows[2].path, false);
        content->selectItem();
        content->table->scrollToEnsureRowIsOnscreen (0);
        pump (30);
        image = onColour (content->createComponentSnapshot (content->getLocalBounds(), true, 1.0f), backdrop);
    }

    manager.fillTreeNode (manager.root, ownFolder, false);
    manager.refreshPresetList();
    manager.currentPreset = ownCurrent;
    manager.currentIndex = ownIndex;
    // The generated library is removed only after the manager no longer points at it.
    folder.getFile().deleteRecursively();
    return image;
}

juce::Image saveDialog (GrwAudioProcessor& processor, PresetType kind)
{
    auto& list = processor.getParameters();
    // Only the global dialog is given the instrument; every other kind uses the effect dialog for
    // that preset type.
    std::unique_ptr<PresetSaveDialog> dialog;
    if (kind == presetGlobal)
        dialog = std::make_unique<GlobalPresetSaveDialog> (nullptr, &list, &processor.getInstrument());
    else
        dialog = std::make_unique<FXPresetSaveDialog> (nullptr, &list, kind);
    return onColour (dialog->createComponentSnapshot (dialog->getLocalBounds(), true, 1.0f), backdrop);
}

juce::Image overwriteQuestion()
{
    // A replace answer and "Cancel", drawn with the white look and feel and its alert component.
    std::unique_ptr<juce::AlertWindow> box (VKLookAndFeelWhite::getDefault().createAlertWindow (
        "Warning", "The file already exists. Do you want to replace it?", VKAlertWindow::replaceAnswer, "Cancel", {},
        juce::MessageBoxIconType::NoIcon, 2, &VKAlertWindowComponentWhite::getDefault()));
    return onColour (box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f), backdrop);
}

// The dark bars of the header and the amp page on a dark panel, and the white tune-file bar on
// the sample editor's paper.
juce::Image bars (GrwAudioProcessor& processor)
{
    auto& list = processor.getParameters();
    PresetComponent header (&list, presetGlobal, &processor.getInstrument());
    PresetComponent amp (&list, presetAmp, nullptr);
    SamplesComponent tune (&list, &processor.getInstrument(), nullptr);
    juce::Image image (juce::Image::RGB, 340, 150, true);
    juce::Graphics g (image);
    g.fillAll (backdrop);
    g.setColour (juce::Colour (0xfff6f6f6));
    g.fillRect (0, 96, 340, 54);
    g.drawImageAt (header.createComponentSnapshot (header.getLocalBounds(), true, 1.0f), 20, 16);
    g.drawImageAt (amp.createComponentSnapshot (amp.getLocalBounds(), true, 1.0f), 20, 54);
    g.drawImageAt (tune.createComponentSnapshot (tune.getLocalBounds(), true, 1.0f), 20, 110);
    return image;
}
} // namespace PresetShotParts

// Shots are appended in a fixed order: three browsers, six save dialogs, then the overwrite
// question and the bars.
void addPresetShots (std::vector<Shot>& list)
{
    using namespace PresetShotParts;
    list.push_back ({ "popup", "presets-global", [] (GrwAudioProcessor& p) { return browser (p, presetGlobal); } });
    list.push_back ({ "popup", "presets-comp", [] (GrwAudioProcessor& p) { return browser (p, presetComp); } });
    list.push_back ({ "popup", "presets-amp", [] (GrwAudioProcessor& p) { return browser (p, presetAmp); } });
    const std::pair<const char*, PresetType> dialogs[] = { { "save-global", presetGlobal }, { "save-comp", presetComp },
                                                           { "save-delay", presetEcho },    { "save-eq", presetEQ },
                                                           { "save-reverb", presetReverb }, { "save-amp", presetAmp } };
    for (const auto& [name, kind] : dialogs)
    {
        // The binding is copied into k because a structured binding cannot be captured by a lambda
        // before C++20.
        const auto k = kind;
        list.push_back ({ "popup", name, [k] (GrwAudioProcessor& p) { return saveDialog (p, k); } });
    }
    list.push_back ({ "popup", "overwrite", [] (GrwAudioProcessor&) { return overwriteQuestion(); } });
    list.push_back ({ "popup", "preset-bars", [] (GrwAudioProcessor& p) { return bars (p); } });
}
} // namespace GrwShots
