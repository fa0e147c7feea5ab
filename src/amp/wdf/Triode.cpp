/*
 * Solves the triode's plate-port current for the arriving waves, and saves and restores the root's
 * waves. Callers run a damped Newton solve that first assumes no grid current and, where it fails,
 * again with the grid clamped through Rgk. Each converged step stores the port voltages that the
 * root reflects from. The table builder runs the same solves over a grid of waves.
 */
#include "amp/wdf/Triode.h"

#include <cmath>
#include <limits>

namespace
{
// The unused slot is 1e-9. The three reciprocals are taken once so that evaluate multiplies
// instead of dividing on every Newton step.
constexpr params_TriodeK_struct makeRecord (double mu, double ex, double kg1, double kp, double kvb, double rgk)
{
    return { mu, ex, kg1, kp, kvb, rgk, 1e-9, 1.0 / mu, 1.0 / kg1, 1.0 / kp };
}
} // namespace

const params_TriodeK_struct params_triodek_model::array_params_triodek_struct[2] = {
    makeRecord (63.24, 1.338, 306.7, 208.5, 2363.0, 2000.0),
    makeRecord (108.93, 0.988, 389.8, 677.7, 10751.0, 2000.0),
};

// Every coefficient below is fixed here from the port resistances, so a stage whose port
// resistances change needs a new solver.
triodecc_ip_solver::triodecc_ip_solver (const params_TriodeK_struct* m, interpolator3d_node* t,
                                        const std::array<double, 3>& ports, const juce::String& solverName)
    : name (solverName), model (m), portRes { ports[0], ports[1], ports[2] }, table (t)
{
    exOverKg1 = model->Ex / model->Kg1;

    const double Rg = portRes[0], Rp = portRes[2];
    Rk = portRes[1];
    d = 1.0 / (Rg + model->Rgk + Rk);
    inverseRg = 1.0 / Rg;
    RkPlusRp = Rk + Rp;
    RkRgkD = Rk * model->Rgk * d;
    gridSlopeH = (1.0 - d * Rk) * Rk + Rp;
    RgD = Rg * d;
    RgkPlusRkD = (model->Rgk + Rk) * d;
    minusRkRgD = -Rk * Rg * d;
}

triodecc_ip_solver::Evaluation triodecc_ip_solver::evaluate (double ag, double ak, double ap, double current,
                                                             bool withGridCurrent) const noexcept
{
    const auto& p = *model;
    const double Rp = portRes[2];
    // Follows from i = (V_p - a_p)/R_p. The h and m below are dV_pk/di and dV_gk/di in the chosen
    // regime.
    const double vp = ap + Rp * current;
    double vg, vk, h, m;
    if (withGridCurrent)
    {
        // The conducting grid is a vGamma source behind Rgk. Solving the grid node between the
        // grid port (R_g) and the cathode port (R_k) gives V_g linear in i, and the grid current
        // then loads the cathode.
        vg = (vGamma + ak) * RgD + RgkPlusRkD * ag + minusRkRgD * current;
        vk = ak + Rk * (-(vg - ag) * inverseRg - current);
        h = gridSlopeH;
        m = RkRgkD;
    }
    else
    {
        vg = ag;
        vk = ak - Rk * current;
        h = RkPlusRp;
        m = Rk;
    }

    const double vpk = vp - vk;
    const double vgk = vg - vk;
    // Koren's x = Kp(1/mu + V_gk/sqrt(Kvb + V_pk^2)); u and s keep 1/(V_pk^2 + Kvb) and its root
    // for the derivative.
    const double u = 1.0 / (vpk * vpk + p.Kvb);
    const double s = std::sqrt (u);
    const double x = p.Kp * (p.inverseMu + vgk * s);

    // ln(1 + e^x) and e^x/(1 + e^x), written so that a grid far above the cathode does not
    // overflow into a failed solve.
    double L, logistic;
    // Above 30, ln(1 + e^x) = x + ln(1 + e^-x) with e^-x below 1e-13, so x + e^-x is exact to
    // double precision and the logistic rounds to 1.
    if (x > 30.0)
    {
        L = x + std::exp (-x);
        logistic = 1.0;
    }
    else
    {
        const double e = std::exp (x);
        L = std::log1p (e);
        logistic = e / (1.0 + e);
    }

    // f = i + (2/Kg1) E1^Ex is zero at the current Koren's law gives, which is negative like i.
    // E1Prime is dE1/di by the chain rule through V_pk (slope h) and V_gk (slope m), and E1^(Ex-1)
    // serves both returned values.
    const double E1 = L * vpk * p.inverseKp;
    const double P = std::pow (E1, p.Ex - 1.0);
    const double E1Prime = L * h * p.inverseKp + logistic * vpk * s * (m - vgk * h * vpk * u);
    return { current + 2.0 * p.inverseKg1 * E1 * P, 1.0 + 2.0 * exOverKg1 * P * E1Prime };
}

void triodecc_ip_solver::setVoltages (double ag, double ak, double ap, double current, bool withGridCurrent) noexcept
{
    Vp = ap + portRes[2] * current;
    if (withGridCurrent)
    {
        Vg = (vGamma + ak) * RgD + RgkPlusRkD * ag + minusRkRgD * current;
        jg = (Vg - ag) * inverseRg;
        Vk = ak + Rk * (-jg - current);
    }
    else
    {
        Vg = ag;
        Vk = ak - Rk * current;
    }
}

template <bool withGridCurrent>
double triodecc_ip_solver::cutOffCurrent (double ag, double ak, double ap) noexcept
{
    if (! withGridCurrent)
        Vg = ag;

    // V_pk is linear in i with slope h. Koren's equation has no value once V_pk reaches zero, and
    // Newton on its concave curve overshoots there from a start near zero current when the tube
    // is driven hard: a step (or start) past that cut-off goes halfway to it instead.
    const double h = withGridCurrent ? gridSlopeH : RkPlusRp;
    setVoltages (ag, ak, ap, 0.0, withGridCurrent);
    const double vpkAtZero = Vp - Vk;
    // V_pk(i) = vpkAtZero + h i reaches zero at -vpkAtZero/h; for example, 300 V at zero current
    // with h = 100000 Ω gives -0.003 A. When V_pk is already not positive at zero current, minus
    // infinity disables the bound.
    return vpkAtZero > 0.0 ? -vpkAtZero / h : -std::numeric_limits<double>::infinity();
}

template <bool withGridCurrent>
forcedinline bool triodecc_ip_solver::step (double ag, double ak, double ap, double cutOff) noexcept
{
    // The port voltages are set once the step converges (a solve that does not leaves its own).
    const double current = i <= cutOff ? 0.5 * cutOff : i;
    const auto e = evaluate (ag, ak, ap, current, withGridCurrent);
    f = e.f;
    fPrime = e.derivative;
    double next = current - f / fPrime;
    // For example, starting from -0.002 A with a cut-off of -0.003 A, a Newton result of -0.004 A
    // becomes -0.0025 A, so V_pk stays positive and E1^Ex stays defined.
    if (next <= cutOff)
        next = 0.5 * (current + cutOff);
    // i keeps every step, so the next step continues from it. The solve has converged once the
    // step is under 1e-5 of the new current's magnitude.
    i = next;
    if (std::fabs (next) * 1e-5 > std::fabs (next - current))
    {
        setVoltages (ag, ak, ap, next, withGridCurrent);
        return true;
    }
    return false;
}

// In the grid-current regime a failure leaves zero current and the arriving waves as port
// voltages, so reflect returns each wave unchanged. Without grid current only i is set, to 0.001,
// which is where the following grid-current solve starts.
template <bool withGridCurrent>
void triodecc_ip_solver::giveUp (double ag, double ak, double ap) noexcept
{
    if (withGridCurrent)
    {
        i = 0.0;
        jg = 0.0;
        Vg = ag;
        Vk = ak;
        Vp = ap;
    }
    else
    {
        i = 0.001;
    }
}

template <bool withGridCurrent>
bool triodecc_ip_solver::solve (double ag, double ak, double ap) noexcept
{
    const double cutOff = cutOffCurrent<withGridCurrent> (ag, ak, ap);
    for (int iteration = 0; iteration < maxIterations; ++iteration)
        if (step<withGridCurrent> (ag, ak, ap, cutOff))
            return true;
    giveUp<withGridCurrent> (ag, ak, ap);
    return false;
}

// Interleaves both sides' steps until each side has converged or used maxIterations. A side that
// failed then gets giveUp<false> and the grid-current solve, as solve<false> followed by
// solve<true> would do.
void triodecc_ip_solver::solveBoth (triodecc_ip_solver& left, triodecc_ip_solver& right, const std::array<double, 3>& wavesL,
                                    const std::array<double, 3>& wavesR, bool& okL, bool& okR) noexcept
{
    const double agL = wavesL[0], akL = wavesL[1], apL = wavesL[2];
    const double agR = wavesR[0], akR = wavesR[1], apR = wavesR[2];
    const double cutOffL = left.cutOffCurrent<false> (agL, akL, apL);
    const double cutOffR = right.cutOffCurrent<false> (agR, akR, apR);
    okL = okR = false;
    bool runL = true, runR = true;
    for (int iteration = 0; runL || runR; ++iteration)
    {
        if (runL)
        {
            if (iteration >= left.maxIterations)
                runL = false;
            else if (left.step<false> (agL, akL, apL, cutOffL))
                runL = false, okL = true;
        }
        if (runR)
        {
            if (iteration >= right.maxIterations)
                runR = false;
            else if (right.step<false> (agR, akR, apR, cutOffR))
                runR = false, okR = true;
        }
    }
    if (! okL)
    {
        left.giveUp<false> (agL, akL, apL);
        okL = left.solve<true> (agL, akL, apL);
    }
    if (! okR)
    {
        right.giveUp<false> (agR, akR, apR);
        okR = right.solve<true> (agR, akR, apR);
    }
}

bool triodecc_ip_solver::solve_ip_without_grid_current (double ag, double ak, double ap) noexcept
{
    return solve<false> (ag, ak, ap);
}

bool triodecc_ip_solver::solve_ip_with_grid_current (double ag, double ak, double ap) noexcept
{
    return solve<true> (ag, ak, ap);
}

double triodecc_ip_solver::solveForTable (double ag, double ak, double ap) noexcept
{
    // The warm start carried over from the previous grid point can be far from this one (a new
    // row starts where the last one ended); each solve gets a second chance from zero current.
    const auto solveTwice = [&] (bool withGridCurrent)
    {
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            if (attempt == 1)
                i = 0.0;
            if (withGridCurrent ? solve_ip_with_grid_current (ag, ak, ap) : solve_ip_without_grid_current (ag, ak, ap))
                return true;
        }
        return false;
    };

    // The result without grid current counts only while V_gk stays at or below vGamma. Above it
    // that regime's assumption fails, and the grid-current solve decides the point.
    if (solveTwice (false) && Vg - Vk <= vGamma)
        return i;
    if (solveTwice (true))
        return i;

    i = 0.0;
    return std::numeric_limits<double>::quiet_NaN();
}

juce::String triodecc_ip_solver::export_table (const juce::String& path, const TriodeTableRanges& ranges) const
{
    // A copy computes, so the stage's own warm start stays as it was.
    triodecc_ip_solver worker (*this);
    // The callback gets the coordinates in the order cathode, plate, grid, hence ag = x2, ak = x0,
    // ap = x1.
    return TriodeTableFile::write (juce::File (path), ranges, [&worker] (float x0, float x1, float x2)
    {
        return (float) worker.solveForTable (x2, x0, x1);
    });
}

bool triodecc_ip_solver::export_table (juce::OutputStream& out, const TriodeTableRanges& ranges) const
{
    triodecc_ip_solver worker (*this);
    return TriodeTableFile::write (out, ranges, [&worker] (float x0, float x1, float x2)
    {
        return (float) worker.solveForTable (x2, x0, x1);
    });
}

//==============================================================================
void triode_cc::set_xml_status (const juce::XmlElement* e)
{
    if (e == nullptr)
        return;

    for (int k = 0; k < e->getNumAttributes(); ++k)
    {
        const auto& attributeName = e->getAttributeName (k);
        // Only "a" or "b" followed by "g", "k" or "p" is read, so the "Vg" to "Vp" attributes that
        // add_xml_status writes are skipped.
        if (attributeName.length() < 2)
            continue;

        const auto kind = attributeName[0];
        const auto port = attributeName[1];
        auto* waves = kind == 'a' ? &ascendingWaves : kind == 'b' ? &descendingWaves : nullptr;
        const int index = port == 'g' ? 0 : port == 'k' ? 1 : port == 'p' ? 2 : -1;
        if (waves != nullptr && index >= 0)
            (*waves)[(size_t) index] = wdfNumberValue (e->getAttributeValue (k));
    }

    // The plate-port current these waves describe starts the next solve.
    solver->i = 0.5 * (ascendingWaves[2] + descendingWaves[2]) / portRes[2];
    // Equal currents make the first startFromTrend repeat this value rather than extrapolate a
    // slope.
    solver->previousCurrent = solver->i;
}

void triode_cc::add_xml_status (juce::XmlElement& parent) const
{
    auto* e = parent.createNewChildElement (name);
    static const char* const arriving[] = { "ag", "ak", "ap" };
    static const char* const outgoing[] = { "bg", "bk", "bp" };
    static const char* const voltages[] = { "Vg", "Vk", "Vp" };
    for (int k = 0; k < 3; ++k)
        e->setAttribute (arriving[k], wdfNumberText (ascendingWaves[(size_t) k]));
    for (int k = 0; k < 3; ++k)
        e->setAttribute (outgoing[k], wdfNumberText (descendingWaves[(size_t) k]));
    for (int k = 0; k < 3; ++k)
        e->setAttribute (voltages[k], wdfNumberText (0.5 * (ascendingWaves[(size_t) k] + descendingWaves[(size_t) k])));
}

void triode_cc::clear_waves() noexcept
{
    ascendingWaves.fill (0.0);
    descendingWaves.fill (0.0);
    solver->i = 0.0;
    solver->previousCurrent = 0.0;
}
