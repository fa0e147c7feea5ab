/*
 * Implements AAX_CString's number conversion, bounded editing and comparison on top of
 * std::string.
 */
#include "host/aax/AAX_CString.h"

#include <cstring>
#include <locale>
#include <sstream>

AAX_CString& AAX_CString::Erase (uint32_t position, uint32_t count)
{
    // A position past the end is ignored; a count past the end erases to the end.
    if (position < text.size())
        text.erase (position, count);
    return *this;
}

AAX_CString& AAX_CString::AppendNumber (double value, int decimals)
{
    std::ostringstream stream;
    // The classic locale always writes and reads '.' as the decimal point, whatever the global
    // locale.
    stream.imbue (std::locale::classic());
    stream.setf (std::ios::fixed, std::ios::floatfield);
    stream.precision (decimals);
    stream << value;
    text += stream.str();
    return *this;
}

bool AAX_CString::ToDouble (double* out) const
{
    std::istringstream stream (text);
    stream.imbue (std::locale::classic());
    double value = 0.0;
    // Reads only a leading number: "12abc" gives 12, while "abc" fails and writes 0.
    stream >> value;
    if (stream.fail())
    {
        *out = 0.0;
        return false;
    }
    *out = value;
    return true;
}

void AAX_CString::SubString (uint32_t position, uint32_t count, AAX_IString* out) const
{
    if (out == nullptr)
        return;
    // A position past the end gives the empty string; a count past the end is clipped.
    out->Set (position <= text.size() ? text.substr (position, count).c_str() : "");
}

bool AAX_CString::operator== (const AAX_CString& other) const
{
    // strcmp stops at the first NUL character.
    return std::strcmp (text.c_str(), other.text.c_str()) == 0;
}
