#include "amp/wdf/CommonCathodeStage.h"
#include "amp/wdf/Triode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The port resistances of the second channel-1 triode at 44100 Hz: a large grid resistance, where
// the grid-current regime's slope matters most.
const std::array<double, 3> ports { 475000.0, 96.2, 88300.0 };

triodecc_ip_solver makeSolver (interpolator3d_node* table = nullptr, const std::array<double, 3>& p = ports)
{
    return triodecc_ip_solver (params_triodek_model::used(), table, p, "test_ipsolver");
}

// Koren's plate current written out on its own, for checking the solver against.
double korenPlateCurrent (double vpk, double vgk)
{
    const double mu = 108.93, ex = 0.988, kg1 = 389.8, kp = 677.7, kvb = 10751;
    const double e1 = vpk / kp * std::log (1 + std::exp (kp * (1 / mu + vgk / std::sqrt (kvb + vpk * vpk))));
    return 2 / kg1 * std::pow (e1, ex);
}
} // namespace

TEST (TriodeSolver, DerivativeMatchesCentralDifferenceInBothRegimes)
{
    const auto solver = makeSolver();
    const struct { bool grid; double ag, ak, ap, i; } cases[] = {
        { false, -1.0, 2.5, 330.0, -1.2e-3 },
        { false, 0.5, 2.4, 380.0, -3e-3 },
        { false, -8.0, 2.7, 270.0, -1e-6 },
        { true, 3.0, 2.5, 330.0, -1.5e-3 },
        { true, 1.0, 2.45, 300.0, -2.5e-3 },
        { true, 6.0, 2.7, 380.0, -4e-3 },
    };
    for (const auto& c : cases)
    {
        const double h = 1e-8;
        const double numeric = (solver.evaluate (c.ag, c.ak, c.ap, c.i + h, c.grid).f
                                - solver.evaluate (c.ag, c.ak, c.ap, c.i - h, c.grid).f) / (2 * h);
        const double analytic = solver.evaluate (c.ag, c.ak, c.ap, c.i, c.grid).derivative;
        EXPECT_NEAR (analytic, numeric, 1e-6 * std::fabs (numeric)) << (c.grid ? "grid current" : "no grid current")
                                                                    << " at a_g " << c.ag;
    }
}

TEST (TriodeSolver, ConvergesToOneCurrentFromSeveralSeeds)
{
    const struct { bool grid; double ag, ak, ap; } points[] = {
        { false, 0.0, 2.3, 330.0 },
        { false, -3.0, 2.6, 385.0 },
        { true, 4.0, 2.5, 300.0 },
        { false, 4.0, 2.5, 330.0 },
    };
    // Cold, warm, beyond the plate's cut-off, and positive like the seed a start-up document
    // gives (plate voltage over the plate port resistance).
    const double seeds[] = { 0.0, -1e-3, -2e-2, 1e-3, 3e-3 };

    for (const auto& p : points)
    {
        auto reference = makeSolver();
        ASSERT_TRUE (p.grid ? reference.solve_ip_with_grid_current (p.ag, p.ak, p.ap)
                            : reference.solve_ip_without_grid_current (p.ag, p.ak, p.ap));
        EXPECT_LT (reference.i, 0.0);
        // The result solves Koren's equation at its own port voltages.
        EXPECT_NEAR (-reference.i, korenPlateCurrent (reference.Vp - reference.Vk, reference.Vg - reference.Vk),
                     1e-8 * std::fabs (reference.i));
        if (p.grid)
        {
            EXPECT_GT (reference.Vg - reference.Vk, reference.vGamma);
        }

        for (double seed : seeds)
        {
            auto solver = makeSolver();
            solver.i = seed;
            ASSERT_TRUE (p.grid ? solver.solve_ip_with_grid_current (p.ag, p.ak, p.ap)
                                : solver.solve_ip_without_grid_current (p.ag, p.ak, p.ap)) << "seed " << seed;
            EXPECT_NEAR (solver.i, reference.i, 1e-8 * std::fabs (reference.i)) << "seed " << seed;
        }
    }
}

TEST (TriodeSolver, FailedSolvesReflectTheArrivingWaves)
{
    // A plate wave below the cathode leaves Koren's equation without a root.
    TerminatedResistor g (ports[0], "g"), k (ports[1], "k"), p (ports[2], "p");
    auto solver = makeSolver();
    triode_cc triode (&solver, &g, &k, &p, "triode");
    triode.ascendingWaves = { 0.5, 2.0, -50.0 };

    EXPECT_FALSE (solver.solve_ip_without_grid_current (0.5, 2.0, -50.0));
    EXPECT_EQ (solver.i, 0.001);
    EXPECT_FALSE (solver.solve_ip_with_grid_current (0.5, 2.0, -50.0));
    EXPECT_EQ (solver.i, 0.0);

    solver.i = -1e-3;
    triode.process_ascending_wave();
    EXPECT_EQ (triode.descendingWaves, triode.ascendingWaves);

    // The table builder stores such a point as NaN, never as a current.
    EXPECT_TRUE (std::isnan (solver.solveForTable (0.5, 2.0, -50.0)));
    EXPECT_EQ (solver.i, 0.0);
}

TEST (TriodeSolver, TableBuilderRecoversFromAFarWarmStart)
{
    auto solver = makeSolver();
    auto reference = makeSolver();
    const double expected = reference.solveForTable (-4.0, 2.405, 270.0);
    ASSERT_LT (expected, 0.0);

    for (double warm : { 5.0, -5.0, 1e9 })
    {
        solver.i = warm;
        EXPECT_NEAR (solver.solveForTable (-4.0, 2.405, 270.0), expected, 1e-8 * std::fabs (expected)) << warm;
    }
}

TEST (TriodeSolver, TablePathAndItsGridCurrentBranch)
{
    // One block holding a constant current around the test points.
    const float mins[3] = { 1.0f, 250.0f, -2.0f }, maxs[3] = { 3.0f, 350.0f, 4.0f };
    interpolator3d_node table;
    table.addInterpolator (std::make_unique<triodecc_d3_interpolator> (
        3, 3, 3, mins, maxs, std::make_shared<const std::vector<float>> (27, -1.5e-3f)));

    TerminatedResistor g (ports[0], "g"), k (ports[1], "k"), p (ports[2], "p");
    auto solver = makeSolver (&table);
    triode_cc triode (&solver, &g, &k, &p, "triode");

    const struct { double ag, ak, ap; bool gridConducts; } cases[] = {
        { 1.5, 2.0, 300.0, false },
        { 3.0, 2.0, 300.0, true },
    };
    for (const auto& c : cases)
    {
        triode.ascendingWaves = { c.ag, c.ak, c.ap };
        solver.i = 0.0;
        triode.process_ascending_wave();
        const double i = solver.i;
        ASSERT_NEAR (i, -1.5e-3, 1e-9);

        const double Rg = ports[0], Rk = ports[1], Rp = ports[2], Rgk = 2000.0;
        const double d = 1 / (Rg + Rgk + Rk);
        double vg = c.ag, vk = c.ak - Rk * i;
        EXPECT_EQ (vg - vk > solver.vGamma, c.gridConducts);
        if (c.gridConducts)
        {
            vg = (Rgk + Rk) * d * c.ag + (solver.vGamma + c.ak) * Rg * d - Rk * Rg * d * i;
            vk = c.ak + Rk * (-i - (vg - c.ag) / Rg);
        }
        const double vp = c.ap + Rp * i;
        EXPECT_NEAR (triode.descendingWaves[0], 2 * vg - c.ag, 1e-9);
        EXPECT_NEAR (triode.descendingWaves[1], 2 * vk - c.ak, 1e-9);
        EXPECT_NEAR (triode.descendingWaves[2], 2 * vp - c.ap, 1e-9);
    }
}

// A stage of supply, plate resistor and an 1800-ohm cathode resistor with its bypass capacitor,
// built with the kit and settled with zero input, rests where Koren's equation and the two
// resistors agree. The reference solves that by bisection on the plate current.
TEST (TriodeSolver, StagesSettleAtTheirDcOperatingPoints)
{
    const struct { double vdd, rl, vk, vp; } cases[] = {
        { 413, 200000, 1.972438, 193.8402 },
        { 394, 100000, 2.494284, 255.4287 },
        { 413, 220000, 1.882326, 182.938 },
    };

    for (const auto& c : cases)
    {
        double lo = 0, hi = c.vdd / (c.rl + 1800);
        for (int n = 0; n < 200; ++n)
        {
            const double ip = 0.5 * (lo + hi);
            const double vk = 1800 * ip, vp = c.vdd - c.rl * ip;
            (korenPlateCurrent (vp - vk, -vk) > ip ? lo : hi) = ip;
        }
        const double bisectedVk = 1800 * lo, bisectedVp = c.vdd - c.rl * lo;
        EXPECT_NEAR (bisectedVk, c.vk, 1e-6);
        EXPECT_NEAR (bisectedVp, c.vp, 1e-3);

        auto circuit = CommonCathodeStage::channel3V2a();
        circuit.supplyVoltage = c.vdd;
        circuit.supplyResistance = c.rl;
        circuit.documents = { -1, -1, -1, -1 };
        CommonCathodeStage stage (44100.0f, circuit);
        for (int n = 0; n < 2 * 44100; ++n)
            stage.processSample (0.0);

        EXPECT_NEAR (stage.solver->Vk, bisectedVk, 1e-4) << c.vdd << " V, " << c.rl << " ohm";
        EXPECT_NEAR (stage.solver->Vp, bisectedVp, 1e-4) << c.vdd << " V, " << c.rl << " ohm";
        EXPECT_NEAR (stage.triode->ascendingWaves[0], 0.0, 1e-12);
    }
}
