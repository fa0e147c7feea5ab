/*
 * Implements the command line and error reporting shared by the tools. Each add method stores an
 * option with a name, help text and a callback that holds a reference to the caller's variable.
 * Options that take a value use `take`, and flags use `set`. `parse` walks the arguments, writes
 * through those callbacks and notes each name it saw, then checks required options once every
 * argument is read. The free helpers parse numbers strictly and build the "tool: ..." lines on
 * stderr. The target variables must outlive `parse`, because the callbacks refer to them.
 */
#include "CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace GrwTool
{
bool parseInteger (const juce::String& text, juce::int64& result)
{
    const auto utf8 = text.toStdString();
    // strtoll would skip leading whitespace silently, so it is refused here: " 5" fails.
    if (utf8.empty() || std::isspace ((unsigned char) utf8.front()))
        return false;
    char* end = nullptr;
    // strtoll sets errno to ERANGE on overflow but never clears it, so a stale value would fail a
    // good number.
    errno = 0;
    const long long value = std::strtoll (utf8.c_str(), &end, 10);
    // `end` at the start means no digits were read, as with "-". A non-zero `*end` means text is
    // left over: "12x" stops at 'x' and fails.
    if (errno != 0 || end == utf8.c_str() || *end != 0)
        return false;
    result = (juce::int64) value;
    return true;
}

bool parseNumber (const juce::String& text, double& result)
{
    const auto utf8 = text.toStdString();
    if (utf8.empty() || std::isspace ((unsigned char) utf8.front()))
        return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod (utf8.c_str(), &end);
    // strtod accepts "inf" and "nan", so isfinite turns them away.
    if (errno != 0 || end == utf8.c_str() || *end != 0 || ! std::isfinite (value))
        return false;
    result = value;
    return true;
}

juce::String formatNumber (double value)
{
    // Whole values print without decimals: 384000.0 gives "384000". The 1e15 bound keeps the int64
    // cast in range.
    if (value == std::round (value) && std::abs (value) < 1.0e15)
        return juce::String ((juce::int64) value);
    // Other values get six decimals with the trailing zeros cut: 0.5 becomes "0.500000" and then
    // "0.5".
    return juce::String (value, 6).trimCharactersAtEnd ("0");
}

void printError (const juce::String& toolName, const juce::String& message)
{
    std::fprintf (stderr, "%s: %s\n", toolName.toRawUTF8(), message.toRawUTF8());
    std::fflush (stderr);
}

void printCannot (const juce::String& toolName, const juce::String& verb, const juce::File& file, const juce::String& reason)
{
    printError (toolName, "cannot " + verb + " " + file.getFullPathName() + ": " + reason);
}

juce::String whyUnreadable (const juce::File& file)
{
    if (file.isDirectory())
        return "it is a folder";
    if (! file.existsAsFile())
        return "no such file";
    juce::FileInputStream in (file);
    // An existing file can still fail to open. The system's reason, lowercased, follows "cannot
    // load FILE: ".
    if (! in.openedOk())
        return in.getStatus().getErrorMessage().toLowerCase();
    return {};
}

juce::String createFolder (const juce::File& folder)
{
    // Checked first so that a file standing at that path gets its own reason.
    if (folder.exists() && ! folder.isDirectory())
        return "it is not a folder";
    // JUCE's createDirectory also makes missing parent folders and succeeds when the folder
    // already exists.
    const auto made = folder.createDirectory();
    return made.wasOk() ? juce::String() : made.getErrorMessage().toLowerCase();
}

juce::String usageErrorLine (const juce::String& toolName, const juce::String& message)
{
    // A full stop is added only when missing: "unknown option -x" becomes "tool: unknown option
    // -x. Try 'tool --help'."
    return toolName + ": " + message + (message.endsWithChar ('.') ? "" : ".") + " Try '" + toolName + " --help'.";
}

CommandLine::CommandLine (juce::String name, juce::String text) : toolName (std::move (name)), synopsis (std::move (text))
{
}

void CommandLine::addFlag (const juce::String& name, bool& target, const juce::String& help)
{
    // A null `take` is what `parse` uses to tell a flag from an option that needs a value.
    options.push_back ({ name, {}, help, nullptr, [&target] { target = true; } });
}

void CommandLine::addText (const juce::String& name, const juce::String& valueName, juce::String& target,
                           const juce::String& help)
{
    options.push_back ({ name, valueName, help, [&target] (const juce::String& value) {
                            target = value;
                            return juce::String();
                        },
                         nullptr });
}

void CommandLine::addFile (const juce::String& name, const juce::String& valueName, juce::File& target,
                           const juce::String& help)
{
    options.push_back ({ name, valueName, help, [&target] (const juce::String& value) {
                            // A relative value is resolved against the working folder at parse
                            // time; an absolute path stands as given.
                            target = juce::File::getCurrentWorkingDirectory().getChildFile (value);
                            return juce::String();
                        },
                         nullptr });
}

void CommandLine::addInteger (const juce::String& name, const juce::String& valueName, int& target, int minimum,
                              int maximum, const juce::String& help)
{
    options.push_back ({ name, valueName, help, [&target, minimum, maximum] (const juce::String& value) {
                            juce::int64 n = 0;
                            // Parsing into int64 first means a value beyond int, such as
                            // "5000000000", is rejected by the range check instead of wrapping.
                            if (! parseInteger (value, n) || n < minimum || n > maximum)
                                return "expected a whole number from " + juce::String (minimum) + " to " + juce::String (maximum);
                            target = (int) n;
                            return juce::String();
                        },
                         nullptr });
}

void CommandLine::addNumber (const juce::String& name, const juce::String& valueName, double& target, double minimum,
                             double maximum, const juce::String& help)
{
    options.push_back ({ name, valueName, help, [&target, minimum, maximum] (const juce::String& value) {
                            double x = 0.0;
                            // parseNumber never yields NaN, so both comparisons are meaningful.
                            if (! parseNumber (value, x) || x < minimum || x > maximum)
                                return "expected a number from " + formatNumber (minimum) + " to " + formatNumber (maximum);
                            target = x;
                            return juce::String();
                        },
                         nullptr });
}

void CommandLine::require (const juce::String& name)
{
    for (auto& o : options)
        if (o.name == name)
            o.required = true;
    // Only debug builds check that the name was ever added; release builds silently ignore a wrong
    // name.
    jassert (find (name) != nullptr);
}

const CommandLine::Option* CommandLine::find (const juce::String& name) const
{
    // The first option with a matching name wins, so a later duplicate is never reached by
    // `parse`.
    for (const auto& o : options)
        if (o.name == name)
            return &o;
    return nullptr;
}

CommandLine::Outcome CommandLine::usageError (const juce::String& message) const
{
    std::fprintf (stderr, "%s\n", usageErrorLine (toolName, message).toRawUTF8());
    std::fflush (stderr);
    return Outcome::error;
}

CommandLine::Outcome CommandLine::parse (int argc, const char* const* argv)
{
    juce::StringArray arguments;
    for (int i = 0; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
    return parse (arguments);
}

CommandLine::Outcome CommandLine::parse (const juce::StringArray& arguments)
{
    juce::StringArray given;
    // Starts at 1 because arguments[0] is the program name.
    for (int i = 1; i < arguments.size(); ++i)
    {
        auto name = arguments[i];
        juce::String value;
        bool hasValue = false;
        // Only "--" options split at '=': "--rate=48000" gives "--rate" and "48000", but "-r=1"
        // stays whole and is reported as unknown.
        if (name.startsWith ("--") && name.containsChar ('='))
        {
            value = name.fromFirstOccurrenceOf ("=", false, false);
            name = name.upToFirstOccurrenceOf ("=", false, false);
            hasValue = true;
        }

        // Help is checked before the lookup, so it wins over later arguments; an error earlier on
        // the line has already returned.
        if (name == "--help" || name == "-h")
        {
            std::fputs (getUsage().toRawUTF8(), stdout);
            std::fflush (stdout);
            return Outcome::help;
        }

        const auto* option = find (name);
        if (option == nullptr)
            return usageError (name.startsWith ("-") ? "unknown option " + name : "unexpected argument \"" + name + "\"");
        // Names are recorded once. A repeated option is accepted, and its last value wins because
        // each `take` overwrites the target.
        given.addIfNotAlreadyThere (name);

        if (option->take == nullptr)
        {
            if (hasValue)
                return usageError (name + " takes no value");
            option->set();
            continue;
        }

        if (! hasValue)
        {
            // "--out --rate 48000" must not write a file called "--rate".
            if (i + 1 >= arguments.size() || arguments[i + 1].startsWith ("--"))
                return usageError (name + " needs a value (" + option->valueName + ")");
            // Only "--" is refused as a value, so "--offset -5" still takes "-5".
            value = arguments[++i];
        }
        // Catches "--out=" and an empty next argument alike.
        if (value.isEmpty())
            return usageError (name + " needs a value (" + option->valueName + ")");

        const auto problem = option->take (value);
        if (problem.isNotEmpty())
            return usageError (name + " " + value + ": " + problem);
    }

    // Runs after every argument, so order does not matter. Only the first missing option, in the
    // order added, is reported.
    for (const auto& o : options)
        if (o.required && ! given.contains (o.name))
            return usageError (o.name + " " + o.valueName + " is required");
    return Outcome::run;
}

juce::String CommandLine::getUsage() const
{
    juce::String text = "usage: " + toolName + " [options]\n";
    if (synopsis.isNotEmpty())
        text << synopsis.trimEnd() << "\n";
    text << "\noptions:\n";

    juce::StringArray left;
    // Starting at the width of "  --help" keeps the help line aligned when every option is
    // shorter.
    int width = (int) std::strlen ("  --help");
    for (const auto& o : options)
    {
        left.add ("  " + o.name + (o.valueName.isNotEmpty() ? " " + o.valueName : juce::String()));
        width = juce::jmax (width, left.getReference (left.size() - 1).length());
    }
    // Added last so that left[i] matches options[i] and the final entry is the help line.
    left.add ("  --help");
    for (size_t i = 0; i < options.size(); ++i)
        text << left[(int) i].paddedRight (' ', width + 2) << options[i].help << (options[i].required ? " (required)" : "") << "\n";
    text << left[left.size() - 1].paddedRight (' ', width + 2) << "show this text and exit\n";
    return text;
}
} // namespace GrwTool
