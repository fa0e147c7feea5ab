#include "params/VKParameterList.h"

VKParameterList::VKParameterList()
{
    for (auto& entry : midiControllerMap)
        entry = -1;
}
