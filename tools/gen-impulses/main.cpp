/*
 * Renders the amp chain's impulse responses from the impulses model and writes each one as a WAV
 * file named by its resource number. It parses its own arguments and checks the output folder. In
 * the default mode it writes every cabinet and microphone pair and then the room; with --reverb it
 * writes only the four halls. Each file must come out at exactly the size the model lists. It
 * exits 2 on a usage error, 1 at the first file that fails, and 0 when every file is written or
 * help is shown.
 */
#include "ImpulseModel.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>

// grw-gen-impulses --out FOLDER [--reverb]
// Writes the 56 cabinet-and-microphone responses and the room response the amp chain embeds, as
// the files temp_binary_data_17 .. temp_binary_data_73 (named by resource number); with --reverb
// the reverb's four halls instead (temp_binary_data_0, 2, 4 and 6).
int main (int argc, char** argv)
{
    // Answers like the framework-based tools (tools/common), without the framework: the build
    // runs this generator before the framework library is compiled.
    const char* usage = "usage: grw-gen-impulses [options]\n"
                        "Writes the cabinet, microphone and room impulse responses the amp chain embeds.\n\n"
                        "options:\n"
                        "  --out FOLDER  folder the responses go to (required)\n"
                        "  --reverb      write the reverb's four halls instead\n"
                        "  --help        show this text and exit\n";
    // Usage errors return 2, which keeps them apart from the 1 that folder and write failures
    // return.
    const auto usageError = [] (const std::string& message)
    {
        std::fprintf (stderr, "grw-gen-impulses: %s. Try 'grw-gen-impulses --help'.\n", message.c_str());
        return 2;
    };

    std::string folder;
    bool reverb = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg (argv[i]);
        if (arg == "--help" || arg == "-h")
        {
            std::fputs (usage, stdout);
            return 0;
        }
        if (arg == "--out" || arg.rfind ("--out=", 0) == 0)
        {
            // Both "--out FOLDER" and "--out=FOLDER" are accepted, and a later --out replaces an
            // earlier one. In "--out --reverb" the bare form takes "--reverb" as the folder, and
            // the "--" check then rejects it, so the option is never taken as a folder.
            folder = arg == "--out" ? (i + 1 < argc ? argv[++i] : "") : arg.substr (6);
            if (folder.empty() || folder.rfind ("--", 0) == 0)
                return usageError ("--out needs a value (FOLDER)");
        }
        else if (arg == "--reverb")
            reverb = true;
        else
        {
            // The name is cut at '=', so "--foo=1" is reported as "unknown option --foo". An
            // argument that does not start with '-' is quoted whole.
            return usageError (arg.rfind ("-", 0) == 0 ? "unknown option " + arg.substr (0, arg.find ('='))
                                                       : "unexpected argument \"" + arg + "\"");
        }
    }
    if (folder.empty())
        return usageError ("--out FOLDER is required");
    struct stat info {};
    // The folder is only checked here and is never created, so the build must make it first.
    const bool exists = ::stat (folder.c_str(), &info) == 0;
    if (! exists || ! S_ISDIR (info.st_mode))
    {
        std::fprintf (stderr, "grw-gen-impulses: cannot write %s: %s\n", folder.c_str(), exists ? "it is not a folder" : "no such folder");
        return 1;
    }

    const auto write = [&] (int resource, const impulses::Response& response, size_t size)
    {
        const auto bytes = impulses::encodeWav (response, size);
        const auto path = folder + "/temp_binary_data_" + std::to_string (resource);
        // Whole or not at all: a stopped build must not leave a cut response to embed.
        const auto partial = path + ".partial";
        std::ofstream out (partial, std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
        out.close();
        // encodeWav returns an empty vector when the response cannot fit the listed size, so the
        // size comparison also catches that case. On any failure the partial file is deleted, so
        // only complete files ever carry the final name.
        if (bytes.size() != size || ! out || std::rename (partial.c_str(), path.c_str()) != 0)
        {
            std::remove (partial.c_str());
            std::fprintf (stderr, "grw-gen-impulses: cannot write %s\n", path.c_str());
            return false;
        }
        return true;
    };

    if (reverb)
    {
        for (int t = 0; t < impulses::numReverbs; ++t)
            if (! write (impulses::reverbResourceNumber (t), impulses::renderReverb (t), impulses::reverbFileSize (t)))
                return 1;
        return 0;
    }

    // Files go out cabinet by cabinet, each with all eight microphones. The file names come from
    // the resource table, not from the loop order.
    for (int c = 0; c < impulses::numCabinets; ++c)
        for (int m = 0; m < impulses::numMicrophones; ++m)
            if (! write (impulses::cabinetResourceNumber (c, m), impulses::renderCabinet (c, m), impulses::cabinetFileSize (c, m)))
                return 1;

    // The room is written last and only in this mode. The reverb mode returns before it is
    // reached.
    return write (impulses::roomResourceNumber, impulses::renderRoom(), impulses::roomFileSize) ? 0 : 1;
}
