/*
 * Declares the typed display-delegate interface and a fixed-point implementation. The
 * implementation formats values with a set number of decimals, can cut the text to a maximum
 * length, and parses text back through AAX_CString's classic-locale conversion.
 */
#pragma once

#include "host/aax/AAX_IParameter.h"

template <typename T>
class AAX_IDisplayDelegate : public AAX_IDisplayDelegateBase
{
public:
    virtual AAX_IDisplayDelegate* Clone() const = 0;
    virtual bool ValueToString (T value, AAX_CString* text) const = 0;
    virtual bool ValueToString (T value, int32_t maxLength, AAX_CString* text) const = 0;
    virtual bool StringToValue (const AAX_CString& text, T* value) const = 0;
};

// Fixed-point text with `Precision` decimals.
template <typename T, uint32_t Precision = 2, uint32_t SpaceAfter = 0>
class AAX_CNumberDisplayDelegate : public AAX_IDisplayDelegate<T>
{
public:
    AAX_CNumberDisplayDelegate* Clone() const override { return new AAX_CNumberDisplayDelegate (*this); }

    // Clears the target first, so the text holds only this number. AppendNumber uses fixed
    // notation, so 3.5 with Precision 2 gives "3.50".
    bool ValueToString (T value, AAX_CString* text) const override
    {
        text->Clear();
        text->AppendNumber ((double) value, (int) Precision);
        return true;
    }

    bool ValueToString (T value, int32_t maxLength, AAX_CString* text) const override
    {
        ValueToString (value, text);
        // A negative maxLength keeps nothing, the same as zero. Trace: "3.50" with maxLength 2 is
        // cut to "3.", then the trailing point is removed, leaving "3".
        const uint32_t keep = maxLength < 0 ? 0u : (uint32_t) maxLength;
        if (text->Length() > keep)
            text->Erase (keep, text->Length() - keep);
        // A cut that ends on the decimal point drops the point too.
        if (maxLength > 0 && text->Length() == keep && (*text)[keep - 1] == '.')
            text->Erase (keep - 1, 1);
        return true;
    }

    bool StringToValue (const AAX_CString& text, T* value) const override
    {
        double parsed = 0.0;
        if (! text.ToDouble (&parsed))
        {
            *value = (T) 0;
            return false;
        }
        *value = (T) parsed;
        return true;
    }
};
