#include "amp/wdf/AmpStateKinds.h"

#include "amp/wdf/CommonCathodeStage.h"

namespace AmpStates
{
const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> list = [] {
        std::vector<Kind> k;
        const auto ch3V2a = CommonCathodeStage::channel3V2a();
        k.push_back ({ ch3V2a.stageName, ch3V2a.documents, [ch3V2a] (double rate, double seconds)
        {
            CommonCathodeStage stage ((float) rate, ch3V2a);
            return settle (stage, rate, seconds, ch3V2a.stageName);
        } });
        return k;
    }();
    return list;
}

Document makeDocument (const Kind& kind, double sampleRate, double seconds)
{
    const int number = chooseDocument (sampleRate, kind.documents);
    return { number, format (*kind.settledState (sampleRate, seconds), number) };
}
} // namespace AmpStates
