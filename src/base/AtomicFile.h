#pragma once

#include <juce_core/juce_core.h>
#include <memory>

namespace GrwFiles
{
// Writes one file whole or not at all. The bytes go to a temporary file in the target's own
// folder (so the final rename stays on one file system); commit() flushes them to disk, closes the
// file and renames it over the target. Any write, flush or close error, or a writer destroyed
// without commit(), removes the temporary file and leaves an existing target untouched.
//
// Every file writer of the product goes through this: settings, presets, state files, riffs,
// tunings, exports, cache tables, rendered audio.
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter (const juce::File& target);
    ~AtomicFileWriter();

    // A stream into the temporary file. Several may be made one after another; each must be
    // destroyed before commit() (a format writer that owns its stream writes its header then).
    // Returns nullptr when the temporary file could not be created.
    std::unique_ptr<juce::OutputStream> createStream();

    // Empty when every byte so far was written, otherwise why not.
    juce::String getError() const { return error; }
    bool failed() const { return error.isNotEmpty(); }

    // Finishes the file. Returns an empty string on success, otherwise a readable reason ("cannot
    // write /x/y: No space left on device"); the target is then unchanged.
    juce::String commit();

    // Finishes the file only where nothing is at the target yet: the file is linked to its name
    // instead of renamed over it, so a file another thread or process put there first stays as it
    // is. Without hard links it is renamed by a rename that refuses to replace, and without that
    // either, copied into a file created under the name only if none is there (which a reader
    // may meet while it grows). Returns an empty string when this writer's file is now the target,
    // otherwise the reason; targetWasTaken() then says whether something else was already there.
    juce::String commitUnlessTaken();
    bool targetWasTaken() const noexcept { return taken; }

    // The calls commitUnlessTaken() puts the file under its name with, each answering 0, or -1
    // with errno set, as the system's own do. Tests replace them to play a file system without
    // hard links or without an exclusive rename; a null one is the system's own.
    struct PublishCalls
    {
        int (*link) (const char* from, const char* to);
        int (*renameNoReplace) (const char* from, const char* to);
    };
    static inline PublishCalls publishCalls {};

    const juce::File& getTarget() const noexcept { return target; }
    // The temporary file's path while it is there to remove (empty once committed or removed), for
    // a program that removes it when a signal ends it.
    const juce::String& getTemporaryPath() const noexcept { return tempPath; }

private:
    friend class FdOutputStream;
    void recordError (const juce::String& what, int errorNumber);
    void discard();
    juce::String finish (bool replaceExisting);

    juce::File target;
    juce::String tempPath;
    juce::String error;
    int fd = -1;
    bool committed = false;
    bool taken = false;

    JUCE_DECLARE_NON_COPYABLE (AtomicFileWriter)
};

// One-call forms. Return an empty string on success, otherwise the reason.
juce::String writeAtomically (const juce::File& target, const void* data, size_t numBytes);
juce::String writeAtomically (const juce::File& target, const juce::String& textAsUtf8);

// Makes a name from a document or the user safe to use as one file name inside a folder:
// '/', '\\' and NUL become '_', and an empty name, "." or ".." becomes "_".
juce::String sanitiseFileName (const juce::String& name);
} // namespace GrwFiles
