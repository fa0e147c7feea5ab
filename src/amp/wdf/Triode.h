#pragma once

#include "amp/wdf/TriodeTable.h"
#include "amp/wdf/WDF.h"

#include <array>

// The triode root of a stage's tree and its plate-current solver (Koren's equation with a simple
// grid-current law). Ports: 0 grid, 1 cathode, 2 plate. The solver's unknown is the plate-port
// current i = (V_p - a_p)/R_p, negative while the tube conducts.

struct params_TriodeK_struct
{
    double mu, Ex, Kg1, Kp, Kvb, Rgk;
    double unused;
    double inverseMu, inverseKg1, inverseKp;
};

struct params_triodek_model
{
    // Every stage uses the second record.
    static const params_TriodeK_struct array_params_triodek_struct[2];
    static const params_TriodeK_struct* used() noexcept { return &array_params_triodek_struct[1]; }
};

class triodecc_ip_solver
{
public:
    // Port resistances in the order grid, cathode, plate; the table node belongs to the stage.
    triodecc_ip_solver (const params_TriodeK_struct* model, interpolator3d_node* table,
                        const std::array<double, 3>& portResistances, const juce::String& name);

    // Newton solves for the arriving waves (grid, cathode, plate); true when converged. Both leave
    // V_g, V_k, V_p, j_g and i in the solver.
    bool solve_ip_without_grid_current (double ag, double ak, double ap) noexcept;
    bool solve_ip_with_grid_current (double ag, double ak, double ap) noexcept;

    // The plate-port current the table builder stores at one grid point: the solve without grid
    // current when it converges with the grid below the onset, else the one with grid current,
    // each retried from zero current when the warm start fails; NaN when nothing converges.
    double solveForTable (double ag, double ak, double ap) noexcept;

    // Computes every block of ranges with a copy of this solver and writes the table file
    // (replacing one that exists). Returns an empty string on success, otherwise why not.
    juce::String export_table (const juce::String& path, const TriodeTableRanges& ranges) const;
    // The same table to a stream; false when a write failed.
    bool export_table (juce::OutputStream& out, const TriodeTableRanges& ranges) const;

    // Newton function f(i) and its derivative for the given regime at the current arriving waves;
    // what the iterations evaluate, exposed for checking the derivative.
    struct Evaluation { double f, derivative; };
    Evaluation evaluate (double ag, double ak, double ap, double current, bool withGridCurrent) const noexcept;

    // The two solves settle() makes, for two solvers (a stereo pair's sides) at once: each side
    // first without grid current, then with it where that fails; ok* false where both failed.
    // The two sides' iterations interleave, each with its own arithmetic and stopping rule, so
    // each side ends exactly where its own solves would.
    // A run-time solve's start: the last two samples' currents carried on along their line (the
    // signal moves smoothly from sample to sample, so this lies closer to the root than the last
    // current does and saves the solve a Newton step).
    void startFromTrend() noexcept
    {
        const double last = i;
        i = 2.0 * last - previousCurrent;
        previousCurrent = last;
    }

    static void solveBoth (triodecc_ip_solver& left, triodecc_ip_solver& right, const std::array<double, 3>& wavesL,
                           const std::array<double, 3>& wavesR, bool& okL, bool& okR) noexcept;

    juce::String name;
    const params_TriodeK_struct* model;
    double portRes[3];
    interpolator3d_node* table;
    double gridOnset = 0.3856237167599589;   // V_gamma
    double exOverKg1;

    // 1/R_g; d = 1/(R_g + Rgk + R_k); R_k; R_k + R_p; R_k Rgk d (the grid-cathode voltage's
    // slope over i while the grid conducts); (1 - d R_k) R_k + R_p; R_g d; (Rgk + R_k) d; -R_k R_g d.
    double inverseRg, d, Rk, RkPlusRp, RkRgkD, gridSlopeH, RgD, RgkPlusRkD, minusRkRgD;

    double f = 0.0, fPrime = 0.0;
    double Vg = 0.0, jg = 0.0, Vk = 0.0, cathodeTerm = 0.0, Vp = 0.0;
    double i = 0.0;           // last result (the current of the sample before)
    double previousCurrent = 0.0;   // the current of the sample before that
    double vGamma = 0.3856237167599589;
    int maxIterations = 20;

private:
    template <bool withGridCurrent>
    bool solve (double ag, double ak, double ap) noexcept;
    // A solve's parts: the current at which V_pk reaches zero, one Newton step from i (true once
    // converged, leaving the port voltages), and what a solve that did not converge leaves.
    template <bool withGridCurrent>
    double cutOffCurrent (double ag, double ak, double ap) noexcept;
    template <bool withGridCurrent>
    bool step (double ag, double ak, double ap, double cutOff) noexcept;
    template <bool withGridCurrent>
    void giveUp (double ag, double ak, double ap) noexcept;
    void setVoltages (double ag, double ak, double ap, double current, bool withGridCurrent) noexcept;
};

struct triode_cc : WDFRoot<3>
{
    template <typename Grid, typename Cathode, typename Plate>
    triode_cc (triodecc_ip_solver* s, Grid* grid, Cathode* cathode, Plate* plate, const juce::String& rootName)
        : WDFRoot<3> (rootName), solver (s)
    {
        const WDF* ports[3] = { grid, cathode, plate };
        for (int k = 0; k < 3; ++k)
        {
            portRes[(size_t) k] = ports[k]->R;
            dcRes[(size_t) k] = ports[k]->dcRes;
        }
    }

    // Reads the three arriving waves, writes the three outgoing ones. Per sample: defined below.
    void process_ascending_wave() noexcept;

    // The same for two triodes (a stereo pair's sides): both table lookups in one pass.
    static void processTogether (triode_cc& left, triode_cc& right) noexcept;
    // The same with the arriving waves also handed over in the tables' order (cathode, plate,
    // grid), for callers that hold them in registers: reading them back from the waves just
    // stored would wait for those stores.
    static void processTogether (triode_cc& left, triode_cc& right, const double (&xl)[3], const double (&xr)[3]) noexcept;

    // The same for two triodes, each side's table looked up on its own (tables too large for the
    // cache); two sides both off their tables solve together.
    static void processInTurn (triode_cc& left, triode_cc& right) noexcept;

    // "ag" ... "bp" by their first two letters; then seeds the solver from the plate waves.
    void set_xml_status (const juce::XmlElement* e);

    // The triode element of a start-up document: waves and port voltages.
    void add_xml_status (juce::XmlElement& parent) const;
    void clear_waves() noexcept;

    triodecc_ip_solver* solver;

private:
    // The port voltages from the looked-up current (found) or the solver, then the outgoing waves.
    void settle (bool found, double current) noexcept;
    void reflect() noexcept;
};

forcedinline void triode_cc::settle (bool found, double current) noexcept
{
    auto& s = *solver;
    const double ag = ascendingWaves[0], ak = ascendingWaves[1], ap = ascendingWaves[2];

    if (found)
    {
        s.previousCurrent = s.i;
        s.i = current;
        s.Vp = ap + s.portRes[2] * current;
        s.Vg = ag;
        s.Vk = ak - s.Rk * current;
        if (s.Vg - s.Vk > s.vGamma)
        {
            s.Vg = s.RgkPlusRkD * ag + (s.vGamma + ak) * s.RgD + s.minusRkRgD * current;
            s.cathodeTerm = -current - (s.Vg - ag) * s.inverseRg;
            s.Vk = ak + s.Rk * s.cathodeTerm;
        }
    }
    else if (s.startFromTrend(), ! s.solve_ip_without_grid_current (ag, ak, ap) && ! s.solve_ip_with_grid_current (ag, ak, ap))
    {
        // Both failed: the solver holds the arriving waves as port voltages and zero current, so
        // the triode reflects like an open circuit.
        s.Vk = ak;
    }
    reflect();
}

forcedinline void triode_cc::reflect() noexcept
{
    const auto& s = *solver;
    descendingWaves[0] = 2.0 * s.Vg - ascendingWaves[0];
    descendingWaves[1] = 2.0 * s.Vk - ascendingWaves[1];
    descendingWaves[2] = 2.0 * s.Vp - ascendingWaves[2];
}

forcedinline void triode_cc::process_ascending_wave() noexcept
{
    auto& s = *solver;
    double current = 0.0;
    const bool found = s.table != nullptr && s.table->lookup (ascendingWaves[1], ascendingWaves[2], ascendingWaves[0], current);
    settle (found, current);
}

forcedinline void triode_cc::processTogether (triode_cc& left, triode_cc& right) noexcept
{
    // Table variables: X0 cathode, X1 plate, X2 grid.
    const double xl[3] = { left.ascendingWaves[1], left.ascendingWaves[2], left.ascendingWaves[0] };
    const double xr[3] = { right.ascendingWaves[1], right.ascendingWaves[2], right.ascendingWaves[0] };
    processTogether (left, right, xl, xr);
}

forcedinline void triode_cc::processTogether (triode_cc& left, triode_cc& right, const double (&xl)[3], const double (&xr)[3]) noexcept
{
    auto* tableL = left.solver->table;
    auto* tableR = right.solver->table;
    if (tableL == nullptr || tableR == nullptr)
    {
        left.process_ascending_wave();
        right.process_ascending_wave();
        return;
    }
    double currentL = 0.0, currentR = 0.0;
    bool foundL, foundR;
    interpolator3d_node::lookupTogether (*tableL, *tableR, xl, xr, currentL, currentR, foundL, foundR);
    left.settle (foundL, currentL);
    right.settle (foundR, currentR);
}

forcedinline void triode_cc::processInTurn (triode_cc& left, triode_cc& right) noexcept
{
    auto* tableL = left.solver->table;
    auto* tableR = right.solver->table;
    double currentL = 0.0, currentR = 0.0;
    const bool foundL = tableL != nullptr && tableL->lookup (left.ascendingWaves[1], left.ascendingWaves[2], left.ascendingWaves[0], currentL);
    const bool foundR = tableR != nullptr && tableR->lookup (right.ascendingWaves[1], right.ascendingWaves[2], right.ascendingWaves[0], currentR);
    if (foundL || foundR)
    {
        left.settle (foundL, currentL);
        right.settle (foundR, currentR);
        return;
    }
    bool okL, okR;
    left.solver->startFromTrend();
    right.solver->startFromTrend();
    triodecc_ip_solver::solveBoth (*left.solver, *right.solver, left.ascendingWaves, right.ascendingWaves, okL, okR);
    if (! okL)
        left.solver->Vk = left.ascendingWaves[1];
    if (! okR)
        right.solver->Vk = right.ascendingWaves[1];
    left.reflect();
    right.reflect();
}
