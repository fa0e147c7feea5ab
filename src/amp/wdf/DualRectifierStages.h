#pragma once

#include "amp/wdf/AmpStates.h"
#include "amp/wdf/CommonCathodeStage.h"
#include "amp/wdf/Triode.h"
#include "amp/wdf/WDFPair.h"

#include <memory>

// The triode stages of the dual-rectifier head's preamps, each a tree with the triode as root.
// Element names are the tags of their start-up documents. Everything here depends on JUCE and the
// circuit kit only: the start-up document generator builds these stages.
namespace MesaDouble3CH
{
using RS = ResVoltageSource;
using TR = TerminatedResistor;
using TC = TerminatedCapacitor;

// The sample period of a stage's own capacitors: the division in single precision.
inline double floatPeriod (float sampleRate) noexcept { return (double) (1.0f / sampleRate); }

// The triode, its solver and the stage's table node, wired once the three port networks exist;
// then the start-up document for the rate.
template <typename Cathode, typename Plate>
struct TriodeStage : WDFTreeThree<triode_cc, RS, Cathode, Plate>
{
    using WDFTreeThree<triode_cc, RS, Cathode, Plate>::WDFTreeThree;

    void finish (RS* g, Cathode* k, Plate* p, const char* solverName, const char* triodeName,
                 float sampleRate, const AmpStates::DocumentNumbers& documents)
    {
        this->grid = g;
        this->cathode = k;
        this->plate = p;
        solver = std::make_unique<triodecc_ip_solver> (params_triodek_model::used(), &table,
                                                       std::array<double, 3> { g->R, k->R, p->R }, solverName);
        triode = std::make_unique<triode_cc> (solver.get(), g, k, p, triodeName);
        this->root = triode.get();
        if (documents.at44100 >= 0)
            AmpStates::load (*this, sampleRate, documents);
    }

    // One sample: input volts at the grid.
    void run (double input) noexcept
    {
        this->grid->Vs = input;
        this->cycle();
    }

    // One sample of two stages of this kind (a stereo pair's sides) together; tablesTogether as in
    // wdf_pair::cycle (channel 1's large tables look up one side after the other).
    template <bool tablesTogether = true>
    static void runTogether (TriodeStage& left, TriodeStage& right, double inputLeft, double inputRight) noexcept
    {
        left.grid->Vs = inputLeft;
        right.grid->Vs = inputRight;
        wdf_pair::cycle<tablesTogether> (left, right);
    }

    interpolator3d_node table;
    std::unique_ptr<triodecc_ip_solver> solver;
    std::unique_ptr<triode_cc> triode;
};

// Carries a running circuit's wave state into its twin built for another rate: every capacitor
// keeps its charge and every triode its operating point, so a rebuilt circuit goes on where the
// old one was instead of starting again from rest.
template <typename Tree>
void carryTriodeState (const Tree& from, Tree& to)
{
    if (const auto state = AmpStates::describe (from, from.name))
        AmpStates::apply (*state, to);
}

template <typename Top>
void carryNetworkState (const Top& from, Top& to)
{
    juce::XmlElement holder ("state");
    from.add_xml_status (holder);
    to.set_xml_status (holder.getFirstChildElement());
}

//==============================================================================
// The passive tone stack of channel 1's first triode and of the channels 2 and 3: a delta of R,
// C1 and C2 turned into the star "za", "zb", "zc", as
//   "ch1ts"/"Sall" = Serie ("P2" = Parallel ("sa" = Serie ("R2", "za"),
//                                           "s1t" = Serie (first, "sb" = Serie ("Rt", "zb"))),
//                           "sc" = Serie ("zc", "Rm"))
// where first is a single capacitor "C1", or with a branch "P1" = Parallel ("Serie1" = Serie
// ("R1", "C1"), "C2").
struct DeltaToneStackValues
{
    double R, C1, C2;          // the delta
    double rm, r2, rt;
    double firstR, firstC, secondC;   // "R1", "C1", "C2" of the branch; firstC alone otherwise
};

struct ToneStackBranch : Parallel<Serie<TR, TC>, TC>
{
    ToneStackBranch (double T, const DeltaToneStackValues& v)
        : Parallel ("P1"), r1 (v.firstR, "R1"), c1 (v.firstC, T, "C1"), serie1 (&r1, &c1, "Serie1"), c2 (v.secondC, T, "C2")
    {
        attach (&serie1, &c2);
    }

    TR r1;
    TC c1;
    Serie<TR, TC> serie1;
    TC c2;
};

template <bool branch>
using ToneStackFirst = std::conditional_t<branch, ToneStackBranch, TC>;

template <bool branch>
using DeltaToneStackP2 = Parallel<Serie<TR, ToneStack::Za>, Serie<ToneStackFirst<branch>, Serie<TR, ToneStack::Zb>>>;

template <bool branch>
struct DeltaToneStack : Serie<DeltaToneStackP2<branch>, Serie<ToneStack::Zc, TR>>
{
    DeltaToneStack (double T, const DeltaToneStackValues& v, const juce::String& stackName)
        : Serie<DeltaToneStackP2<branch>, Serie<ToneStack::Zc, TR>> (stackName),
          za (T, v.R, v.C1, v.C2, "za"), zb (T, v.R, v.C1, v.C2, "zb"), zc (T, v.R, v.C1, v.C2, "zc"),
          rm (v.rm, "Rm"), r2 (v.r2, "R2"), rt (v.rt, "Rt"),
          sc (&zc, &rm, "sc"), sa (&r2, &za, "sa"), sb (&rt, &zb, "sb"),
          first (makeFirst (T, v)), s1t (first.get(), &sb, "s1t"), p2 (&sa, &s1t, "P2")
    {
        this->attach (&p2, &sc);
    }

    ToneStack::Za za;
    ToneStack::Zb zb;
    ToneStack::Zc zc;
    TR rm, r2, rt;
    Serie<ToneStack::Zc, TR> sc;
    Serie<TR, ToneStack::Za> sa;
    Serie<TR, ToneStack::Zb> sb;
    std::unique_ptr<ToneStackFirst<branch>> first;
    Serie<ToneStackFirst<branch>, Serie<TR, ToneStack::Zb>> s1t;
    DeltaToneStackP2<branch> p2;

private:
    static std::unique_ptr<ToneStackFirst<branch>> makeFirst (double T, const DeltaToneStackValues& v)
    {
        if constexpr (branch)
            return std::make_unique<ToneStackBranch> (T, v);
        else
            return std::make_unique<TC> (v.firstC, T, "C1");
    }
};

// Channel 1's stacks: the clean one with the 10 M / 2 n // 250 p branch, the pushed one 2.25 n.
constexpr DeltaToneStackValues ch1CleanToneStack { 125000.0, 1e-7, 4.7e-8, 12500.0, 150000.0, 250000.0, 10e6, 2e-9, 2.5e-10 };
constexpr DeltaToneStackValues ch1PushedToneStack { 125000.0, 1e-7, 4.7e-8, 12500.0, 150000.0, 250000.0, 0.0, 2.25e-9, 0.0 };

template <bool clean>
struct Ch1ToneStack : DeltaToneStack<clean>
{
    explicit Ch1ToneStack (double T) : DeltaToneStack<clean> (T, clean ? ch1CleanToneStack : ch1PushedToneStack, "ch1ts") {}

    // The tap halfway along "Rt" together with "zb", inverted.
    double tap() const noexcept { return -(0.5 * this->rt.voltage() + this->zb.voltage()); }
};

using Ch1ToneStackCln = Ch1ToneStack<true>;
using Ch1ToneStackPsh = Ch1ToneStack<false>;

//==============================================================================
// Channel 1's first triode with the tone stack in its plate load.
using Ch1V1aCathode = Parallel<TR, Serie<TR, TC>>;
template <bool clean>
using Ch1V1aPlate = Parallel<Parallel<Ch1ToneStack<clean>, TC>, RS>;

template <bool clean>
struct Ch1V1a : TriodeStage<Ch1V1aCathode, Ch1V1aPlate<clean>>
{
    static constexpr AmpStates::DocumentNumbers documents = clean ? AmpStates::DocumentNumbers { 7, 6, 3, 2 }
                                                                  : AmpStates::DocumentNumbers { 5, 4, 1, 0 };

    explicit Ch1V1a (float sampleRate, bool loadDocument = true)
        : TriodeStage<Ch1V1aCathode, Ch1V1aPlate<clean>> ("Ch1V1a"),
          Tf (floatPeriod (sampleRate)),
          vsrc (1.0, 0.0, "Vsrc"), rk (1800.0, "Rk"), rk1 (100.0, "Rk1"), ck1 (1e-6, Tf, "Ck1"),
          serieAtCathode (&rk1, &ck1, "SerieAtCathode"), parallelAtCathode (&rk, &serieAtCathode, "ParallelAtCathode"),
          vdd (200000.0, 413.0, "Vdd"), cp (1e-9, Tf, "Cp"), ch1ts (1.0 / (double) sampleRate),
          parallelOfTS (&ch1ts, &cp, "ParallelOfTS"), parallelOfVdd (&parallelOfTS, &vdd, "ParallelOfVdd")
    {
        this->finish (&vsrc, &parallelAtCathode, &parallelOfVdd, "v1a_ch1_dualrectifier_ipsolver",
                      "dualrectifier.v1a.ch1", sampleRate, loadDocument ? documents : AmpStates::DocumentNumbers { -1, -1, -1, -1 });
    }

    float processSample (float x) noexcept
    {
        this->run ((double) x);
        return (float) ch1ts.tap();
    }
    static void processTogether (Ch1V1a& left, Ch1V1a& right, float& l, float& r) noexcept
    {
        Ch1V1a::template runTogether<false> (left, right, (double) l, (double) r);
        l = (float) left.ch1ts.tap();
        r = (float) right.ch1ts.tap();
    }

    double Tf;
    RS vsrc;
    TR rk, rk1;
    TC ck1;
    Serie<TR, TC> serieAtCathode;
    Ch1V1aCathode parallelAtCathode;
    RS vdd;
    TC cp;
    Ch1ToneStack<clean> ch1ts;
    Parallel<Ch1ToneStack<clean>, TC> parallelOfTS;
    Ch1V1aPlate<clean> parallelOfVdd;
};

using Ch1V1aCln = Ch1V1a<true>;
using Ch1V1aPsh = Ch1V1a<false>;

//==============================================================================
// Channel 1's second triode; its plate network ends in the next stage's input capacitance.
using Ch1V2aCathode = Parallel<Parallel<Serie<TR, TC>, TC>, TR>;
using Ch1V2aCleanPlate = Parallel<RS, Serie<TC, Serie<Parallel<TR, TC>, Parallel<Serie<TC, TR>, Parallel<TR, TC>>>>>;
using Ch1V2aPushedPlate = Parallel<RS, Serie<TC, Parallel<TR, Serie<Parallel<TR, TC>, Parallel<TR, TC>>>>>;

struct Ch1V2aCommon
{
    explicit Ch1V2aCommon (float sampleRate)
        : Tf (floatPeriod (sampleRate)),
          vsrc (475000.0, 0.0, "Vsrc"), rk (1800.0, "rk"), rk0 (100.0, "rk0"), ck0 (1e-6, Tf, "ck0"), ck (1.5e-5, Tf, "ck"),
          sk0 (&rk0, &ck0, "sk0"), pk0 (&sk0, &ck, "pk0"), pk (&pk0, &rk, "pk"),
          vdd (100000.0, 394.0, "vdd"), cp (4.7e-8, Tf, "cp"),
          rpNext (330000.0, "rpNext"), cpNext (4.7e-11, Tf, "cpNext"), ppNext (&rpNext, &cpNext, "ppNext")
    {
    }

    // One sample of two stages of one kind (a stereo pair's sides) together.
    template <typename Stage>
    static void processTogether (Stage& left, Stage& right, float& l, float& r) noexcept
    {
        Stage::template runTogether<false> (left, right, (double) l, (double) r);
        l = (float) left.cpNext.voltage();
        r = (float) right.cpNext.voltage();
    }

    double Tf;
    RS vsrc;
    TR rk, rk0;
    TC ck0, ck;
    Serie<TR, TC> sk0;
    Parallel<Serie<TR, TC>, TC> pk0;
    Ch1V2aCathode pk;
    RS vdd;
    TC cp;
    TR rpNext;
    TC cpNext;
    Parallel<TR, TC> ppNext;
};

struct Ch1V2aCln : Ch1V2aCommon, TriodeStage<Ch1V2aCathode, Ch1V2aCleanPlate>
{
    static constexpr AmpStates::DocumentNumbers documents { 8, 15, 12, 11 };

    explicit Ch1V2aCln (float sampleRate, bool loadDocument = true)
        : Ch1V2aCommon (sampleRate), TriodeStage ("Ch1V2a"),
          cp0 (2e-9, Tf, "cp0"), rp0 (20e6, "rp0"), sp0 (&cp0, &rp0, "sp0"), pp0 (&sp0, &ppNext, "pp0"),
          rp1 (3.3e6, "rp1"), cp1 (3.9e-11, Tf, "cp1"), pp1 (&rp1, &cp1, "pp1"), sp1 (&pp1, &pp0, "sp1"),
          sp (&cp, &sp1, "sp"), pp (&vdd, &sp, "pp")
    {
        finish (&vsrc, &pk, &pp, "v2a_ch1_dualrectifier_ipsolver", "dualrectifier.v2a.ch1", sampleRate,
                loadDocument ? documents : AmpStates::DocumentNumbers { -1, -1, -1, -1 });
    }

    float processSample (float x) noexcept
    {
        run ((double) x);
        return (float) cpNext.voltage();
    }

    TC cp0;
    TR rp0;
    Serie<TC, TR> sp0;
    Parallel<Serie<TC, TR>, Parallel<TR, TC>> pp0;
    TR rp1;
    TC cp1;
    Parallel<TR, TC> pp1;
    Serie<Parallel<TR, TC>, Parallel<Serie<TC, TR>, Parallel<TR, TC>>> sp1;
    Serie<TC, Serie<Parallel<TR, TC>, Parallel<Serie<TC, TR>, Parallel<TR, TC>>>> sp;
    Ch1V2aCleanPlate pp;
};

struct Ch1V2aPsh : Ch1V2aCommon, TriodeStage<Ch1V2aCathode, Ch1V2aPushedPlate>
{
    static constexpr AmpStates::DocumentNumbers documents { 14, 13, 10, 9 };

    explicit Ch1V2aPsh (float sampleRate, bool loadDocument = true)
        : Ch1V2aCommon (sampleRate), TriodeStage ("Ch1V2a"),
          cp2 (2.039e-9, Tf, "cp2"), rp2 (3.3e6, "rp2"), pp2 (&rp2, &cp2, "pp2"), sp2 (&pp2, &ppNext, "sp2"),
          rp3 (20e6, "rp3"), pp3 (&rp3, &sp2, "pp3"), sp (&cp, &pp3, "sp"), pp (&vdd, &sp, "pp")
    {
        finish (&vsrc, &pk, &pp, "v2a_ch1_dualrectifier_ipsolver", "dualrectifier.v2a.ch1", sampleRate,
                loadDocument ? documents : AmpStates::DocumentNumbers { -1, -1, -1, -1 });
    }

    float processSample (float x) noexcept
    {
        run ((double) x);
        return (float) cpNext.voltage();
    }

    void process (int numSamples, float* data) noexcept
    {
        for (int n = 0; n < numSamples; ++n)
            data[n] = processSample (data[n]);
    }

    TC cp2;
    TR rp2;
    Parallel<TR, TC> pp2;
    Serie<Parallel<TR, TC>, Parallel<TR, TC>> sp2;
    TR rp3;
    Parallel<TR, Serie<Parallel<TR, TC>, Parallel<TR, TC>>> pp3;
    Serie<TC, Parallel<TR, Serie<Parallel<TR, TC>, Parallel<TR, TC>>>> sp;
    Ch1V2aPushedPlate pp;
};

//==============================================================================
// The first triode of the preamp channels 2 and 3 share, its output across the next grid's input
// capacitance "CpNext".
using Ch3V1aCathode = Parallel<TR, Serie<TR, TC>>;
using Ch3V1aOut = Serie<Parallel<TR, TC>, Parallel<Serie<TR, TC>, TR>>;
using Ch3V1aPlate = Parallel<RS, Serie<Parallel<TR, Serie<Parallel<TC, TR>, Ch3V1aOut>>, TC>>;

struct Ch3V1aCircuit : TriodeStage<Ch3V1aCathode, Ch3V1aPlate>
{
    static constexpr AmpStates::DocumentNumbers documents { 27, 25, 23, 21 };
    static constexpr float potResistance = 250000.0f;

    // The raw flag is accepted for the callers' sake: every stage is the non-raw one.
    explicit Ch3V1aCircuit (float sampleRate, bool raw = false, bool loadDocument = true);

    float outputVoltage() const noexcept { return (float) cpNext.voltage(); }

    double T;
    RS vsrc;
    TR rk0, rk1;
    TC ck;
    Serie<TR, TC> serieAtCathode;
    Ch3V1aCathode parallelAtCathode;
    RS vddAtPlate;
    TR rp0;
    TC cp1;
    TR rp1;
    Parallel<TC, TR> parallelFor680k;
    TR ro, roc;
    TC cp2;
    Parallel<TR, TC> parallelForRoc;
    TR rpNext;
    TC cpNext;
    Serie<TR, TC> serieForRpNext;
    Parallel<Serie<TR, TC>, TR> parallelForSpNext;
    Ch3V1aOut serieAtPlateOut;
    Serie<Parallel<TC, TR>, Ch3V1aOut> serieForParallelAndSerie;
    Parallel<TR, Serie<Parallel<TC, TR>, Ch3V1aOut>> parallelFor2M2;
    TC cp0;
    Serie<Parallel<TR, Serie<Parallel<TC, TR>, Ch3V1aOut>>, TC> serieFor20n;
    Ch3V1aPlate parallelAtPlate;
};
} // namespace MesaDouble3CH
