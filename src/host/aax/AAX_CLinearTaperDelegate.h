/*
 * Defines a typed taper interface that maps between normalized values and real values of type T.
 * Also defines a linear taper that spreads a fixed real range evenly over 0..1 and clamps real
 * values into that range.
 */
#pragma once

#include "host/aax/AAX_IParameter.h"

template <typename T>
class AAX_ITaperDelegate : public AAX_ITaperDelegateBase
{
public:
    virtual AAX_ITaperDelegate* Clone() const = 0;
    virtual T GetMaximumValue() const = 0;
    virtual T GetMinimumValue() const = 0;
    virtual T ConstrainRealValue (T value) const = 0;
    virtual T NormalizedToReal (double normalized) const = 0;
    virtual double RealToNormalized (T real) const = 0;
};

// Real values spread evenly over the normalized range; the second argument (0) means no rounding.
template <typename T, int32_t RealPrecision = 0>
class AAX_CLinearTaperDelegate : public AAX_ITaperDelegate<T>
{
public:
    AAX_CLinearTaperDelegate (T minimum = 0, T maximum = 1) : lo (minimum), hi (maximum) {}

    AAX_CLinearTaperDelegate* Clone() const override { return new AAX_CLinearTaperDelegate (*this); }
    T GetMaximumValue() const override { return hi; }
    T GetMinimumValue() const override { return lo; }

    T ConstrainRealValue (T value) const override
    {
        // Bounds may come in either order: with lo 10 and hi 0, a value of 12 is clamped to 10.
        // Equal bounds turn every value into lo.
        if (lo == hi)
            return lo;
        const T smaller = lo < hi ? lo : hi, larger = lo < hi ? hi : lo;
        return value < smaller ? smaller : (value > larger ? larger : value);
    }

    T NormalizedToReal (double normalized) const override
    {
        // Example: lo 0, hi 10 and normalized 0.25 give 2.5, which an integer T truncates to 2. An
        // input of 1.5 gives 15, clamped to 10.
        return ConstrainRealValue ((T) (((double) hi - (double) lo) * normalized + (double) lo));
    }

    double RealToNormalized (T real) const override
    {
        const T constrained = ConstrainRealValue (real);
        // Equal bounds leave the range no width, so 0.5 is returned instead of dividing by zero.
        if (lo == hi)
            return 0.5;
        return ((double) constrained - (double) lo) / ((double) hi - (double) lo);
    }

private:
    T lo, hi;
};
