// The GPX container: unpacking, the sector scan and the score document that comes out of it.
#include "tab/VKGPXReader.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    try
    {
        VKTabByteStream stream (data, size);
        VKGPXReader (false).readContainer (stream);
    }
    catch (const VKTabReadFailure&)
    {
    }
    return 0;
}
