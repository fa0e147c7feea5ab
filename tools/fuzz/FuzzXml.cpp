// The shared road of every XML reader: our check, then the framework's parser.
#include "base/XmlFiles.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (auto root = GrwXml::parseComplete (data, size))
        root->toString();
    return 0;
}
