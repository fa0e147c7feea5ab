// grw-gen-art: draws the product's embedded pictures.
//
//   grw-gen-art --manifest manifest.txt --namespace BinaryDataCommon --out folder
//
// writes one PNG per manifest entry of that namespace, named after its symbol without an
// extension (the build embeds them under those names). The output depends only on the manifest
// and this program: two runs give identical bytes.

#include "ArtManifest.h"
#include "ArtRecipes.h"

#include <cstdio>

int main (int argc, char** argv)
{
    juce::String manifestPath, nameSpace, outPath;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String key (argv[i]), value (argv[i + 1]);
        if (key == "--manifest") manifestPath = value;
        else if (key == "--namespace") nameSpace = value;
        else if (key == "--out") outPath = value;
        else
        {
            std::fprintf (stderr, "grw-gen-art: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (manifestPath.isEmpty() || nameSpace.isEmpty() || outPath.isEmpty() || argc % 2 == 0)
    {
        std::fprintf (stderr, "usage: grw-gen-art --manifest FILE --namespace NAME --out FOLDER\n");
        return 2;
    }

    std::vector<GrwArt::ManifestEntry> entries;
    juce::String error;
    if (! GrwArt::readManifest (juce::File (manifestPath), entries, error))
    {
        std::fprintf (stderr, "grw-gen-art: %s\n", error.toRawUTF8());
        return 1;
    }

    const juce::File out (outPath);
    if (! out.createDirectory())
    {
        std::fprintf (stderr, "grw-gen-art: cannot create %s\n", outPath.toRawUTF8());
        return 1;
    }

    int written = 0;
    for (const auto& entry : entries)
    {
        if (entry.nameSpace != nameSpace)
            continue;
        juce::MemoryBlock png;
        if (! GrwArt::renderEntry (entry, png, error))
        {
            std::fprintf (stderr, "grw-gen-art: %s\n", error.toRawUTF8());
            return 1;
        }
        const auto file = out.getChildFile (entry.symbol);
        if (! file.replaceWithData (png.getData(), png.getSize()))
        {
            std::fprintf (stderr, "grw-gen-art: cannot write %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
        ++written;
    }

    if (written == 0)
    {
        std::fprintf (stderr, "grw-gen-art: no entry of namespace %s in the manifest\n", nameSpace.toRawUTF8());
        return 1;
    }
    return 0;
}
