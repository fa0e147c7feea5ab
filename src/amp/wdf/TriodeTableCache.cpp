#include "amp/wdf/TriodeTableCache.h"

#include "base/LocalAppInfo.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace TriodeTableCache
{
namespace
{
FileSpec makeSpec (const char* name, std::initializer_list<wdf_variables_ranges_of_triodecc> ranges)
{
    return { name, ranges };
}
} // namespace

const FileSpec& ch1V1aClean()
{
    static const auto spec = makeSpec ("dualRectifier.ch1.v1a.cln.lktable.dat",
                                       { { 1.6f, 2.2f, 0.04f, 160.0f, 230.0f, 0.5f, -1.0f, 1.0f, 0.02f } });
    return spec;
}

const FileSpec& ch1V1aPushed()
{
    static const auto spec = makeSpec ("dualRectifier.ch1.v1a.psh.lktable.dat",
                                       { { 1.7f, 2.1f, 0.01f, 170.0f, 225.0f, 0.1f, -1.0f, 1.0f, 0.01f } });
    return spec;
}

const FileSpec& ch1V2aClean()
{
    static const auto spec = makeSpec ("dualRectifier.ch1.v2a.cln.lktable.dat",
                                       { { 2.4f, 2.6f, 0.01f, 330.0f, 395.0f, 1.0f, -4.5f, 2.5f, 0.02f } });
    return spec;
}

const FileSpec& ch1V2aPushed()
{
    static const auto spec = makeSpec ("dualRectifier.ch1.v2a.psh.lktable.dat",
                                       { { 2.4f, 2.78f, 0.005f, 270.0f, 385.0f, 1.0f, -10.0f, -4.0f, 0.1f },
                                         { 2.4f, 2.78f, 0.005f, 270.0f, 385.0f, 1.0f, -4.0f, 2.4f, 0.01f } });
    return spec;
}

const FileSpec& ch3V1aNonRaw()
{
    // The plate wave reaches 210..275 only under a loud input: the stage rests near 282..287
    // (by rate) and a full-scale guitar moves it over 260..303, so the grid runs on to 320.
    static const auto spec = makeSpec ("dualRectifier.ch3.v1a.nonraw.lktable.dat",
                                       { { 1.5f, 2.1f, 0.02f, 210.0f, 320.0f, 0.5f, -1.0f, 1.0f, 0.01f } });
    return spec;
}

const FileSpec& ch3V2a()
{
    static const auto spec = makeSpec ("dualRectifier.ch3.v2a.lktable.dat",
                                       { { 1.1f, 4.2f, 0.02f, 382.0f, 387.0f, 0.2f, -22.0f, -2.0f, 0.5f },
                                         { 1.1f, 4.2f, 0.02f, 382.0f, 387.0f, 0.2f, -2.0f, 2.0f, 0.01f },
                                         { 1.1f, 4.2f, 0.02f, 382.0f, 387.0f, 0.2f, 2.0f, 4.7f, 0.05f } });
    return spec;
}

const std::vector<const FileSpec*>& allFiles()
{
    static const std::vector<const FileSpec*> files { &ch1V1aClean(), &ch1V1aPushed(), &ch1V2aClean(),
                                                      &ch1V2aPushed(), &ch3V1aNonRaw(), &ch3V2a() };
    return files;
}

juce::File folder()
{
    return juce::File (LocalAppInfo::getInstance().getTableCachePath());
}

namespace
{
std::atomic<int> computations { 0 };

std::mutex& preparationMutex()
{
    static std::mutex m;
    return m;
}

// An advisory lock on the cache folder, held while one file is checked and computed. Another
// process computing a large table holds it for seconds; past the time limit we go ahead anyway,
// which stays safe because every file appears by an atomic rename.
class FolderLock
{
public:
    explicit FolderLock (const juce::File& dir, int timeLimitMs = 120000)
    {
        fd = ::open (dir.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;

        const auto start = juce::Time::getMillisecondCounter();
        while (::flock (fd, LOCK_EX | LOCK_NB) != 0)
        {
            if (errno != EWOULDBLOCK && errno != EINTR)
                break;
            if ((int) (juce::Time::getMillisecondCounter() - start) > timeLimitMs)
                break;
            juce::Thread::sleep (20);
        }
    }

    ~FolderLock()
    {
        if (fd >= 0)
            ::close (fd);
    }

private:
    int fd = -1;
    JUCE_DECLARE_NON_COPYABLE (FolderLock)
};

// Tables read once per process: every later instance and rate change copies the loaded tree,
// whose blocks share their values, instead of reading megabytes from the file again. An entry is
// used only while its file is the one it was read from (same size and modification time).
struct LoadedTable
{
    juce::int64 size = 0;
    juce::Time modified;
    interpolator3d_node node;
    // Computed by this process for a path it could not write (a folder in its place, a read-only
    // cache): the table lives here for the rest of the process instead of being computed again.
    bool memoryOnly = false;
};

std::map<juce::String, LoadedTable>& loadedTables()
{
    static std::map<juce::String, LoadedTable> tables;
    return tables;
}

// Called with preparationMutex held.
int copyLoadedTable (interpolator3d_node& node, const juce::File& file)
{
    auto& tables = loadedTables();
    const auto path = file.getFullPathName();
    const auto size = file.getSize();
    const auto modified = file.getLastModificationTime();

    auto found = tables.find (path);
    if (found != tables.end() && found->second.memoryOnly)
    {
        node = found->second.node;
        return node.getNumBlocks();
    }
    if (found == tables.end() || found->second.size != size || found->second.modified != modified)
    {
        LoadedTable loaded;
        loaded.size = size;
        loaded.modified = modified;
        if (loaded.node.loadTable (path) == 0)
        {
            tables.erase (path);
            return 0;
        }
        found = tables.insert_or_assign (path, std::move (loaded)).first;
    }

    node = found->second.node;
    return node.getNumBlocks();
}
// The table of a path that cannot be written, computed once in memory (no file of it anywhere,
// so a process that ends while it computes leaves nothing behind). Called with preparationMutex
// held.
void keepInMemory (triodecc_ip_solver& solver, const juce::String& path, const TriodeTableRanges& ranges)
{
    LoadedTable table;
    table.memoryOnly = true;
    juce::MemoryOutputStream bytes;
    if (solver.export_table (bytes, ranges))
    {
        juce::MemoryInputStream in (bytes.getData(), bytes.getDataSize(), false);
        table.node.loadTable (in);
    }
    loadedTables().insert_or_assign (path, std::move (table));
}
} // namespace

Preparation prepare (triodecc_ip_solver& solver, interpolator3d_node& node, const juce::File& file,
                     const TriodeTableRanges& ranges)
{
    Preparation result;
    const std::lock_guard<std::mutex> processLock (preparationMutex());
    {
        const FolderLock folderLock (file.getParentDirectory());

        const auto path = file.getFullPathName();
        const auto kept = loadedTables().find (path);
        const bool inMemory = kept != loadedTables().end() && kept->second.memoryOnly;
        if (! inMemory && TriodeTableFile::check (file, ranges).isNotEmpty())
        {
            result.computed = true;
            ++computations;
            loadedTables().erase (path);
            result.error = solver.export_table (path, ranges);
            if (result.error.isNotEmpty())
                keepInMemory (solver, path, ranges);
        }
    }

    if (node.isEmpty())
        result.blocksLoaded = copyLoadedTable (node, file);
    return result;
}

int computedTables() noexcept
{
    return computations.load();
}

int load (interpolator3d_node& node, const FileSpec& spec)
{
    const std::lock_guard<std::mutex> processLock (preparationMutex());
    node.clear();
    return copyLoadedTable (node, folder().getChildFile (spec.fileName));
}

Preparation prepare (triodecc_ip_solver& solver, interpolator3d_node& node, const FileSpec& spec)
{
    return prepare (solver, node, folder().getChildFile (spec.fileName), spec.ranges);
}
} // namespace TriodeTableCache
