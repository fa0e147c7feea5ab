#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

// The command line of our tools, so that every one behaves the same: "--help" prints the usage on
// stdout and exits 0; a bad option names itself, its value and what is allowed, and exits 2;
// numbers must parse completely and lie in their range; an option without its value is a usage
// error. Values come as "--name value" or "--name=value".
namespace GrwTool
{
// Exit codes.
constexpr int exitOk = 0;
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

// Whole-text number parsing: no sign-only, no trailing characters, no spaces, finite.
bool parseInteger (const juce::String& text, juce::int64& result);
bool parseNumber (const juce::String& text, double& result);

// A limit as people write it: "384000", "0.5".
juce::String formatNumber (double value);

// "tool: message" on stderr.
void printError (const juce::String& toolName, const juce::String& message);

// Every tool says what it cannot do to which file in one form: "tool: cannot VERB FILE: reason".
void printCannot (const juce::String& toolName, const juce::String& verb, const juce::File& file, const juce::String& reason);

// Why a file a tool is to read is not there to read: "it is a folder", "no such file" or the
// system's reason; empty when it opens.
juce::String whyUnreadable (const juce::File& file);

// Makes the folder a tool writes into (and the folders above it); empty when it is there,
// otherwise the reason for "cannot create FOLDER: ...": "it is not a folder" where a file is.
juce::String createFolder (const juce::File& folder);

// A usage error's line: "tool: message. Try 'tool --help'."
juce::String usageErrorLine (const juce::String& toolName, const juce::String& message);

class CommandLine
{
public:
    // synopsis: the lines after "usage: tool [options]"; may be empty.
    CommandLine (juce::String toolName, juce::String synopsis);

    void addFlag (const juce::String& name, bool& target, const juce::String& help);
    void addText (const juce::String& name, const juce::String& valueName, juce::String& target, const juce::String& help);
    // Relative paths are taken from the current folder.
    void addFile (const juce::String& name, const juce::String& valueName, juce::File& target, const juce::String& help);
    void addInteger (const juce::String& name, const juce::String& valueName, int& target, int minimum, int maximum,
                     const juce::String& help);
    void addNumber (const juce::String& name, const juce::String& valueName, double& target, double minimum,
                    double maximum, const juce::String& help);

    // An option added before that must be given; parse() reports it missing as a usage error.
    void require (const juce::String& name);

    enum class Outcome
    {
        run,   // go on with the options set
        help,  // the usage was printed: exit 0
        error  // a usage error was printed: exit 2
    };

    // Reads argv (argv[0] is the program). Prints the usage or the error itself.
    Outcome parse (int argc, const char* const* argv);
    Outcome parse (const juce::StringArray& arguments);

    // The exit code for an outcome other than run.
    static int exitCodeFor (Outcome outcome) { return outcome == Outcome::help ? exitOk : exitUsage; }

    // Prints a usage error (for what only the tool can check, such as a required option left
    // out) with the pointer to --help; returns Outcome::error.
    Outcome usageError (const juce::String& message) const;

    juce::String getUsage() const;
    const juce::String& getToolName() const { return toolName; }

private:
    struct Option
    {
        juce::String name, valueName, help;
        // Empty for flags; otherwise sets the target from the text, or returns what is wrong.
        std::function<juce::String (const juce::String&)> take;
        std::function<void()> set;
        bool required = false;
    };

    const Option* find (const juce::String& name) const;

    juce::String toolName, synopsis;
    std::vector<Option> options;
};
} // namespace GrwTool
