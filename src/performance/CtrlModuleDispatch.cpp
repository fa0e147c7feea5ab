#include "performance/CtrlModuleDispatch.h"

#include "core/KRLocalPluginController.h"
#include "params/KORParameterList.h"
#include "performance/KORLocalCtrlModule.h"
#include "performance/KORParameterIndices.h"

namespace
{
constexpr int capoParameter = 15;
constexpr int firstTuningParameter = 283;
constexpr int fretboardFlag = 16;
constexpr int keyboardFlag = 18;

void raise (KORParameterList& list, int flag)
{
    if (auto* controller = list.getController())
        controller->raiseDirtyFlag (flag);
}

// The hand stays within [capo, limit]; the module derives its window from the position.
void clampHandPosition (KORParameterList& list, int position)
{
    const int capo = (int) list.getParameter (capoParameter);
    list.handPosition = KORGuitar::clampPosition (position, capo, (int) list.getParameter (capoLogicParameter));
    raise (list, fretboardFlag);
}
} // namespace

void dispatchControlModuleParameter (KORParameterList& list, int index, float previous)
{
    if (index >= firstTuningParameter && index < firstTuningParameter + KORGuitar::numStrings)
    {
        const int string = index - firstTuningParameter;
        if (auto* module = list.controlModule)
            module->openStringNotes[string].store (OPEN_STRING_NOTES[string] + (int) list.getParameter (index),
                                                   std::memory_order_relaxed);
        return;
    }

    if (index == capoParameter)
    {
        if (list.isEngineReady())
            if (auto* controller = list.getController())
            {
                // Notes held under the old capo would end on the wrong frets. A full queue turns
                // the stop away: the notes then end at their own note-offs.
                VKCtrlMsg stopAll;
                stopAll.type = VKCtrlMsgType::StopAll;
                controller->addAudioMessage (stopAll);
            }
        const int change = (int) list.getParameter (capoParameter) - (int) previous;
        clampHandPosition (list, list.handPosition + change);
        return;
    }

    if (index == capoLogicParameter)
    {
        const int logic = (int) list.getParameter (capoLogicParameter);
        int position = list.handPosition;
        if (logic == 1 && position >= 15)
            position = 14;
        clampHandPosition (list, position);
        raise (list, keyboardFlag);
    }
}
