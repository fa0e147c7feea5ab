#pragma once

#include "engine/VKLibraryDescriptor.h"
#include "engine/VKPackedWavFile.h"

#include <juce_core/juce_core.h>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace packedtest
{
// One packed record: header then raw PCM bytes.
inline juce::MemoryBlock record (int channels, int bytesPerSample, uint64_t frames, const std::vector<uint8_t>& pcm,
                                 const char* marker = "boom")
{
    juce::MemoryBlock b;
    b.append (VKPackedWavFile::magic, 18);
    const uint8_t fmt[2] { (uint8_t) channels, (uint8_t) bytesPerSample };
    b.append (fmt, 2);
    uint8_t count[8];
    for (int i = 0; i < 8; ++i)
        count[i] = (uint8_t) (frames >> (8 * i));
    b.append (count, 8);
    b.append (marker, 4);
    if (! pcm.empty())
        b.append (pcm.data(), pcm.size());
    return b;
}

// 16-bit mono PCM whose frame i holds the value i (so positions can be read back).
inline std::vector<uint8_t> ramp16 (int frames)
{
    std::vector<uint8_t> pcm;
    for (int i = 0; i < frames; ++i)
    {
        pcm.push_back ((uint8_t) (i & 0xff));
        pcm.push_back ((uint8_t) ((i >> 8) & 0xff));
    }
    return pcm;
}

// Descriptor elements of the test libraries: group "g<id>", one cycle group per note and layer.
inline juce::String groupElement (int id)
{
    return "<G GroupID=\"" + juce::String (id) + "\" Name=\"g" + juce::String (id)
           + "\" Attack=\"0\" Decay=\"1\" Sustain=\"0\" Release=\"0.1\"/>";
}

inline juce::String cycleElement (int cycleID, int owner, int note, int layer)
{
    return "<C CycleGroupID=\"" + juce::String (cycleID) + "\" OwnerGroupID=\"" + juce::String (owner) + "\" NoteRangeL=\""
           + juce::String (note) + "\" NoteRangeR=\"" + juce::String (note) + "\" VelLayer=\"" + juce::String (layer) + "\"/>";
}

// The encoded descriptor of a library whose samples all lie in one packed file.
inline juce::String descriptor (const juce::String& dbName, const juce::String& packName, const juce::String& groups,
                                const juce::String& cycles, const juce::String& samples)
{
    return VKLibraryDescriptor::encode ("<DBConfigs DBName=\"" + dbName + "\"><CompactConfigs CompactFileName1=\"" + packName
                                        + "\"/><GroupConfigs>" + groups + "</GroupConfigs><CycleConfigs>" + cycles
                                        + "</CycleConfigs><SampleConfigs>" + samples + "</SampleConfigs></DBConfigs>");
}

// A fresh folder for one test's files. Every folder made here goes when the test process ends,
// whatever the test did with it.
inline juce::File tempFolder (const juce::String& name)
{
    static struct Made
    {
        ~Made()
        {
            for (const auto& path : paths)
                juce::File (path).deleteRecursively();
        }
        std::mutex mutex;
        juce::StringArray paths;
    } made;

    auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("grw-packed-" + name + "-" + juce::String ((int) ::getpid()));
    dir.deleteRecursively();
    dir.createDirectory();
    const std::lock_guard<std::mutex> lock (made.mutex);
    made.paths.addIfNotAlreadyThere (dir.getFullPathName());
    return dir;
}

// A whole small library in `folder`: group 37 ("g37") with one sample per packed file, notes 40,
// 41, ..., each a ramp of `frames` 16-bit frames; the packed files are "<dbName>_1.pack" and on.
// Returns the bytes every packed file holds.
inline juce::MemoryBlock writeSmallLibrary (const juce::File& folder, const juce::String& dbName, int numPacks = 2,
                                            int frames = 4000)
{
    const auto data = record (1, 2, (uint64_t) frames, ramp16 (frames));
    juce::String cycles, samples, packs;
    for (int i = 1; i <= numPacks; ++i)
    {
        const auto pack = dbName + "_" + juce::String (i) + ".pack";
        folder.getChildFile (pack).replaceWithData (data.getData(), data.getSize());
        packs << " CompactFileName" << i << "=\"" << pack << "\"";
        cycles << cycleElement (i, 37, 39 + i, 0);
        samples << "<S SampleID=\"" << i << "\" GroupName=\"g37\" RootNote=\"" << (39 + i) << "\" Cycle=\"1\" CycleGroupID=\"" << i
                << "\" CompactFileName=\"" << pack << "\" Offset=\"0\" Gain=\"1\"/>";
    }
    folder.getChildFile (VKLibraryDescriptor::fileNameFor (dbName))
        .replaceWithText (VKLibraryDescriptor::encode ("<DBConfigs DBName=\"" + dbName + "\"><CompactConfigs" + packs
                                                       + "/><GroupConfigs>" + groupElement (37) + "</GroupConfigs><CycleConfigs>"
                                                       + cycles + "</CycleConfigs><SampleConfigs>" + samples
                                                       + "</SampleConfigs></DBConfigs>"));
    return data;
}

inline std::shared_ptr<VKDBFile> dbFile (const juce::File& f)
{
    auto file = std::make_shared<VKDBFile>();
    file->fileName = f.getFileName().toStdString();
    file->path = f.getFullPathName().toStdString();
    return file;
}
} // namespace packedtest
