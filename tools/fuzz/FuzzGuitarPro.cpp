// The Guitar Pro 3, 4 and 5 readers behind the version header routing.
#include "tab/VKTabFileReader.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    VKTabFileReader::readData (data, size, "/fuzz/input.gp5");
    return 0;
}
