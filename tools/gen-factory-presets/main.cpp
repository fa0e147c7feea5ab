// grw-gen-factory-presets: writes the presets the product ships into a folder, laid out like the
// user's libraries (Presets, FX/Compressor, FX/Echo, FX/EQ, FX/Reverb, AMP/Guitar, each with its
// "Factory" folder). The set-up step installs the same presets into the user's libraries.

#include "CommandLine.h"

#include "params/FactoryPresets.h"

#include <cstdio>

int main (int argc, char** argv)
{
    constexpr const char* toolName = "grw-gen-factory-presets";
    juce::File out;
    GrwTool::CommandLine commandLine (toolName, "Writes the factory presets (amp, effect and whole-instrument presets) into a folder.");
    commandLine.addFile ("--out", "FOLDER", out, "folder the preset libraries go to");
    commandLine.require ("--out");
    const auto outcome = commandLine.parse (argc, argv);
    if (outcome != GrwTool::CommandLine::Outcome::run)
        return GrwTool::CommandLine::exitCodeFor (outcome);

    if (const auto why = GrwTool::createFolder (out); why.isNotEmpty())
    {
        GrwTool::printCannot (toolName, "create", out, why);
        return GrwTool::exitFailure;
    }

    const auto folderOf = [&out] (PresetType kind) -> juce::String {
        switch (kind)
        {
            case presetGlobal: return out.getChildFile ("Presets").getFullPathName();
            case presetComp: return out.getChildFile ("FX/Compressor").getFullPathName();
            case presetEcho: return out.getChildFile ("FX/Echo").getFullPathName();
            case presetEQ: return out.getChildFile ("FX/EQ").getFullPathName();
            case presetReverb: return out.getChildFile ("FX/Reverb").getFullPathName();
            case presetAmp: return out.getChildFile ("AMP/Guitar").getFullPathName();
            default: return {};
        }
    };
    juce::String error;
    const int written = GrwFactoryPresets::write (folderOf, false, error);
    if (written < 0)
    {
        GrwTool::printError (toolName, error);
        return GrwTool::exitFailure;
    }
    std::printf ("Wrote %d factory presets under %s\n", written, out.getFullPathName().toRawUTF8());
    return GrwTool::exitOk;
}
