/*
 * Declares the binding's string, a std::string wrapped to fulfil AAX_IString so host-facing code
 * can read and set it. It adds helpers for number text and editing that the number display
 * delegate uses.
 */
#pragma once

#include "host/aax/AAX_Interfaces.h"

#include <string>

// The binding's string, also handed to the host through AAX_IString.
class AAX_CString : public AAX_IString
{
public:
    AAX_CString() = default;
    // A null pointer becomes the empty string, here and in Set.
    AAX_CString (const char* text) : text (text != nullptr ? text : "") {}
    AAX_CString (const std::string& other) : text (other) {}
    AAX_CString (const AAX_CString& other) : AAX_IString(), text (other.text) {}
    // Explicit, so an AAX_IString is converted only on request; its text is copied through Get.
    explicit AAX_CString (const AAX_IString& other) : text (other.Get()) {}

    uint32_t Length() const override { return (uint32_t) text.size(); }
    // A fixed limit, not tied to the stored text.
    uint32_t MaxLength() const override { return 0xFFFFFFFEu; }
    const char* Get() const override { return text.c_str(); }
    void Set (const char* t) override { text = t != nullptr ? t : ""; }
    AAX_IString& operator= (const AAX_IString& other) override { text = other.Get(); return *this; }
    AAX_IString& operator= (const char* t) override { Set (t); return *this; }
    AAX_CString& operator= (const AAX_CString& other) { text = other.text; return *this; }

    const char* CString() const { return text.c_str(); }
    const std::string& StdString() const { return text; }
    void Clear() { text.clear(); }
    AAX_CString& Erase (uint32_t position, uint32_t count);
    AAX_CString& AppendNumber (double value, int decimals);
    AAX_CString& Append (const char* t) { text += t; return *this; }
    bool ToDouble (double* out) const;
    void SubString (uint32_t position, uint32_t count, AAX_IString* out) const;

    bool operator== (const AAX_CString& other) const;
    bool operator!= (const AAX_CString& other) const { return ! (*this == other); }
    bool operator!= (const char* other) const { return ! (*this == AAX_CString (other)); }
    // Unchecked, like std::string's operator[].
    char& operator[] (uint32_t index) { return text[index]; }
    const char& operator[] (uint32_t index) const { return text[index]; }

private:
    std::string text;
};
