/*
 * Turns pivot points into a piecewise-linear curve with rounded knees, and samples that curve into
 * lookup tables. PathGenerator first builds straight segments between consecutive points and a
 * corner around each junction, then turns them into a drawable path of moveTo, lineTo and cubicTo
 * entries. vkSampleCurve walks that path at a fixed step and stores either the curve's value or
 * the gain that moves each input level onto the curve. The path is rebuilt and read under the
 * generator's lock. Both collection classes keep the points; the AmpUtilities one keeps them
 * sorted, rebuilds its generator and caches sampled tables.
 */
#include "amp/VKPivotPoint.h"

#include "amp/Butterworth.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <mutex>
#include <stdexcept>

void PathGenerator::updatePivotPoints (const std::list<std::unique_ptr<PivotPoint>>& points)
{
    std::vector<const PivotPoint*> v;
    for (const auto& p : points)
        v.push_back (p.get());
    updatePivotPoints (v);
}

void PathGenerator::updatePivotPoints (const std::vector<const PivotPoint*>& points)
{
    // Fewer than two points leave the previous segments, corners and path untouched.
    if (points.size() < 2)
        return;

    segments.clear();
    corners.clear();

    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        const auto& a = *points[i];
        const auto& b = *points[i + 1];
        const float dx = b.x - a.x;
        // Pairs whose x does not increase by more than 1e-9 make no segment, so a vertical step
        // never produces an infinite slope.
        if (dx > 1e-9f)
            segments.push_back (std::make_unique<PivotSegment> (PivotSegment { a.x, a.y, b.x, b.y, (b.y - a.y) / dx }));
    }

    if (segments.size() >= 2)
    {
        // The half-width is truncated toward zero: a kneeFactor of 1.0 over -60..0 gives a
        // kneeWidth of 60 and w = 30, while a half-width of 0.6 gives w = 0. That yields corners
        // with x0 == x1, and updatePath draws no arc for them.
        const float w = std::trunc (kneeHalfWidth);

        // Each knee sits where two segments meet, so a pair of points that made no segment
        // cannot shift the knees off their points.
        for (size_t k = 1; k < segments.size(); ++k)
        {
            const auto& in = *segments[k - 1];
            const auto& out = *segments[k];
            const float px = in.x1, py = in.y1;
            // The corner runs from w before the pivot along the incoming slope to w after it along
            // the outgoing slope, with the pivot kept as the arc's control point.
            corners.push_back (std::make_unique<PivotCorner> (PivotCorner {
                px - w, py - in.slope * w, px, py, px + w, py + w * out.slope, in.slope, out.slope }));
        }

        if (everyKnee)
        {
            for (size_t k = 0; k + 1 < corners.size(); ++k)
            {
                auto& c = *corners[k];
                auto& next = *corners[k + 1];
                // Neighbouring knees that overlap are cut at the midpoint of their facing ends, so
                // one ends exactly where the next begins.
                if (c.x1 > next.x0)
                {
                    const float x = (c.x1 + next.x0) * 0.5f;
                    const float y = (c.y1 + next.y0) * 0.5f;
                    c.x1 = next.x0 = x;
                    c.y1 = next.y0 = y;
                }
            }
        }

        auto& first = *corners.front();
        // A first knee starting left of xMin is pulled back onto the incoming line at xMin. With
        // single-knee drawing, it also keeps a full kneeWidth after that start.
        if (xMin > first.x0)
        {
            first.x0 = xMin;
            first.y0 = first.py - (first.px - xMin) * first.slopeIn;
            if (! everyKnee)
            {
                first.x1 = xMin + kneeWidth;
                first.y1 = (first.x1 - first.px) * first.slopeOut + first.py;
            }
        }

        auto& last = *corners.back();
        // The same clamp at the right end: the last knee stops at xMax on its outgoing line.
        if (last.x1 > xMax)
        {
            last.x1 = xMax;
            last.y1 = (xMax - last.px) * last.slopeOut + last.py;
            if (! everyKnee)
            {
                last.x0 = xMax - kneeWidth;
                last.y0 = last.py - (last.px - last.x0) * last.slopeIn;
            }
        }
    }

    updatePath();
}

void PathGenerator::updatePath()
{
    // vkSampleCurve holds this same lock while it walks the path, so a table is never sampled from
    // a half-built path.
    const juce::ScopedLock sl (lock);
    path.clear();

    // A curve needs at least one segment to start from.
    if (segments.empty())
        return;

    auto add = [this] (int kind, float a, float b, float c = 0.0f, float d = 0.0f) {
        path.push_back (std::make_unique<CurvePath> (CurvePath { kind, a, b, c, d }));
    };

    const auto& s0 = *segments.front();
    const auto& sLast = *segments.back();
    add (CurvePath::moveTo, s0.x0, s0.y0);

    if (corners.empty())
    {
        add (CurvePath::lineTo, sLast.x1, sLast.y1);
        return;
    }

    const auto& c0 = *corners.front();
    add (CurvePath::lineTo, c0.x0, c0.y0);

    // Without everyKnee only the first corner is rounded; from its end the path goes straight to
    // the last segment's end.
    const size_t drawn = everyKnee ? corners.size() : 1;
    for (size_t k = 0; k < drawn; ++k)
    {
        const auto& c = *corners[k];
        // A gap between two knees is bridged by a straight line on the segment between them.
        if (k > 0 && c.x0 > corners[k - 1]->x1)
            add (CurvePath::lineTo, c.x0, c.y0);
        if (c.x1 != c.x0)
            add (CurvePath::cubicTo, c.px, c.py, c.x1, c.y1);
    }

    add (CurvePath::lineTo, sLast.x1, sLast.y1);
}

//==============================================================================
namespace
{
// Decibels to linear gain, with -100 dB and below treated as silence: -6 dB gives about 0.501.
double gainOf (double db) { return db > -100.0 ? std::pow (10.0, db / 20.0) : 0.0; }

double bezierY (double y0, double cy, double ey, double t)
{
    const double u = 1.0 - t;
    // Both inner control points are the pivot's y, matching the cubicTo entries that updatePath
    // writes with one control point.
    return y0 * u * u * u + cy * (3.0 * u * u * t + 3.0 * u * t * t) + ey * t * t * t;
}

// Newton's method on t^3 - b t^2 + b t + h; keeps the start when no step settles.
double newtonT (double b, double h, double start)
{
    double t = start;
    for (int k = 0; k < 10; ++k)
    {
        // With both x controls at the pivot, x(t) - x0 = b·span·(t - t²) + span·t³. Dividing by
        // span gives t³ - b t² + b t + h = 0, where h = (x0 - x) / span.
        const double f = ((t - b) * t + b) * t + h;
        const double fp = (3.0 * t - 2.0 * b) * t + b;
        if (fp == 0.0)
            break;
        const double next = t - f / fp;
        // Stops on a relative change under 0.1% of t. After ten steps or a flat derivative it
        // returns the starting guess, which the caller reused from the previous sample.
        if (std::abs (next - t) < 0.001 * std::abs (t))
            return next;
        t = next;
    }
    return start;
}
} // namespace

double solveYFromXOnCubicCurve (const CurvePath& e, const PivotPoint& start, float x)
{
    using Dsp::complex_t;
    const float x0 = start.x, y0 = start.y, cx = e.a, cy = e.b, ex = e.c, ey = e.d;

    // The coefficients, in ascending powers of t, form x(t) - x for this arc: (x0 - x) + 3(cx -
    // x0)(t - t²) + (ex - x0)t³.
    const float a1f = (x0 - cx) * -3.0f;
    const complex_t a[4] = { complex_t (x0 - x), complex_t (a1f), complex_t (-a1f), complex_t (ex - x0) };

    try
    {
        complex_t ad[4] = { a[0], a[1], a[2], a[3] };
        complex_t roots[3];
        int its = 0;

        // Finds one root of the remaining polynomial, zeroes a negligible imaginary part, then
        // divides that root out so the next pass searches a polynomial one degree lower.
        for (int j = 2; j >= 0; --j)
        {
            complex_t r = 0.0;
            Dsp::RootFinderBase::laguerre (j + 1, ad, r, its);
            if (std::abs (r.imag()) <= 2e-30 * std::abs (r.real()))
                r = complex_t (r.real(), 0.0);
            roots[j] = r;

            complex_t b = ad[j + 1];
            for (int jj = j; jj >= 0; --jj)
            {
                const complex_t c = ad[jj];
                ad[jj] = b;
                b = r * b + c;
            }
        }

        // Each root is polished against the full cubic to undo rounding from the deflation.
        for (auto& r : roots)
            Dsp::RootFinderBase::laguerre (3, a, r, its);

        // Insertion sort by imaginary part, largest first.
        for (int i = 1; i < 3; ++i)
        {
            const auto r = roots[i];
            int k = i - 1;
            for (; k >= 0 && roots[k].imag() < r.imag(); --k)
                roots[k + 1] = roots[k];
            roots[k + 1] = r;
        }

        double t = -1.0;
        for (const auto& r : roots)
            if (r.imag() <= 1e-10 && r.real() >= 0.0 && r.real() <= 1.0)
            {
                t = r.real();
                break;
            }

        // When no root has t in [0, 1], the result is 1.0 rather than a point on the arc. A
        // std::logic_error from the root finder yields 0.0.
        if (t < 0.0)
            return 1.0;

        return bezierY (y0, cy, ey, t);
    }
    catch (const std::logic_error&)
    {
        return 0.0;
    }
}

std::unique_ptr<LKTable> vkSampleCurve (PathGenerator& generator, const PivotPoint& first,
                                        float xMin, float xMax, float step, LKTableMode mode)
{
    auto table = std::make_unique<LKTable>();
    // One entry per step, both ends included: -60..0 at a step of 0.5 gives 121 entries, and there
    // is always at least one.
    const int n = static_cast<int> ((xMax - xMin) / step) + 1;
    table->values.assign ((size_t) std::max (n, 1), 0.0);
    table->xStart = xMin;
    table->step = step;
    table->invStep = 1.0 / step;

    auto& values = table->values;
    const bool storesGain = mode != LKTableMode::values;
    // Entry 0 holds the first point's own gain, y - x in dB, in the gain modes, and xMin in the
    // values mode.
    values[0] = storesGain ? (double) ((first.y - first.x) > -100.0f ? std::pow (10.0f, (first.y - first.x) / 20.0f) : 0.0f)
                           : (double) xMin;

    auto store = [&] (int j, double curveValue, float x) {
        // Gain modes store the linear gain from the input level to the curve: x = -20 with a curve
        // value of -26 stores gainOf(-6), about 0.501.
        values[(size_t) j] = storesGain ? gainOf (curveValue - x) : curveValue;
    };

    const juce::ScopedLock sl (generator.getLock());

    PivotPoint cur = first;
    float x = xMin + step;
    int j = 1;

    // Every write is bounded by the table: a point past xMax would otherwise run off its end.
    for (const auto& e : generator.getPath())
    {
        // Sampling stops once x passes xMax or every entry is written; remaining path entries are
        // ignored.
        if (x > xMax || j >= n)
            break;

        if (e->kind == CurvePath::lineTo)
        {
            const float ex = e->a, ey = e->b;
            if (std::abs (ex - cur.x) >= 1e-10f)
            {
                const float s = (ey - cur.y) / (ex - cur.x);
                // The 1e-6 tolerance lets a sample that lands on the line's end by rounding still
                // take this line's value.
                for (; x - ex < 1e-6f && j < n; x += step, ++j)
                    store (j, (x - cur.x) * s + cur.y, x);
            }
        }
        else if (e->kind == CurvePath::cubicTo)
        {
            const float ex = e->c, ey = e->d;
            const double span = (double) ex - cur.x;
            // b is the control point's offset from the arc start, scaled as in newtonT. t starts
            // near 0 and each sample starts from the previous sample's t, since x rises with t.
            const double b = 3.0 * ((double) e->a - cur.x) / span;
            double t = 0.001;

            for (; x <= ex && j < n; x += step, ++j)
            {
                double y;
                if (mode == LKTableMode::gainNewton)
                {
                    t = newtonT (b, ((double) cur.x - x) / span, t);
                    y = bezierY (cur.y, e->b, ey, t);
                }
                else
                {
                    y = solveYFromXOnCubicCurve (*e, cur, x);
                }
                store (j, y, x);
            }
        }
        else
        {
            // A moveTo writes nothing and leaves cur at its current point.
            continue;
        }

        // The next element starts from this one's end point.
        cur = { e->kind == CurvePath::cubicTo ? e->c : e->a, e->kind == CurvePath::cubicTo ? e->d : e->b };
    }

    // Entries the walk did not reach (a curve ending in an arc can overshoot its end by a
    // rounding error) repeat the last value; a gain of 0 there would duck the loudest samples.
    for (int k = std::max (j, 1); k < n; ++k)
        values[(size_t) k] = values[(size_t) k - 1];

    return table;
}

//==============================================================================
PivotPointCollection::PivotPointCollection (float xMin_, float xMax_, float yMin_, float yMax_, float step_)
    : xMin (xMin_), xMax (xMax_), yMin (yMin_), yMax (yMax_), step (step_)
{
}

void PivotPointCollection::addPoint (float x, float y)
{
    points.push_back (std::make_unique<PivotPoint> (PivotPoint { x, y }));
}

void PivotPointCollection::updatePivotPoints()
{
    if (generator != nullptr)
        generator->updatePivotPoints (points);
}

std::unique_ptr<LKTable> PivotPointCollection::genLKTable()
{
    // With no points, the first point is (xMin, xMin), a gain of 1. Without a generator the empty
    // path writes nothing, so every entry repeats entry 0.
    const PivotPoint first = points.empty() ? PivotPoint { xMin, xMin } : *points.front();
    if (generator == nullptr)
    {
        PathGenerator empty;
        return vkSampleCurve (empty, first, xMin, xMax, step, LKTableMode::gainNewton);
    }
    return vkSampleCurve (*generator, first, xMin, xMax, step, LKTableMode::gainNewton);
}

//==============================================================================
namespace AmpUtilities
{
PivotPointCollection::PivotPointCollection (float xMin_, float xMax_, float yMin_, float yMax_, float kneeFactor_, float step_)
    : xMin (xMin_), xMax (xMax_), yMin (yMin_), yMax (yMax_), kneeFactor (kneeFactor_), step (step_),
      generator (std::make_unique<PathGenerator>())
{
    // The knee width is a share of the x range: 0.02 over -60..0 gives 1.2, and a half-width of
    // 0.6.
    generator->kneeWidth = kneeFactor * (xMax - xMin);
    generator->kneeHalfWidth = generator->kneeWidth * 0.5f;
    generator->xMin = xMin;
    generator->xMax = xMax;
}

void PivotPointCollection::addPoint (const PivotPoint& point, bool)
{
    points.push_back (std::make_unique<PivotPoint> (point));
    // A stable sort keeps points that sortPoints ranks equal in insertion order; the generator is
    // rebuilt at once.
    std::stable_sort (points.begin(), points.end(), sortPoints);
    updatePivotPoints();
}

void PivotPointCollection::movePoint (int index, const PivotPoint& point, bool update)
{
    if (index < 0 || index >= (int) points.size())
        return;

    *points[(size_t) index] = point;
    // After re-sorting, index may no longer name the moved point.
    std::stable_sort (points.begin(), points.end(), sortPoints);
    // With update false, the generator keeps its old path until updatePivotPoints runs, and the
    // collection is marked stale.
    if (update)
        updatePivotPoints();
    else
        generatorStale = true;
}

void PivotPointCollection::updatePivotPoints()
{
    generatorStale = false;
    std::vector<const PivotPoint*> v;
    for (const auto& p : points)
        v.push_back (p.get());
    generator->updatePivotPoints (v);
}

std::unique_ptr<LKTable> PivotPointCollection::genLKTable()
{
    return sampledTable (LKTableMode::gainRoots);
}

std::unique_ptr<LKTable> PivotPointCollection::genLKTableV1()
{
    return sampledTable (LKTableMode::values);
}

std::unique_ptr<LKTable> PivotPointCollection::sampledTable (LKTableMode mode)
{
    const PivotPoint first = points.empty() ? PivotPoint { xMin, xMin } : *points.front();
    // While stale, the generator's path no longer matches the points that form the cache key, so
    // the table is sampled but never cached.
    if (generatorStale)
        return vkSampleCurve (*generator, first, xMin, xMax, step, mode);

    // The table is a function of the ranges, the points and the mode alone. The heads build
    // many models on the same few curves: each distinct curve is sampled once per process.
    std::vector<float> key { (float) mode, xMin, xMax, yMin, yMax, kneeFactor, step };
    for (const auto& p : points)
    {
        key.push_back (p->x);
        key.push_back (p->y);
    }

    // The mutex and map are shared by every collection in the process, and nothing here removes an
    // entry.
    static std::mutex lock;
    static std::map<std::vector<float>, LKTable> sampled;
    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto found = sampled.find (key);
        if (found != sampled.end())
            return std::make_unique<LKTable> (found->second);
    }

    // Sampling runs outside the lock, so two threads may sample the same key; emplace keeps the
    // first table stored and drops the later one.
    auto table = vkSampleCurve (*generator, first, xMin, xMax, step, mode);
    const std::lock_guard<std::mutex> guard (lock);
    sampled.emplace (std::move (key), *table);
    return table;
}
} // namespace AmpUtilities
