#include "amp/VKPivotPoint.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
std::unique_ptr<AmpUtilities::PivotPointCollection> makeCurve (float lo, float hi, float knee, float step,
                                                                std::initializer_list<PivotPoint> points)
{
    auto c = std::make_unique<AmpUtilities::PivotPointCollection> (lo, hi, lo, hi, knee, step);
    for (const auto& p : points)
        c->addPoint (p);
    return c;
}

TEST (PivotPointCurves, TableSizes)
{
    const struct { float lo, hi, knee, step; PivotPoint a, b, c; size_t entries; } cases[] = {
        { -60, 0, 1, 0.02f, { -60, -60 }, { -9, -9 }, { 0, -9 }, 3001 },
        { 0, 30, 1, 0.05f, { 0, 0 }, { 15, 15 }, { 30, 21 }, 601 },
        { 0, 100, 1, 0.05f, { 0, 0 }, { 80, 80 }, { 100, 88 }, 2001 },
        { 0, 150, 0.5f, 0.05f, { 0, 0 }, { 100, 100 }, { 150, 112 }, 3001 },
        { 0, 65, 1, 0.05f, { 0, 0 }, { 1.5f, 1.5f }, { 65, 3.1f }, 1301 },
        { 0, 165, 1, 0.05f, { 0, 0 }, { 80, 80 }, { 165, 140 }, 3301 },
        { 0, 15, 1, 0.05f, { 0, 0 }, { 3.5f, 3.5f }, { 15, 10 }, 301 },
        { 0, 4, 1, 0.05f, { 0, 0 }, { 2.4f, 2.4f }, { 4, 2.4f }, 81 },
    };
    for (const auto& c : cases)
    {
        auto curve = makeCurve (c.lo, c.hi, c.knee, c.step, { c.a, c.b, c.c });
        EXPECT_EQ (curve->genLKTable()->values.size(), c.entries);

        // Value tables start at x minimum and repeat their last value up to the end.
        auto v1 = curve->genLKTableV1();
        EXPECT_EQ (v1->values.size(), c.entries);
        EXPECT_EQ (v1->values.front(), (double) c.lo);
        EXPECT_TRUE (std::isfinite (v1->values.back()));
        EXPECT_NEAR (v1->values.back(), c.c.y, 0.05 * (c.hi - c.lo));
    }

    PivotPointCollection compressor (-60, 0, -60, 0, 0.05f);
    EXPECT_EQ (compressor.genLKTable()->values.size(), 1201u);
}

TEST (PivotPointCurves, KneeClippedAtTheRangeEnd)
{
    auto amp = makeCurve (-60, 0, 1, 0.02f, { { -60, -60 }, { -9, -9 }, { 0, -9 } });
    const auto& k = *amp->getGenerator().getCorners().front();
    EXPECT_EQ (k.x0, -39.0f);
    EXPECT_EQ (k.y0, -39.0f);
    EXPECT_EQ (k.x1, 0.0f);
    EXPECT_EQ (k.y1, -9.0f);

    PivotPointCollection plain (-60, 0, -60, 0, 0.05f);
    auto gen = std::make_unique<PathGenerator>();
    gen->kneeWidth = 60.0f;
    gen->kneeHalfWidth = 30.0f;
    gen->xMin = -60.0f;
    gen->xMax = 0.0f;
    plain.setGenerator (std::move (gen));
    plain.addPoint (-60, -60);
    plain.addPoint (-9, -9);
    plain.addPoint (0, -9);
    plain.updatePivotPoints();
    const auto& pk = *plain.getGenerator()->getCorners().front();
    EXPECT_EQ (pk.x0, -60.0f);
    EXPECT_EQ (pk.y0, -60.0f);

    // Below the knee the gain table is the identity, at the top it reaches the threshold.
    auto t = amp->genLKTable();
    EXPECT_NEAR (t->lookup (-50.0), 1.0, 1e-5);
    EXPECT_NEAR (t->lookup (0.0), std::pow (10.0, -9.0 / 20.0), 1e-3);
    auto pt = plain.genLKTable();
    EXPECT_NEAR (pt->lookup (0.0), std::pow (10.0, -9.0 / 20.0), 1e-3);
}

TEST (PivotPointCurves, NarrowKneesOverlapsAndEqualX)
{
    // A half width below 1 draws no arc: the table follows the lines exactly.
    auto straight = makeCurve (0, 10, 0.09f, 0.05f, { { 0, 0 }, { 5, 5 }, { 10, 7.5f } });
    auto t = straight->genLKTableV1();
    EXPECT_NEAR (t->lookup (2.5), 2.5, 1e-4);
    EXPECT_NEAR (t->lookup (7.5), 6.25, 1e-4);

    // Overlapping knees meet at the midpoint of the first's end and the second's start.
    auto overlap = makeCurve (0, 100, 0.5f, 0.05f, { { 0, 0 }, { 40, 40 }, { 60, 50 }, { 100, 50 } });
    const auto& corners = overlap->getGenerator().getCorners();
    ASSERT_EQ (corners.size(), 2u);
    EXPECT_EQ (corners[0]->x1, corners[1]->x0);
    EXPECT_EQ (corners[0]->x1, 50.0f);

    // Equal x keeps both points, older first, and no segment joins them.
    auto dup = makeCurve (0, 10, 0.0f, 0.05f, { { 0, 0 }, { 5, 5 }, { 5, 1 }, { 10, 1 } });
    ASSERT_EQ (dup->getPoints().size(), 4u);
    EXPECT_EQ (dup->getPoints()[1]->y, 5.0f);
    EXPECT_EQ (dup->getGenerator().getSegments().size(), 2u);
}

TEST (PivotPointCurves, PointPastTheRangeNeverWritesPastTheTable)
{
    auto wide = makeCurve (0, 10, 0.0f, 0.05f, { { 0, 0 }, { 5, 5 }, { 40, 6 } });
    auto t = wide->genLKTableV1();
    EXPECT_EQ (t->values.size(), 201u);
    EXPECT_TRUE (std::isfinite (t->values.back()));
}

TEST (PivotPointCurves, CubicSolvedForY)
{
    // A knee from (0, 0) through control (1, 1) to (2, 1): symmetric in x, so x = 1 is t = 0.5.
    CurvePath arc { CurvePath::cubicTo, 1.0f, 1.0f, 2.0f, 1.0f };
    EXPECT_NEAR (solveYFromXOnCubicCurve (arc, { 0.0f, 0.0f }, 1.0f), 0.875, 1e-9);
    EXPECT_NEAR (solveYFromXOnCubicCurve (arc, { 0.0f, 0.0f }, 0.0f), 0.0, 1e-9);
}
} // namespace
