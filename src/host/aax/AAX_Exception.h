#pragma once

#include <string>

namespace AAX
{
// The name of a result code ("<unknown error code>" for codes without one).
const char* AsStringResult (int code);

namespace Exception
{
// The root of the binding's exceptions; deliberately not a std::exception.
class Any
{
public:
    explicit Any (const std::string& description, const std::string& function = {}, const std::string& line = {});
    virtual ~Any() = default;

    const std::string& What() const { return what; }
    static std::string CreateWhat (const std::string& description, const std::string& function, const std::string& line);

private:
    std::string description, function, line, what;
};

class ResultError : public Any
{
public:
    explicit ResultError (int result);
    int Result() const { return result; }
    static std::string FormatResult (int result);

private:
    int result;
};
} // namespace Exception
} // namespace AAX
