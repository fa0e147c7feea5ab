#include "ImpulseModel.h"

#include <cstdio>
#include <fstream>
#include <string>

// grw-gen-impulses --out FOLDER
// Writes the 56 cabinet-and-microphone responses and the room response the amp chain embeds, as
// the files temp_binary_data_17 .. temp_binary_data_73 (named by resource number).
int main (int argc, char** argv)
{
    std::string folder;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg (argv[i]);
        if (arg == "--out" && i + 1 < argc)
            folder = argv[++i];
        else
            folder.clear(), i = argc;
    }
    if (folder.empty())
    {
        std::fputs ("usage: grw-gen-impulses --out FOLDER\n", stderr);
        return 2;
    }

    const auto write = [&] (int resource, const impulses::Response& response, size_t size)
    {
        const auto bytes = impulses::encodeWav (response, size);
        const auto path = folder + "/temp_binary_data_" + std::to_string (resource);
        std::ofstream out (path, std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
        out.close();
        if (bytes.size() != size || ! out)
        {
            std::fprintf (stderr, "grw-gen-impulses: cannot write %s\n", path.c_str());
            return false;
        }
        return true;
    };

    for (int c = 0; c < impulses::numCabinets; ++c)
        for (int m = 0; m < impulses::numMicrophones; ++m)
            if (! write (impulses::cabinetResourceNumber (c, m), impulses::renderCabinet (c, m), impulses::cabinetFileSize (c, m)))
                return 1;

    return write (impulses::roomResourceNumber, impulses::renderRoom(), impulses::roomFileSize) ? 0 : 1;
}
