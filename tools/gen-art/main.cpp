// grw-gen-art: draws the product's embedded pictures.
//
//   grw-gen-art --manifest manifest.txt --namespace BinaryDataCommon --out folder
//
// writes one PNG per manifest entry of that namespace, named after its symbol without an
// extension (the build embeds them under those names). The output depends only on the manifest
// and this program: two runs give identical bytes.

#include "ArtManifest.h"
#include "ArtRecipes.h"
#include "CommandLine.h"

#include "base/AtomicFile.h"

int main (int argc, char** argv)
{
    constexpr const char* toolName = "grw-gen-art";
    juce::File manifestFile, out;
    juce::String nameSpace;
    GrwTool::CommandLine commandLine (toolName, "Draws the pictures of one namespace of the art manifest, one PNG per entry.");
    commandLine.addFile ("--manifest", "FILE", manifestFile, "the art manifest");
    commandLine.addText ("--namespace", "NAME", nameSpace, "the namespace whose entries are drawn");
    commandLine.addFile ("--out", "FOLDER", out, "folder the PNG files go to");
    for (const auto* name : { "--manifest", "--namespace", "--out" })
        commandLine.require (name);
    const auto outcome = commandLine.parse (argc, argv);
    if (outcome != GrwTool::CommandLine::Outcome::run)
        return GrwTool::CommandLine::exitCodeFor (outcome);

    std::vector<GrwArt::ManifestEntry> entries;
    juce::String error;
    if (const auto why = GrwTool::whyUnreadable (manifestFile); why.isNotEmpty())
    {
        GrwTool::printCannot (toolName, "read", manifestFile, why);
        return GrwTool::exitFailure;
    }
    if (! GrwArt::readManifest (manifestFile, entries, error))
    {
        GrwTool::printError (toolName, error);
        return GrwTool::exitFailure;
    }

    if (const auto why = GrwTool::createFolder (out); why.isNotEmpty())
    {
        GrwTool::printCannot (toolName, "create", out, why);
        return GrwTool::exitFailure;
    }

    int written = 0;
    for (const auto& entry : entries)
    {
        if (entry.nameSpace != nameSpace)
            continue;
        juce::MemoryBlock png;
        if (! GrwArt::renderEntry (entry, png, error))
        {
            GrwTool::printError (toolName, error);
            return GrwTool::exitFailure;
        }
        const auto writeError = GrwFiles::writeAtomically (out.getChildFile (entry.symbol), png.getData(), png.getSize());
        if (writeError.isNotEmpty())
        {
            GrwTool::printError (toolName, writeError);
            return GrwTool::exitFailure;
        }
        ++written;
    }

    if (written == 0)
    {
        GrwTool::printError (toolName, "no entry of namespace " + nameSpace + " in " + manifestFile.getFullPathName());
        return GrwTool::exitFailure;
    }
    return GrwTool::exitOk;
}
