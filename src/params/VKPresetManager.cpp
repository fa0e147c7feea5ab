/*
 * Keeps a library of preset files for one preset type: a tree of folders under a root folder taken
 * from a stored setting or a default, a flat list of the tree's presets, and a current entry.
 * fillTreeNode scans the disk and reads each file's root-element attributes through a process-wide
 * cache keyed by path, size and modification time. refreshPresetList then flattens the tree, and
 * each method here that changes the tree calls it, so indices into presetList match the tree. File
 * events, moves and copies update the affected node and broadcast short text messages ("0", or
 * "1:", "3:", "4:", "5:" followed by a path). Loading a preset is delegated to the KOR parameter
 * list.
 */
#include "params/VKPresetManager.h"
#include "params/KORParameterList.h"

#include "base/LocalAppInfo.h"
#include "base/VKPluginExtAPI.h"
#include "base/XmlFiles.h"
#include "base/VKProperty.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

// Maps a preset type to the settings key that holds its folder; a type missing here gets no stored
// folder, so its root stays empty.
const std::map<int, std::string> VKPresetManager::presetPathMap_ = {
    { presetGlobal, "GlobalPath" }, { presetComp, "CompPath" },     { presetEcho, "EchoPath" },
    { presetEQ, "EQPath" },         { presetReverb, "ReverbPath" }, { presetTune, "TunePath" },
    { presetChord, "ChordPath" },   { presetPattern, "PatternPath" }, { presetRiff, "RiffPath" },
    { presetAmp, "AmpPath" },
};

namespace
{
juce::String productCode()
{
    // The application name names the settings section and, with "state" appended, the extension of
    // global state files.
    return juce::String (LocalAppInfo::getInstance().getAppName());
}

// The root element's attributes of the preset files this process has read, by path: every
// instance lists the same files, and each is parsed once while it keeps its size and time. A file
// the program reports as saved is read again.
struct PresetRoot
{
    // Cached attributes are reused only while both size and time still match the file.
    juce::int64 size = 0, modified = 0;
    // Only the root's tag and attributes are kept, not its children.
    std::shared_ptr<const juce::XmlElement> attributes;
};

struct PresetRoots
{
    std::mutex lock;
    std::map<juce::String, PresetRoot> byPath;

    // Function-local static, built on first use and shared by every manager in the process; the
    // mutex guards byPath.
    static PresetRoots& get()
    {
        static PresetRoots roots;
        return roots;
    }
};

std::shared_ptr<const juce::XmlElement> readRootAttributes (const juce::File& file, juce::int64 modified)
{
    auto& roots = PresetRoots::get();
    const auto path = file.getFullPathName();
    const auto size = file.getSize();
    {
        // The lock is released before parsing, so two threads may parse the same file at once; the
        // later store replaces the earlier one.
        const std::lock_guard<std::mutex> held (roots.lock);
        if (const auto found = roots.byPath.find (path);
            found != roots.byPath.end() && found->second.size == size && found->second.modified == modified)
            return found->second.attributes;
    }

    // A file that fails to parse is not cached, so it is parsed again on each scan.
    const auto root = GrwXml::parseComplete (file);
    if (root == nullptr)
        return nullptr;
    auto attributes = std::make_shared<juce::XmlElement> (root->getTagName());
    for (int k = 0; k < root->getNumAttributes(); ++k)
        attributes->setAttribute (root->getAttributeName (k), root->getAttributeValue (k));

    const std::lock_guard<std::mutex> held (roots.lock);
    // Replaces any older record for this path, e.g. one stored before the file was saved again.
    roots.byPath[path] = { size, modified, attributes };
    return attributes;
}

void forgetRootAttributes (const juce::File& file)
{
    auto& roots = PresetRoots::get();
    const std::lock_guard<std::mutex> held (roots.lock);
    // Dropping the record forces the next read to parse the file, even when a new save kept the
    // same size and time.
    roots.byPath.erase (file.getFullPathName());
}

juce::String folderOf (const juce::String& path)
{
    // Splits on '/' only; a path with no slash comes back whole, so folderOf("a") is "a".
    const int slash = path.lastIndexOfChar ('/');
    return slash < 0 ? path : path.substring (0, slash);
}

juce::String afterLastSlash (const juce::String& path)
{
    // E.g. "/x/Presets" gives "Presets"; a path with no slash comes back whole.
    const int slash = path.lastIndexOfChar ('/');
    return slash < 0 ? path : path.substring (slash + 1);
}

juce::String extensionOf (const juce::String& fileName)
{
    // The text after the last dot, e.g. "Lead.v2.griff" gives "griff"; a name with no dot gives an
    // empty string.
    const int dot = fileName.lastIndexOfChar ('.');
    return dot < 0 ? juce::String() : fileName.substring (dot + 1);
}

// Identity of a folder on disk, so a scan can tell a link back to one of its ancestors.
std::string canonicalFolder (const juce::String& path)
{
    std::error_code error;
    const auto canonical = std::filesystem::canonical (path.toStdString(), error);
    // A folder that cannot be resolved is compared by its path as given.
    return error ? path.toStdString() : canonical.string();
}

void sendMessage (juce::ActionBroadcaster& broadcaster, const juce::String& text)
{
    broadcaster.sendActionMessage (text);
}
} // namespace

VKPresetManager::VKPresetManager (VKParameterList* list, const juce::String& author, const juce::String& display,
                                  const juce::String& patterns, PresetType type)
    : parameterList (list), displayName (display), patternString (patterns), presetType (type)
{
    // A trailing ";" adds no entry; empty pieces elsewhere do.
    auto rest = patternString;
    // For "*.griff;*.mid" the extensions become {"griff", "mid"}, and a piece with no dot adds an
    // empty one. The do-while adds one entry even for an empty pattern string, so extensions[0]
    // always exists.
    do
    {
        const int semicolon = rest.indexOfChar (';');
        const auto piece = semicolon < 0 ? rest : rest.substring (0, semicolon);
        rest = semicolon < 0 ? juce::String() : rest.substring (semicolon + 1);
        extensions.add (piece.containsChar ('.') ? piece.fromFirstOccurrenceOf (".", false, false) : juce::String());
    } while (rest.isNotEmpty());

    defaultAuthor = author;
    // -1 means no preset is selected; getNextPreset then starts at entry 0.
    currentIndex = -1;

    juce::String folder;
    const auto keyIt = presetPathMap_.find ((int) presetType);
    if (keyIt != presetPathMap_.end())
    {
        const juce::String key (keyIt->second);
        const auto stored = VKProperty::readKey ("info", productCode(), key).toString();
        // An empty value or either lookup-failure marker means no folder is stored yet, so the
        // default folder is used and written back.
        if (stored.isEmpty() || stored.equalsIgnoreCase (VKProperty::fileNotFound)
            || stored.equalsIgnoreCase (VKProperty::keyNotFound))
        {
            folder = getDefaultFolder (presetType, extensions[0]);
            auto* services = parameterList != nullptr ? parameterList->pluginAPI : nullptr;
            // An instance that reports it is made only to be described does not write the setting;
            // with no plugin API the setting is written.
            if (services == nullptr || ! services->isMadeOnlyToBeDescribed())
                VKProperty::setKey ("info", productCode(), key, folder);
        }
        else
        {
            folder = stored;
        }
    }

    // Scans the whole tree under the folder, subfolders included, then flattens it; an empty or
    // relative folder leaves both the tree and the list empty.
    fillTreeNode (root, folder, false);
    refreshPresetList();

    currentPreset = {};
    currentPreset.name = "Preset";
    // E.g. root "/p" and extension "griff" give "/p/Preset.griff"; the file need not exist.
    currentPreset.path = root.path + "/" + "Preset." + extensions[0];
    currentPreset.author = defaultAuthor;
    currentPreset.category = CATEGORIES[0];
    currentPreset.type = "Lead";
    currentPreset.dist = "Clean";
}

VKPresetManager::~VKPresetManager() = default;

juce::String VKPresetManager::getDefaultFolder (PresetType type, const juce::String&)
{
    const auto& info = LocalAppInfo::getInstance();
    const juce::String maker = info.getVKPath();
    switch (type)
    {
        // presetAllFx and any type not listed return an empty folder, which fillTreeNode treats as
        // no library.
        case presetGlobal: return info.getRootPath() + "/" + "Presets";
        case presetTune: return info.getTunePath();
        case presetComp: return maker + "/FX/Compressor";
        case presetEQ: return maker + "/FX/EQ";
        case presetEcho: return maker + "/FX/Echo";
        case presetReverb: return maker + "/FX/Reverb";
        case presetRiff: return info.getRiffPath();
        case presetChord: return info.getChordPath();
        case presetPattern: return info.getPatternPath();
        case presetAmp: return maker + "/AMP/Guitar";
        case presetAllFx:
        default: return {};
    }
}

void VKPresetManager::fillTreeNode (FileTreeNode& node, const juce::String& folderPath, bool filesOnly)
{
    std::vector<std::string> ancestry;
    // Starts with an empty ancestry; the recursive overload keeps in it the canonical folders of
    // the branch being scanned.
    fillTreeNode (node, folderPath, filesOnly, ancestry);
}

void VKPresetManager::fillTreeNode (FileTreeNode& node, const juce::String& folderPath, bool filesOnly,
                                    std::vector<std::string>& ancestry)
{
    node.name = afterLastSlash (folderPath);
    node.path = folderPath;
    // Only the presets are cleared here; children are cleared on failure or before subfolders are
    // rescanned, so a files-only refresh keeps them.
    node.presets.clear();

    const juce::File folder (folderPath);
    // Empty, relative or non-folder paths leave the node with no presets and no children.
    if (folderPath.isEmpty() || ! juce::File::isAbsolutePath (folderPath) || ! folder.isDirectory())
    {
        node.children.clear();
        return;
    }

    // The framework's wildcard match is case-sensitive on Linux; preset extensions are not.
    juce::StringArray patterns;
    patterns.addTokens (patternString, ";", {});
    patterns.removeEmptyStrings();

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        const auto fileName = file.getFileName();
        // The true argument makes the match ignore case, so "Lead.GRIFF" matches "*.griff".
        if (! std::any_of (patterns.begin(), patterns.end(),
                           [&] (const juce::String& p) { return fileName.matchesWildcard (p, true); }))
            continue;

        PresetInfo info;
        info.path = file.getFullPathName();
        info.name = file.getFileNameWithoutExtension();
        updatePresetInfo (info, file);
        // Files that are missing or fail to parse never enter the tree.
        if (info.valid)
            node.presets.push_back (std::move (info));
    }
    // fileCreated searches this list with a case-insensitive lower_bound by name, which needs this
    // order to agree with it.
    std::stable_sort (node.presets.begin(), node.presets.end(), compFiles);

    // A files-only refresh, as after a move or copy into one folder, keeps the existing
    // subfolders.
    if (filesOnly)
        return;

    node.children.clear();

    // A link back to a folder being scanned would make the tree infinite; such a folder is left out.
    ancestry.push_back (canonicalFolder (folderPath));
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findDirectories))
    {
        const auto sub = entry.getFile();
        // Compared by canonical path, so a link to this folder or to any folder above it in the
        // current branch is skipped; a folder reached through two separate branches is still
        // scanned twice.
        if (std::find (ancestry.begin(), ancestry.end(), canonicalFolder (sub.getFullPathName())) != ancestry.end())
            continue;
        node.children.emplace_back();
        fillTreeNode (node.children.back(), sub.getFullPathName(), false, ancestry);
    }
    // Popped so sibling folders do not count this one as an ancestor.
    ancestry.pop_back();

    // fileCreated walks children with a case-insensitive lower_bound by name, which needs this
    // order.
    std::stable_sort (node.children.begin(), node.children.end(), compDirectories);
}

void VKPresetManager::refreshPresetList()
{
    // Rebuilt from scratch, so an index taken before a rescan may name another preset afterwards;
    // refreshContent reselects by path for this reason.
    presetList.clear();
    fillPresetList (root);
}

void VKPresetManager::fillPresetList (const FileTreeNode& node)
{
    // Depth first: a node's own presets come before those of its subfolders, each in sorted order.
    presetList.insert (presetList.end(), node.presets.begin(), node.presets.end());
    for (const auto& child : node.children)
        fillPresetList (child);
}

bool VKPresetManager::isWantedFile (const juce::File& file) const
{
    const auto extension = extensionOf (file.getFileName());
    // Compared ignoring case with the extensions parsed in the constructor; an empty extension
    // there matches file names with no dot.
    for (const auto& e : extensions)
        if (extension.equalsIgnoreCase (e))
            return true;
    return false;
}

void VKPresetManager::updatePresetInfo (PresetInfo& info, const juce::File& file)
{
    info.modificationTime = file == juce::File() ? 0 : file.getLastModificationTime().toMilliseconds();
    // Missing files and files that fail to parse return without setting valid or any attribute
    // field.
    if (file == juce::File() || ! file.existsAsFile())
        return;

    const auto rootElement = readRootAttributes (file, info.modificationTime);
    if (rootElement == nullptr)
        return;

    const auto& e = *rootElement;
    info.author = e.getStringAttribute ("Author");
    info.category = e.getStringAttribute ("Category");
    // Read as an integer; a negative rating is raised to 0 at the end.
    info.rating = (float) e.getIntAttribute ("Rating");
    info.valid = true;

    const auto extension = extensionOf (file.getFileName());
    if (extension.equalsIgnoreCase ("griff"))
    {
        info.key = e.getStringAttribute ("Key");
        info.type = e.getStringAttribute ("Type");
        // When absent, tempo defaults to 60 and measures to 1.
        info.tempo = e.getIntAttribute ("Tempo", 60);
        info.quantize = e.getStringAttribute ("Quantize");
        info.timeSignature = e.getStringAttribute ("Time-Signature");
        info.chord = e.getStringAttribute ("Chord");
        info.measures = e.getIntAttribute ("Measures", 1);
    }
    else if (extension.equalsIgnoreCase ("mchords"))
    {
        info.key = e.getStringAttribute ("Key");
    }
    else if (extension.equalsIgnoreCase ("strumseq"))
    {
        info.tempo = e.getIntAttribute ("BPM", 60);
        info.quantize = e.getStringAttribute ("Quantize");
        info.timeSignature = e.getStringAttribute ("Time-Signature");
    }
    else if (extension.equalsIgnoreCase (productCode() + "state"))
    {
        info.lib = e.getStringAttribute ("Lib");
        info.dist = e.getStringAttribute ("Dist");
        info.type = e.getStringAttribute ("Type");
    }

    if (info.rating < 0.0f)
        info.rating = 0.0f;
}

void VKPresetManager::copyToCurrent (const PresetInfo& info)
{
    currentPreset.author = info.author;
    currentPreset.name = info.name;
    currentPreset.path = info.path;
    currentPreset.category = info.category;
    // Only global presets carry dist and type over; other kinds keep "Clean" and "Lead" from the
    // constructor.
    if (presetType == presetGlobal)
    {
        currentPreset.dist = info.dist;
        currentPreset.type = info.type;
    }
}

void VKPresetManager::usePreset (int index, bool)
{
    // Selecting the current index again does nothing, not even a message.
    if (index < 0 || index == currentIndex)
        return;
    // Stored before the range check, so an index past the end becomes current without copying
    // anything or sending a message, and getCurrentPresetInfo then returns an empty info.
    currentIndex = index;
    if (index >= (int) presetList.size())
        return;
    copyToCurrent (presetList[(size_t) index]);
    // "0" is sent after each change of the current preset here.
    sendMessage (*this, "0");
}

void VKPresetManager::usePreset (const juce::String& path, bool notify)
{
    // The flat list is in tree order, which is not the order of full paths (folder "Rock" lists
    // before "Rock Ballads" although " " sorts below "/"), so it is searched entry by entry;
    // an entry spelled exactly like the path wins over one that differs in case only.
    int found = -1;
    for (size_t i = 0; i < presetList.size(); ++i)
    {
        if (presetList[i].path == path)
        {
            found = (int) i;
            break;
        }
        // A case-insensitive match is kept only until an exact one turns up; e.g. for
        // "/p/lead.griff" with entries "/p/Lead.griff" then "/p/lead.griff", the second is chosen.
        if (found < 0 && presetList[i].path.equalsIgnoreCase (path))
            found = (int) i;
    }
    // An unknown path leaves the current index and preset unchanged.
    if (found < 0)
        return;

    currentIndex = found;
    copyToCurrent (presetList[(size_t) found]);
    if (notify)
        sendMessage (*this, "0");
}

PresetInfo VKPresetManager::getCurrentPresetInfo() const
{
    if (currentIndex >= 0 && currentIndex < (int) presetList.size())
        return presetList[(size_t) currentIndex];
    return {};
}

std::pair<int, juce::String> VKPresetManager::getNextPreset() const
{
    const int n = (int) presetList.size();
    if (n == 0)
        return { -1, {} };
    // Wraps around: with 5 presets and current 4, position 5 is past the end and becomes 0; a
    // current of -1 also gives 0.
    int position = currentIndex + 1;
    if (position >= n || currentIndex < -1)
        position = 0;
    return { position, presetList[(size_t) position].path };
}

std::pair<int, juce::String> VKPresetManager::getPrevPreset() const
{
    const int n = (int) presetList.size();
    if (n == 0)
        return { -1, {} };
    // With 5 presets: current 3 gives 2; current 0 or -1 wraps to 4; current 5 gives 4; current 7
    // gives 0.
    int position = currentIndex - 1;
    if (currentIndex > n)
        position = 0;
    else if (currentIndex <= 0)
        position = n - 1;
    return { position, presetList[(size_t) position].path };
}

bool VKPresetManager::isInLibrary (const juce::String& folder) const
{
    // The root itself counts, compared ignoring case; with an empty root no folder is in the
    // library.
    return root.path.isNotEmpty() && (folder.equalsIgnoreCase (root.path) || isDirectoryInDirectory (folder, root.path));
}

juce::String VKPresetManager::relativeToRoot (const juce::String& folder) const
{
    // Strips the root and the slash after it, e.g. root "/p" and "/p/Rock/Soft" give "Rock/Soft";
    // callers check isInLibrary first.
    return folder.substring (root.path.length() + (root.path.endsWithChar ('/') ? 0 : 1));
}

std::vector<PresetInfo> VKPresetManager::getPresets (const juce::String& folder)
{
    // A copy of the node's presets; a folder outside the library or not in the tree gives an empty
    // list.
    if (auto* node = findTreeNode (folder).second)
        return node->presets;
    return {};
}

std::pair<int, FileTreeNode*> VKPresetManager::findTreeNode (const juce::String& folder)
{
    if (! isInLibrary (folder))
        return { -1, nullptr };
    if (folder.equalsIgnoreCase (root.path))
        return { 0, &root };
    return root.findNode (relativeToRoot (folder));
}

void VKPresetManager::refreshContent()
{
    // Kept by path because indices change with the rescan; if that file is gone, the index is left
    // as it was, and no message is sent either way.
    const auto kept = getCurrentPresetInfo().path;
    fillTreeNode (root, root.path, false);
    refreshPresetList();
    usePreset (kept, false);
}

void VKPresetManager::fileCreated (const juce::File& file)
{
    // Other extensions are ignored; the cached attributes are dropped so the file is read fresh
    // even when its size and time are unchanged.
    if (! isWantedFile (file))
        return;
    forgetRootAttributes (file);

    const auto path = file.getFullPathName();
    const auto folder = folderOf (path);
    if (! isInLibrary (folder))
        return;

    auto* node = findTreeNode (folder).second;
    // The folder is not in the tree yet. The loop walks the relative path, descending through
    // existing children while more segments follow, and scans the first missing or last segment as
    // a whole new subtree. E.g. a file in "/p/Rock/Soft" where only "Rock" exists scans
    // "/p/Rock/Soft".
    if (node == nullptr)
    {
        auto rest = relativeToRoot (folder);
        FileTreeNode* current = &root;
        for (;;)
        {
            const int slash = rest.indexOfChar ('/');
            const auto segment = slash < 0 ? rest : rest.substring (0, slash);
            auto& children = current->children;
            const auto it = std::lower_bound (children.begin(), children.end(), segment,
                                              [] (const FileTreeNode& n, const juce::String& s) {
                                                  return n.name.compareIgnoreCase (s) < 0;
                                              });
            if (it != children.end() && it->name.equalsIgnoreCase (segment) && slash >= 0)
            {
                current = &*it;
                rest = rest.substring (slash + 1);
                continue;
            }

            const auto newPath = current->path + "/" + segment;
            children.emplace_back();
            fillTreeNode (children.back(), newPath, false);
            std::stable_sort (children.begin(), children.end(), compDirectories);
            refreshPresetList();
            // "5:" announces the new folder node; the new file is inside it, so no "1:" follows.
            sendMessage (*this, "5:" + newPath);
            return;
        }
    }

    const auto name = file.getFileNameWithoutExtension();
    auto& presets = node->presets;
    // Finds the first entry whose name equals the new name ignoring case; the loop below checks
    // that run of entries by exact path.
    auto it = std::lower_bound (presets.begin(), presets.end(), name, [] (const PresetInfo& p, const juce::String& n) {
        return p.name.compareIgnoreCase (n) < 0;
    });

    // Names equal but for case are different files on Linux: the entry must be this very file.
    for (; it != presets.end() && it->name.equalsIgnoreCase (name); ++it)
    {
        if (it->path == path)
        {
            updatePresetInfo (*it, file);
            refreshPresetList();
            // "3:" announces that an existing entry was read again.
            sendMessage (*this, "3:" + path);
            return;
        }
    }

    PresetInfo info;
    info.path = path;
    info.name = name;
    updatePresetInfo (info, file);
    // A new file that cannot be read is neither listed nor announced.
    if (! info.valid)
        return;
    presets.push_back (std::move (info));
    std::stable_sort (presets.begin(), presets.end(), compFiles);
    refreshPresetList();
    // "1:" announces a newly listed preset.
    sendMessage (*this, "1:" + path);
}

void VKPresetManager::moveFiles (const juce::StringArray& paths, const juce::String& destFolder)
{
    // Nothing moves into a folder outside the library.
    if (! isInLibrary (destFolder))
        return;

    for (const auto& p : paths)
    {
        const juce::File source (p);
        if (! source.existsAsFile())
            continue;
        // A preset of the same name in the destination is never replaced silently.
        const auto target = juce::File (destFolder).getChildFile (source.getFileName());
        if (target.exists())
            continue;
        source.moveFileTo (target);
    }

    // Only the destination's presets are rescanned and its subfolders kept; a destination that is
    // not in the tree is not added.
    if (auto* node = findTreeNode (destFolder).second)
        fillTreeNode (*node, destFolder, true);
    refreshPresetList();

    // Each distinct source folder is announced once with "4:", after the destination and in plain
    // string order, e.g. sources "/p/B/x", "/p/A/y", "/p/B/z" give "/p/A" then "/p/B".
    juce::StringArray sources;
    for (const auto& p : paths)
        sources.addIfNotAlreadyThere (folderOf (p));
    std::sort (sources.begin(), sources.end(), [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; });

    sendMessage (*this, "4:" + destFolder);
    for (const auto& s : sources)
        sendMessage (*this, "4:" + s);
}

int VKPresetManager::copyFiles (const juce::StringArray& paths, const juce::String& destFolder,
                                const std::function<bool (const juce::File&)>& mayReplace)
{
    // Returns the number of files copied; 0 for a destination outside the library.
    if (! isInLibrary (destFolder))
        return 0;

    int copied = 0;
    const juce::File folder (destFolder);
    for (const auto& p : paths)
    {
        const juce::File source (p);
        if (! source.existsAsFile() || ! isWantedFile (source))
            continue;
        const auto target = folder.getChildFile (source.getFileName());
        // Copying a file onto itself is skipped.
        if (target == source)
            continue;
        // An existing target is replaced only when a callback is given and agrees; a folder of
        // that name is never replaced.
        if (target.exists() && (target.isDirectory() || ! mayReplace || ! mayReplace (target)))
            continue;
        if (source.copyFileTo (target))
            ++copied;
    }

    if (auto* node = findTreeNode (destFolder).second)
        fillTreeNode (*node, destFolder, true);
    refreshPresetList();
    sendMessage (*this, "4:" + destFolder);
    return copied;
}

bool VKPresetManager::loadPreset (const juce::String& path)
{
    // Loading needs the concrete KOR list; with any other list every preset is refused.
    auto* list = dynamic_cast<KORParameterList*> (parameterList);
    if (list == nullptr)
        return false;

    bool loaded = false;
    switch (presetType)
    {
        case presetComp:
        case presetEcho:
        case presetEQ:
        // The four effect types share one loader, which is told the type by its numeric value.
        case presetReverb: loaded = list->loadFXPreset (path, (int) presetType); break;
        case presetAmp: loaded = list->loadAmpPreset (path); break;
        case presetGlobal: loaded = loadGlobalPreset (path); break;
        // Other types return false and leave the selection unchanged.
        default: return false;
    }
    if (! loaded)
        return false;

    // The path becomes current and "0" is sent only after a successful load; a path missing from
    // the list loads without changing the selection.
    usePreset (path, true);
    return true;
}

bool VKPresetManager::loadGlobalPreset (const juce::String& path)
{
    auto* list = dynamic_cast<KORParameterList*> (parameterList);
    const juce::File file (path);
    if (list == nullptr || path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! file.existsAsFile())
        return false;

    // Parsed in full here rather than through the attribute cache, because loadState needs the
    // file's child elements.
    auto rootElement = GrwXml::parseComplete (file);
    if (rootElement == nullptr)
        return false;
    list->loadState (rootElement.get());
    return true;
}
