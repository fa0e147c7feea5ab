#pragma once

#include "amp/VKLKTable.h"

#include <juce_core/juce_core.h>

#include <list>
#include <memory>
#include <vector>

// Transfer curves drawn through pivot points, straight between points and rounded by a cubic
// knee at every inner point, sampled into lookup tables. Table building allocates and runs off
// the audio thread.

struct PivotPoint
{
    float x = 0.0f, y = 0.0f;
};

struct PivotSegment
{
    float x0, y0, x1, y1, slope;
};

struct PivotCorner
{
    float x0, y0, px, py, x1, y1, slopeIn, slopeOut;
};

struct CurvePath
{
    enum Kind { moveTo = 0, lineTo = 1, cubicTo = 2 };
    int kind;
    float a, b, c, d;
};

// The compressor's generator: draws only the first knee and re-anchors clipped knees at full width.
class PathGenerator
{
public:
    PathGenerator() = default;
    virtual ~PathGenerator() = default;

    void updatePivotPoints (const std::vector<const PivotPoint*>& points);
    void updatePivotPoints (const std::list<std::unique_ptr<PivotPoint>>& points);
    void updatePath();

    float kneeWidth = 0.0f;
    float kneeHalfWidth = 0.0f;
    float xMin = 0.0f;
    float xMax = 0.0f;

    juce::CriticalSection& getLock() noexcept { return lock; }
    const std::vector<std::unique_ptr<PivotSegment>>& getSegments() const noexcept { return segments; }
    const std::vector<std::unique_ptr<PivotCorner>>& getCorners() const noexcept { return corners; }
    const std::vector<std::unique_ptr<CurvePath>>& getPath() const noexcept { return path; }

protected:
    // The amp chain's generator draws every knee and resolves overlaps.
    bool everyKnee = false;

private:
    juce::CriticalSection lock;
    std::vector<std::unique_ptr<PivotSegment>> segments;
    std::vector<std::unique_ptr<PivotCorner>> corners;
    std::vector<std::unique_ptr<CurvePath>> path;
};

// How knees are solved and what the table holds.
enum class LKTableMode { gainNewton, gainRoots, values };

// Samples a generator's path into a table over [xMin, xMax] with the given step.
std::unique_ptr<LKTable> vkSampleCurve (PathGenerator& generator, const PivotPoint& first,
                                        float xMin, float xMax, float step, LKTableMode mode);

// y of a cubic-to element at x, by the roots of its x polynomial.
double solveYFromXOnCubicCurve (const CurvePath& element, const PivotPoint& start, float x);

// The compressor's curve: points in list order, its owner creates the generator.
class PivotPointCollection
{
public:
    PivotPointCollection (float xMin, float xMax, float yMin, float yMax, float step);

    void addPoint (float x, float y);
    void setGenerator (std::unique_ptr<PathGenerator> g) { generator = std::move (g); }
    PathGenerator* getGenerator() noexcept { return generator.get(); }
    void updatePivotPoints();

    std::unique_ptr<LKTable> genLKTable();

    std::list<std::unique_ptr<PivotPoint>> points;
    float xMin, xMax, yMin, yMax, step;

private:
    std::unique_ptr<PathGenerator> generator;
};

namespace AmpUtilities
{
class PathGenerator : public ::PathGenerator
{
public:
    PathGenerator() { everyKnee = true; }
};

// The saturation models' curve: points kept sorted by x in a vector.
class PivotPointCollection
{
public:
    PivotPointCollection (float xMin, float xMax, float yMin, float yMax, float kneeFactor, float step);

    // The curve is rebuilt after every insertion; the flag has no effect.
    void addPoint (const PivotPoint& point, bool flag = true);
    void movePoint (int index, const PivotPoint& point, bool update);
    void updatePivotPoints();

    std::unique_ptr<LKTable> genLKTable();
    std::unique_ptr<LKTable> genLKTableV1();

    static bool sortPoints (const std::unique_ptr<PivotPoint>& a, const std::unique_ptr<PivotPoint>& b) { return a->x < b->x; }

    PathGenerator& getGenerator() noexcept { return *generator; }
    const std::vector<std::unique_ptr<PivotPoint>>& getPoints() const noexcept { return points; }

    float xMin, xMax, yMin, yMax, kneeFactor, step;

private:
    std::unique_ptr<LKTable> sampledTable (LKTableMode mode);

    std::vector<std::unique_ptr<PivotPoint>> points;
    std::unique_ptr<PathGenerator> generator;
    // A point moved without an update: the generator's path lags the points.
    bool generatorStale = false;
};
} // namespace AmpUtilities
