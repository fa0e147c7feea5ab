/*
 * Tests the wave digital filter kit. It checks the resistances, scattering coefficients and DC
 * resistances of series and parallel adaptors, and the port voltages and currents after each
 * sample. It compares RC networks with the bilinear transform of their analog transfer functions,
 * and the tone-stack star impedances with a trapezoidal nodal analysis of the delta they stand
 * for. It also loads wave state from XML into an adaptor tree and into a triode. Every network is
 * run by drive, which puts an ideal voltage source at the root and calls cycle once per input
 * sample, reading an output after each.
 */
#include "amp/wdf/Triode.h"
#include "amp/wdf/WDF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
// A deterministic input with content over the whole band.
std::vector<double> testInput (int n)
{
    std::vector<double> x ((size_t) n);
    // A fixed seed makes every run use the same input.
    juce::Random random (1234);
    for (auto& v : x)
        v = random.nextDouble() * 2.0 - 1.0;
    // The first sample is set to the full value 1.
    x[0] = 1.0;
    return x;
}

double peak (const std::vector<double>& x)
{
    double m = 0.0;
    for (double v : x)
        m = std::max (m, std::fabs (v));
    return m;
}

// First-order analog response (b0 + b1 s)/(a0 + a1 s) through the bilinear transform.
std::vector<double> bilinearResponse (const std::vector<double>& x, double T, double b0, double b1, double a0, double a1)
{
    // K = 2/T is the bilinear substitution s = K (1 - z^-1)/(1 + z^-1).
    const double K = 2.0 / T;
    // Multiplying through by 1 + z^-1 gives numerator B0 + B1 z^-1 and denominator A0 + A1 z^-1.
    // For the low-pass with b = (1, 0) and a = (1, RC), B0 = B1 = 1, A0 = 1 + RC K and A1 = 1 - RC
    // K.
    const double B0 = b0 + b1 * K, B1 = b0 - b1 * K, A0 = a0 + a1 * K, A1 = a0 - a1 * K;
    std::vector<double> y (x.size());
    double x1 = 0.0, y1 = 0.0;
    for (size_t n = 0; n < x.size(); ++n)
    {
        // The direct-form difference equation, with one sample of input and output history.
        y[n] = (B0 * x[n] + B1 * x1 - A1 * y1) / A0;
        x1 = x[n];
        y1 = y[n];
    }
    return y;
}

template <typename Top>
std::vector<double> drive (Top& top, const std::vector<double>& x, const std::function<double()>& output)
{
    IdealVoltageSource source ("E");
    std::vector<double> y (x.size());
    for (size_t n = 0; n < x.size(); ++n)
    {
        // The source is driven through twoE, twice the input voltage.
        source.twoE = 2.0 * x[n];
        source.cycle (top);
        y[n] = output();
    }
    return y;
}
} // namespace

TEST (WdfKit, AdaptorResistancesCoefficientsAndDcResistance)
{
    constexpr double open = wdfOpenCircuit;
    // rl and rr are the children's port resistances and dcl and dcr their DC resistances. r, gamma
    // and dc are the values the adaptor is expected to compute.
    const struct
    {
        const char* label;
        bool series;
        double rl, rr, dcl, dcr;
        double r, gamma, dc;
    } cases[] = {
        { "series", true, 1000, 3000, 1000, 3000, 4000, 0.25, 4000 },
        { "parallel", false, 1000, 3000, 1000, 3000, 750, 0.25, 750 },
        { "series with an open child", true, 1000, 11.3, 1000, open, 1011.3, 1000 / 1011.3, open },
        { "series of two open children is capped", true, 5, 7, open, open, 12, 5.0 / 12, open },
        { "parallel with an open left child", false, 11.3, 1000, open, 1000, 11.3 * 1000 / 1011.3, 11.3 / 1011.3, 1000 },
        { "parallel with an open right child", false, 1000, 11.3, 1000, open, 11.3 * 1000 / 1011.3, 1000 / 1011.3, 1000 },
        { "parallel of two open children", false, 5, 7, open, open, 35.0 / 12, 5.0 / 12, open },
        { "negative port resistance", false, -11.3, 1000, open, -500, -11.3 * 1000 / 988.7, -11.3 / 988.7, -500 },
    };

    for (const auto& c : cases)
    {
        TerminatedResistor left (c.rl, "L"), right (c.rr, "R");
        // DC resistances are set before the adaptor is built, because its constructor reads them
        // and nothing else refreshes them here.
        left.dcRes = c.dcl;
        right.dcRes = c.dcr;
        double r, gamma, dc;
        if (c.series)
        {
            Serie<TerminatedResistor, TerminatedResistor> s (&left, &right, "s");
            r = s.R, gamma = s.gamma, dc = s.dcRes;
            // G and halfG follow the port resistance as 1/R and 0.5/R.
            EXPECT_DOUBLE_EQ (s.G, 1.0 / c.r) << c.label;
            EXPECT_DOUBLE_EQ (s.halfG, 0.5 / c.r) << c.label;
        }
        else
        {
            Parallel<TerminatedResistor, TerminatedResistor> p (&left, &right, "p");
            r = p.R, gamma = p.gamma, dc = p.dcRes;
            // gamma is also G_R/(G_L + G_R).
            EXPECT_NEAR (gamma, right.G / (left.G + right.G), 1e-12 * std::fabs (gamma)) << c.label;
        }
        // The tolerance is relative, since R ranges from about 3 to beyond 4000.
        EXPECT_NEAR (r, c.r, 1e-12 * std::fabs (c.r)) << c.label;
        EXPECT_NEAR (gamma, c.gamma, 1e-12 * std::fabs (c.gamma)) << c.label;
        // Exact comparison works even for open circuits, because wdfOpenCircuit compares equal to
        // itself.
        EXPECT_DOUBLE_EQ (dc, c.dc) << c.label;
    }

    // Capacitors are open at DC; a negative one has a negative port resistance.
    const double T = 1.0 / 44100.0;
    TerminatedCapacitor positive (1.47e-7, T, "C"), negative (-1.47e-7, T, "MinusC");
    // The port resistance is T/(2C), about 77.1 ohms at 44.1 kHz and 147 nF, and negative for a
    // negative C.
    EXPECT_DOUBLE_EQ (positive.R, T / (2 * 1.47e-7));
    EXPECT_DOUBLE_EQ (negative.R, -T / (2 * 1.47e-7));
    EXPECT_EQ (positive.dcRes, wdfOpenCircuit);
    EXPECT_EQ (negative.dcRes, wdfOpenCircuit);

    // calculateDCRes refreshes every adaptor below, bottom-up.
    TerminatedResistor r1 (100, "r1"), r2 (50, "r2");
    Serie<TerminatedResistor, TerminatedCapacitor> inner (&r2, &positive, "inner");
    Parallel<TerminatedResistor, decltype (inner)> top (&r1, &inner, "top");
    EXPECT_DOUBLE_EQ (top.dcRes, 100);
    positive.dcRes = 50;
    // With the capacitor set to 50, inner becomes 50 + 50 = 100 and top becomes 100 in parallel
    // with 100 = 50.
    top.calculateDCRes();
    EXPECT_DOUBLE_EQ (inner.dcRes, 100);
    EXPECT_DOUBLE_EQ (top.dcRes, 50);
}

TEST (WdfKit, PortVoltagesOfSeriesAndParallelAdaptors)
{
    const double T = 1.0 / 48000.0;
    TerminatedResistor ra (2200, "ra"), rb (4700, "rb");
    TerminatedCapacitor ca (1e-7, T, "ca"), cb (4.7e-9, T, "cb");
    Parallel<TerminatedResistor, TerminatedCapacitor> pa (&ra, &ca, "pa");
    Serie<TerminatedResistor, TerminatedCapacitor> sb (&rb, &cb, "sb");
    Serie<decltype (pa), decltype (sb)> top (&pa, &sb, "top");

    const auto x = testInput (300);
    // 300 samples are run first so the capacitors hold non-zero state. The output is ignored.
    drive (top, x, [] { return 0.0; });
    for (int n = 0; n < 5; ++n)
    {
        IdealVoltageSource source ("E");
        source.twoE = 2.0 * x[(size_t) n];
        source.cycle (top);
        // This kit's series adaptor turns its children's polarity round.
        EXPECT_NEAR (top.voltage(), -(pa.voltage() + sb.voltage()), 1e-12);
        EXPECT_NEAR (sb.voltage(), -(rb.voltage() + cb.voltage()), 1e-12);
        EXPECT_NEAR (pa.voltage(), ra.voltage(), 1e-12);
        EXPECT_NEAR (pa.voltage(), ca.voltage(), 1e-12);
        // One current through a series connection, split currents in parallel.
        EXPECT_NEAR (-top.current(), pa.current(), 1e-15);
        EXPECT_NEAR (pa.current(), ra.current() + ca.current(), 1e-15);
    }
}

TEST (WdfKit, RcNetworksAreTheBilinearTransformOfTheirAnalogResponse)
{
    // b0, b1, a0 and a1 are the analog numerator and denominator coefficients the network is
    // expected to follow.
    struct Case
    {
        const char* label;
        double T;
        // Runs the network on x and returns the output voltage per sample.
        std::function<std::vector<double> (const std::vector<double>&)> run;
        double b0, b1, a0, a1;
    };
    const double R = 22000, C = 4.7e-8, Rs = 6800;
    const std::vector<Case> cases = {
        { "low-pass, across C", 1.0 / 44100, [&] (const std::vector<double>& x)
          {
              TerminatedResistor r (R, "r");
              TerminatedCapacitor c (C, 1.0 / 44100, "c");
              Serie<TerminatedResistor, TerminatedCapacitor> s (&r, &c, "s");
              // The minus sign undoes the series adaptor's polarity reversal. The response across
              // C is 1/(1 + sRC).
              return drive (s, x, [&] { return -c.voltage(); });
          }, 1, 0, 1, R * C },
        { "high-pass, across R", 1.0 / 96000, [&] (const std::vector<double>& x)
          {
              TerminatedCapacitor c (C, 1.0 / 96000, "c");
              TerminatedResistor r (R, "r");
              Serie<TerminatedCapacitor, TerminatedResistor> s (&c, &r, "s");
              // Across R the response is sRC/(1 + sRC).
              return drive (s, x, [&] { return -r.voltage(); });
          }, 0, R * C, 1, R * C },
        { "parallel RC load behind a resistor", 1.0 / 48000, [&] (const std::vector<double>& x)
          {
              // The load is Z = R/(1 + sRC), and Z/(Rs + Z) = R/(Rs + R + s Rs R C).
              TerminatedResistor rs (Rs, "rs"), r (R, "r");
              TerminatedCapacitor c (C, 1.0 / 48000, "c");
              Parallel<TerminatedResistor, TerminatedCapacitor> load (&r, &c, "load");
              Serie<TerminatedResistor, decltype (load)> s (&rs, &load, "s");
              return drive (s, x, [&] { return -load.voltage(); });
          }, R, 0, Rs + R, Rs * R * C },
    };

    const auto x = testInput (4000);
    for (const auto& c : cases)
    {
        const auto expected = bilinearResponse (x, c.T, c.b0, c.b1, c.a0, c.a1);
        const auto actual = c.run (x);
        // The tolerance scales with the largest expected sample, as in the tone-stack test.
        const double tolerance = 1e-12 * peak (expected);
        for (size_t n = 0; n < x.size(); ++n)
            ASSERT_NEAR (actual[n], expected[n], tolerance) << c.label << " at sample " << n;
    }
}

// The tone-stack impedances turn a delta of R (between nodes B and C), C1 (A-B) and C2 (A-C) into
// a star. Drive the star through the kit and the delta through a trapezoidal nodal analysis (the
// bilinear transform of every capacitor); node C must agree sample by sample.
TEST (WdfKit, ToneStackStarMatchesNodalAnalysisOfItsDelta)
{
    const struct { double T, R, C1, C2, Rs, Rm, Rl; } cases[] = {
        { 1.0 / 44100, 125000, 1e-7, 4.7e-8, 150000, 12500, 1e6 },
        { 1.0 / 96000, 250000, 2.2e-8, 4.7e-9, 33000, 25000, 470000 },
    };

    const auto x = testInput (6000);
    for (const auto& c : cases)
    {
        // Kit: E - Rs - Zb - centre, centre - (Za + Rm) and (Zc + Rl) to ground.
        TerminatedResistor rs (c.Rs, "Rs"), rm (c.Rm, "Rm"), rl (c.Rl, "Rl");
        ToneStack::Za za (c.T, c.R, c.C1, c.C2, "za");
        ToneStack::Zb zb (c.T, c.R, c.C1, c.C2, "zb");
        ToneStack::Zc zc (c.T, c.R, c.C1, c.C2, "zc");
        Serie<ToneStack::Za, TerminatedResistor> branchA (&za, &rm, "branchA");
        Serie<ToneStack::Zc, TerminatedResistor> branchC (&zc, &rl, "branchC");
        Parallel<decltype (branchA), decltype (branchC)> centre (&branchA, &branchC, "centre");
        Serie<ToneStack::Zb, decltype (centre)> star (&zb, &centre, "star");
        Serie<TerminatedResistor, decltype (star)> top (&rs, &star, "top");
        // Rl sits between node C and ground, so its voltage corresponds to vc in the nodal
        // analysis.
        const auto kit = drive (top, x, [&] { return -rl.voltage(); });

        // Nodal analysis over nodes B, A, C with trapezoidal capacitor companions.
        const double gs = 1 / c.Rs, gr = 1 / c.R, gm = 1 / c.Rm, gl = 1 / c.Rl;
        // g1 and g2 are the trapezoidal companion conductances 2C/T.
        const double g1 = 2 * c.C1 / c.T, g2 = 2 * c.C2 / c.T;
        double h1 = 0, h2 = 0; // history currents of C1 (A to B) and C2 (A to C)
        std::vector<double> nodal (x.size());
        for (size_t n = 0; n < x.size(); ++n)
        {
            // Rows are the current sums at B, A and C. Rs feeds B from the source, R joins B and
            // C, C1 joins A and B, C2 joins A and C, and Rm and Rl go to ground from A and C.
            const double m[3][3] = { { gs + gr + g1, -g1, -gr },
                                     { -g1, gm + g1 + g2, -g2 },
                                     { -gr, -g2, gr + gl + g2 } };
            // Each history current enters with opposite signs at its capacitor's two nodes.
            const double rhs[3] = { gs * x[n] - h1, h1 + h2, -h2 };
            const auto det3 = [] (const double a[3][3])
            {
                return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1])
                     - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
                     + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
            };
            double v[3];
            // Solves the 3 x 3 system by Cramer's rule: column col is replaced by rhs.
            for (int col = 0; col < 3; ++col)
            {
                double mc[3][3];
                for (int r = 0; r < 3; ++r)
                    for (int k = 0; k < 3; ++k)
                        mc[r][k] = k == col ? rhs[r] : m[r][k];
                v[col] = det3 (mc) / det3 (m);
            }
            const double vb = v[0], va = v[1], vc = v[2];
            // The capacitor current is g v - h, and the next history is g v + i, as the
            // trapezoidal rule gives.
            const double i1 = g1 * (va - vb) - h1, i2 = g2 * (va - vc) - h2;
            h1 = g1 * (va - vb) + i1;
            h2 = g2 * (va - vc) + i2;
            nodal[n] = vc;
        }

        // This tolerance is looser than for the RC networks, since here two different methods are
        // compared.
        const double tolerance = 1e-9 * peak (nodal);
        for (size_t n = 0; n < x.size(); ++n)
            ASSERT_NEAR (kit[n], nodal[n], tolerance) << "T " << c.T << " sample " << n;
    }
}

TEST (WdfKit, LoadingWaveStateFromElements)
{
    using Right = Serie<TerminatedCapacitor, ResVoltageSource>;
    struct Tree
    {
        TerminatedResistor r { 1000, "r" };
        TerminatedCapacitor c { 1e-6, 1.0 / 44100, "c" };
        ResVoltageSource v { 100, 3, "v" };
        Right s { &c, &v, "s" };
        Parallel<TerminatedResistor, Right> p { &r, &s, "p" };

        Tree()
        {
            // Every wave starts at 7, so an unloaded value shows as 7. v.Vs starts at 3 from its
            // constructor.
            for (WDF* node : std::initializer_list<WDF*> { &r, &c, &v, &s, &p })
                node->a = node->b = 7;
        }
        std::vector<double> state() const { return { p.a, p.b, r.a, r.b, s.a, s.b, c.a, c.b, v.a, v.b, v.Vs }; }
    };

    // Attribute names match exactly, case included: "A" and "vs" are ignored, and a resistor
    // ignores Vs. Children are matched by position, with tags ignored, and text is read by its
    // leading number, so "-2.5e1x" gives -25.
    const struct { const char* label; const char* xml; std::vector<double> expected; } cases[] = {
        { "exact names only", R"(<p a="1" b="2"><r a="3" b="4" A="9" Vs="9"/><s a="5"><c a="6" b="6"/><v b="8" Vs="10" vs="11"/></s></p>)",
          { 1, 2, 3, 4, 5, 7, 6, 6, 7, 8, 10 } },
        { "children by position, tags ignored, a third child ignored", R"(<p><x a="1"/><y a="2"><z a="3"/><z a="4"/><z a="5"/></y><w a="6"/></p>)",
          { 7, 7, 1, 7, 2, 7, 3, 7, 4, 7, 3 } },
        { "an adaptor without children keeps its sub-tree", R"(<p a="1"><r a="2"/><s b="3"/></p>)",
          { 1, 7, 2, 7, 7, 3, 7, 7, 7, 7, 3 } },
        { "values without a leading number read as 0", R"(<p a="abc" b="-2.5e1x"/>)",
          { 0, -25, 7, 7, 7, 7, 7, 7, 7, 7, 3 } },
        { "not-a-number and infinity are no leading number",
          R"(<p a="nan" b="-inf"><r a="Infinity" b="NaN"/><s a="+inf" b=".5"><c a="-.25" b="inf"/><v Vs="-nan"/></s></p>)",
          { 0, 0, 0, 0, 0, 0.5, -0.25, 0, 7, 7, 0 } },
    };

    for (const auto& c : cases)
    {
        Tree t;
        const auto e = juce::parseXML (c.xml);
        ASSERT_NE (e, nullptr) << c.label;
        t.p.set_xml_status (e.get());
        EXPECT_EQ (t.state(), c.expected) << c.label;
    }

    Tree untouched;
    // A null element leaves every value as constructed.
    untouched.p.set_xml_status (nullptr);
    EXPECT_EQ (untouched.state(), Tree().state());

    // A resistor keeps reflecting what its document gave it; a capacitor's loaded a is its memory.
    Tree t;
    const auto e = juce::parseXML (R"(<p><r b="0.5"/><s><c a="2" b="0"/><v/></s></p>)");
    t.p.set_xml_status (e.get());
    IdealVoltageSource source ("E");
    // After loading, the capacitor reflects the a it was given.
    EXPECT_EQ (t.c.reflected(), 2.0);
    for (int n = 0; n < 3; ++n)
        source.cycle (t.p);
    EXPECT_EQ (t.r.b, 0.5);
}

TEST (WdfKit, TriodeLoadsItsSixWavesAndSeedsTheSolver)
{
    TerminatedResistor grid (10, "g"), cathode (100, "k"), plate (90000, "p");
    // The solver gets the same port resistances as the grid, cathode and plate resistors: 10, 100
    // and 90000.
    triodecc_ip_solver solver (params_triodek_model::used(), nullptr, { 10, 100, 90000 }, "solver");

    const struct
    {
        const char* label;
        const char* xml;
        std::array<double, 3> arriving, outgoing;
    } cases[] = {
        { "voltages are not read", R"(<t ag="1" bk="2" ap="300" Vp="4"/>)", { { 1, 5, 300 } }, { { 5, 2, 120 } } },
        { "two letters, case-sensitive", R"(<Other Ag="1" agX="6" a="7" bp="9" bq="3"/>)", { { 6, 5, 5 } }, { { 5, 5, 9 } } },
        { "only port voltages", R"(<t Vg="1" Vk="2" Vp="3"/>)", { { 5, 5, 5 } }, { { 5, 5, 120 } } },
        { "no leading number reads as 0", R"(<t ag="nan" bk="-inf" ap="Infinity" bp="x1"/>)", { { 0, 5, 0 } }, { { 5, 0, 0 } } },
    };

    for (const auto& c : cases)
    {
        triode_cc triode (&solver, &grid, &cathode, &plate, "t");
        // Every wave starts at 5 and the outgoing plate wave at 120, so each loaded value stands
        // out.
        triode.ascendingWaves.fill (5);
        triode.descendingWaves.fill (5);
        triode.descendingWaves[2] = 120;
        // -1 shows whether loading wrote the solver's starting point. In the first case it becomes
        // 0.5 * (300 + 120) / 90000, about 2.33e-3.
        solver.i = -1;

        const auto e = juce::parseXML (c.xml);
        triode.set_xml_status (e.get());
        EXPECT_EQ (triode.ascendingWaves, c.arriving) << c.label;
        EXPECT_EQ (triode.descendingWaves, c.outgoing) << c.label;
        // The solver starts from the plate waves now in the triode.
        EXPECT_DOUBLE_EQ (solver.i, 0.5 * (c.arriving[2] + c.outgoing[2]) / 90000) << c.label;
    }
}
