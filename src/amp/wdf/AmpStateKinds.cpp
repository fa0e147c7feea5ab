/*
 * Lists the triode stage kinds whose start-up documents can be generated, and produces one
 * document per kind. Each Kind pairs a stage name and its document numbers with a factory lambda.
 * The lambda builds a fresh stage at the requested rate and passes it to settle. makeDocument
 * picks the document number for the rate and formats the settled state under it.
 */
#include "amp/wdf/AmpStateKinds.h"

#include "amp/wdf/CommonCathodeStage.h"
#include "amp/wdf/DualRectifierStages.h"

namespace AmpStates
{
namespace
{
// A stage kind built without its documents, settled from zero waves.
template <typename Stage>
Kind kindOf (const juce::String& stageName, const DocumentNumbers& documents)
{
    // The stage name is captured by value, so the lambda stays valid after kindOf returns.
    return { stageName, documents, [stageName] (double rate, double seconds)
    {
        auto stage = std::make_unique<Stage> ((float) rate, false);
        return settle (*stage, rate, seconds, stageName);
    } };
}

struct Ch3V1aWithoutDocuments : MesaDouble3CH::Ch3V1aCircuit
{
    // Adapts Ch3V1aCircuit's three-argument constructor to the rate-and-flag shape kindOf calls,
    // passing false for both flags whatever the flag given.
    Ch3V1aWithoutDocuments (float rate, bool) : Ch3V1aCircuit (rate, false, false) {}
};
} // namespace

const std::vector<Kind>& kinds()
{
    // This list is built once by an immediately invoked lambda; concurrent first calls still
    // initialise it only once.
    static const std::vector<Kind> list = [] {
        using namespace MesaDouble3CH;
        std::vector<Kind> k;
        // Channel 3 V2a is a parameter set rather than its own type, so its lambda copies that set
        // and builds a CommonCathodeStage from it.
        const auto ch3V2a = CommonCathodeStage::channel3V2a();
        k.push_back ({ ch3V2a.stageName, ch3V2a.documents, [ch3V2a] (double rate, double seconds)
        {
            CommonCathodeStage stage ((float) rate, ch3V2a);
            return settle (stage, rate, seconds, ch3V2a.stageName);
        } });
        // Two kinds share each of the names Ch1V1a and Ch1V2a; they differ in stage type and
        // document list.
        k.push_back (kindOf<Ch1V1aPsh> ("Ch1V1a", Ch1V1aPsh::documents));
        k.push_back (kindOf<Ch1V1aCln> ("Ch1V1a", Ch1V1aCln::documents));
        k.push_back (kindOf<Ch1V2aPsh> ("Ch1V2a", Ch1V2aPsh::documents));
        k.push_back (kindOf<Ch1V2aCln> ("Ch1V2a", Ch1V2aCln::documents));
        k.push_back (kindOf<Ch3V1aWithoutDocuments> ("Ch3V1a", Ch3V1aCircuit::documents));
        return k;
    }();
    return list;
}

Document makeDocument (const Kind& kind, double sampleRate, double seconds)
{
    const int number = chooseDocument (sampleRate, kind.documents);
    // The stage is settled anew on every call, so each document costs a full settle of the given
    // seconds.
    return { number, format (*kind.settledState (sampleRate, seconds), number) };
}
} // namespace AmpStates
