// grw-aax-test-host: loads the AAX bundle the way a host does and drives it (--help for the
// commands). A failure exits 1 with one line on stderr, a usage error 2.

#include "AAXTestHost.h"
#include "AAXViewContainer.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <chrono>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Printed whole to stdout for --help or -h; its exit codes match those returned by fail and
// usageError.
constexpr const char* usageText =
    "usage: grw-aax-test-host COMMAND BUNDLE [ARGUMENTS] [OPTIONS]\n"
    "Loads an AAX bundle the way an AAX host does and drives it. BUNDLE is the bundle folder\n"
    "(NAME.aaxplugin) or the library inside it (NAME.aaxplugin/Contents/x86_64-linux/NAME.so).\n"
    "\n"
    "commands:\n"
    "  register BUNDLE [--no-description-host] [--stem-level N] [--stem FORMAT=LEVEL]...\n"
    "      prints the registration log, one line per call the plug-in made, for diffing\n"
    "      (tests/aax/check-registration-log.sh compares it with tests/aax/registration.log);\n"
    "      --no-description-host plays an older host, --stem-level and --stem give the host's\n"
    "      stem-format feature table\n"
    "  exports BUNDLE\n"
    "      prints what the other entry points answer outside registration\n"
    "  render BUNDLE OUT.wav [--block N] [--seconds S] [--in FORMAT] [--out FORMAT]\n"
    "      plays a chord through one instance, offline, into a 32-bit float WAV file\n"
    "      (by default 512-frame blocks, 1 second, stereo in and stereo out); a chord that\n"
    "      renders silent (no sample library) fails and writes nothing\n"
    "  gui BUNDLE OUT.png\n"
    "      puts an instance's editor into an X11 window of the host's, detaches and attaches it\n"
    "      again, and writes what the window shows (needs an X display)\n"
    "\n"
    "FORMAT: mono, stereo, or a stem format number such as 0x00020003.\n"
    "--help, -h  shows this text\n"
    "Exit codes: 0 done, 1 failed, 2 a usage error.\n";

// Must list the same commands that parseArguments accepts as known.
constexpr const char* commandChoices = "register, exports, render, gui";

// "grw-aax-test-host: message" on stderr; returns the exit code for a failure.
int fail (const std::string& message)
{
    std::fprintf (stderr, "grw-aax-test-host: %s\n", message.c_str());
    return 1;
}

// The same line shape as fail, plus a pointer to --help; returns 2, the usage-error exit code.
int usageError (const std::string& message)
{
    std::fprintf (stderr, "grw-aax-test-host: %s. Try 'grw-aax-test-host --help'.\n", message.c_str());
    return 2;
}

// A whole number in decimal or 0x hexadecimal, all of the text.
bool parseWhole (const std::string& text, long long& value)
{
    // strtoll would accept leading space and a sign, so they are rejected here first; "-1", "+5"
    // and " 5" all fail.
    if (text.empty() || text[0] == '-' || text[0] == '+' || std::isspace ((unsigned char) text[0]))
        return false;
    // With base 0 a "0x" prefix reads hexadecimal and a leading 0 reads octal, so "010" gives 8;
    // errno is cleared so an ERANGE from this call alone is seen.
    errno = 0;
    char* end = nullptr;
    value = std::strtoll (text.c_str(), &end, 0);
    // The end pointer must reach the terminating NUL, so "12x" fails.
    return errno == 0 && end != nullptr && *end == 0;
}

// A stem format by name or number.
bool parseStemFormat (const std::string& text, int32_t& format)
{
    if (text == "mono")
        format = AAX_eStemFormat_Mono;
    else if (text == "stereo")
        format = AAX_eStemFormat_Stereo;
    else
    {
        long long value = 0;
        if (! parseWhole (text, value) || value > 0xFFFFFFFFLL)
            return false;
        // The number is kept as a 32-bit pattern, so 0x80000000 becomes the most negative int32_t.
        format = (int32_t) (uint32_t) value;
    }
    return true;
}

std::string formatName (int32_t format)
{
    if (format == AAX_eStemFormat_Mono)
        return "mono";
    if (format == AAX_eStemFormat_Stereo)
        return "stereo";
    char text[16];
    // The 16-byte buffer fits "0x", eight hex digits and the NUL; 0x00020003 prints as
    // "0x00020003".
    std::snprintf (text, sizeof (text), "0x%08X", (unsigned) format);
    return text;
}

// Writes a file whole or not at all: the bytes go to a temporary file beside it, renamed over it
// once they are all on disk. Empty when written, otherwise "cannot write PATH: reason"; nothing
// is left behind then.
std::string writeWholeFile (const std::string& path, const std::vector<unsigned char>& bytes)
{
    const auto target = std::filesystem::path (path);
    // The temporary file sits in the target's own folder so the rename stays on one filesystem;
    // for "out.wav" the parent is empty and it becomes ".out.wav.XXXXXX" in the current folder.
    auto temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkstemp rewrites the XXXXXX in place, which is why the string's mutable data is passed; it
    // creates the file with mode 0600.
    const int fd = ::mkstemp (temporary.data());
    int error = fd < 0 ? errno : 0;
    if (fd >= 0)
        ::fchmod (fd, 0644); // as a new file gets
    // Loops until every byte is written, because write may write only part, and retries when
    // interrupted by a signal.
    for (size_t done = 0; error == 0 && done < bytes.size();)
    {
        const auto written = ::write (fd, bytes.data() + done, bytes.size() - done);
        if (written >= 0)
            done += (size_t) written;
        else if (errno != EINTR)
            error = errno;
    }
    // fsync comes before the rename, so the target name never points at bytes that are not yet on
    // disk.
    if (error == 0 && ::fsync (fd) != 0)
        error = errno;
    // A close error is recorded only when nothing failed earlier, so the first error is the one
    // reported.
    if (fd >= 0 && ::close (fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename (temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error == 0)
        return {};
    // The temporary file is removed only if mkstemp created it.
    if (fd >= 0)
        ::unlink (temporary.c_str());
    return "cannot write " + path + ": " + std::strerror (error);
}

// A 32-bit float WAV file's bytes.
std::vector<unsigned char> wavBytes (const std::vector<std::vector<float>>& channels, int sampleRate)
{
    const uint32_t numChannels = (uint32_t) channels.size();
    // The frame count is taken from the first channel, and every other channel is read for the
    // same number of frames.
    const uint32_t frames = channels.empty() ? 0 : (uint32_t) channels[0].size();
    // For example, 2 channels of 48000 frames give 384000 data bytes.
    const uint32_t dataBytes = frames * numChannels * 4;
    std::vector<unsigned char> bytes;
    bytes.reserve (44 + dataBytes);
    auto put = [&bytes] (const void* data, size_t size) {
        bytes.insert (bytes.end(), static_cast<const unsigned char*> (data), static_cast<const unsigned char*> (data) + size);
    };
    auto put32 = [&put] (uint32_t v) { put (&v, 4); };
    auto put16 = [&put] (uint16_t v) { put (&v, 2); };
    // A 44-byte header: the RIFF size is the file size minus 8. Fields are written in the
    // machine's byte order, which is WAV's little-endian on x86-64.
    put ("RIFF", 4);
    put32 (36 + dataBytes);
    put ("WAVEfmt ", 8);
    put32 (16);
    // Format tag 3 is IEEE float.
    put16 (3);
    put16 ((uint16_t) numChannels);
    put32 ((uint32_t) sampleRate);
    // The byte rate: 48000 Hz stereo gives 48000 * 2 * 4 = 384000.
    put32 ((uint32_t) sampleRate * numChannels * 4);
    put16 ((uint16_t) (numChannels * 4));
    put16 (32);
    put ("data", 4);
    put32 (dataBytes);
    // Samples are interleaved frame by frame: left then right for stereo.
    for (uint32_t i = 0; i < frames; ++i)
        for (const auto& channel : channels)
            put (&channel[i], 4);
    return bytes;
}

// The order is startup, registration, then printing, then shutdown; the log holds the calls the
// plug-in made during registration, so the printed lines can be compared run to run.
int runRegister (aaxhost::Library& library, aaxhost::Versions versions)
{
    aaxhost::Log log;
    auto* host = new aaxhost::Host (versions, log);
    // The host is handed over through its IACFComponentFactory base and released through that
    // pointer at the end.
    IACFUnknown* unknown = static_cast<IACFComponentFactory*> (host);
    library.startup (unknown);
    IACFPluginDefinition* definition = nullptr;
    const ACFRESULT result = library.registerPlugin (unknown, &definition);
    for (const auto& line : log.lines())
        std::printf ("%s\n", line.c_str());
    std::printf ("ACFRegisterPlugin %d definition %s\n", (int) result, definition != nullptr ? "set" : "null");
    if (definition != nullptr)
        definition->Release();
    library.shutdown (unknown);
    unknown->Release();
    // Succeeds only when ACFRegisterPlugin returned 0.
    return result == 0 ? 0 : 1;
}

// Calls the entry points without startup or registration and always returns 0; the results are in
// the printed lines.
int runExports (aaxhost::Library& library)
{
    aaxhost::Log log;
    auto* host = new aaxhost::Host (aaxhost::Versions(), log);
    IACFUnknown* unknown = static_cast<IACFComponentFactory*> (host);
    unsigned long long version = 0;
    const ACFRESULT versionResult = library.getSDKVersion ((uint64_t*) &version);
    std::printf ("ACFGetSDKVersion %d 0x%016llX\n", (int) versionResult, version);
    // Preset to a non-null value, so an entry point that leaves it untouched prints "set" rather
    // than looking as if it wrote null.
    void* factory = (void*) 1;
    const ACFRESULT factoryResult = library.getClassFactory (unknown, IID_IACFUnknown, IID_IACFUnknown, &factory);
    std::printf ("ACFGetClassFactory %d %s\n", (int) factoryResult, factory == nullptr ? "null" : "set");
    IACFComponentDefinition* component = (IACFComponentDefinition*) 1;
    const ACFRESULT componentResult = library.registerComponent (unknown, 0, &component);
    std::printf ("ACFRegisterComponent %d %s\n", (int) componentResult, component == nullptr ? "null" : "set");
    std::printf ("ACFCanUnloadNow %d\n", (int) library.canUnloadNow (unknown));
    unknown->Release();
    return 0;
}

// The bundle started and registered with a host of default versions, shut down at the end.
struct Session
{
    // host is built from log and versions, which are declared before it and so are constructed
    // first; moving the fields would hand the host uninitialised members.
    explicit Session (aaxhost::Library& l) : library (l), host (new aaxhost::Host (versions, log))
    {
        library.startup (unknown());
        IACFPluginDefinition* definition = nullptr;
        registered = library.registerPlugin (unknown(), &definition) == 0;
        if (definition != nullptr)
            definition->Release();
        // A constructor cannot return an exit code, so the error is printed here and callers check
        // registered.
        if (! registered)
            fail ("the bundle's registration failed");
    }
    // Shuts down and releases even when registration failed, matching the startup in the
    // constructor.
    ~Session()
    {
        library.shutdown (unknown());
        unknown()->Release();
    }
    // The same cast as in runRegister and runExports, so the host is always seen through one
    // IACFUnknown.
    IACFUnknown* unknown() { return static_cast<IACFComponentFactory*> (host); }

    aaxhost::Library& library;
    aaxhost::Log log;
    aaxhost::Versions versions;
    aaxhost::Host* host;
    bool registered = false;
};

// How to make the demo library, with the generator the build put beside this tool when it is there.
std::string howToMakeTheLibrary()
{
    std::string generator = "grw-gen-library";
    char self[4096];
    // readlink does not NUL-terminate, so the returned length builds the string.
    const auto length = ::readlink ("/proc/self/exe", self, sizeof (self) - 1);
    if (length > 0)
    {
        // Two levels up: for .../tools/aax-test-host/grw-aax-test-host this gives .../tools, then
        // .../tools/gen-demo-library/grw-gen-library.
        const auto tools = std::filesystem::path (std::string (self, (size_t) length)).parent_path().parent_path();
        const auto beside = tools / "gen-demo-library" / "grw-gen-library";
        std::error_code error;
        if (std::filesystem::is_regular_file (beside, error))
            generator = "'" + beside.string() + "'";
    }
    // The project's set-up script by its full path, as the plug-in names it (GRW_MAIN_JOB_PATH).
    std::error_code error;
    // The error_code overload does not throw when the path is missing or unreadable.
    const std::string setUp = std::filesystem::is_regular_file (GRW_MAIN_JOB_PATH, error) ? "bash '" + std::string (GRW_MAIN_JOB_PATH) + "'"
                                                                                          : "the project's tools/main-job.sh";
    return "Make the demo library there with " + generator + " --out FOLDER (" + setUp + " makes it in a new set-up).";
}

int runRender (aaxhost::Library& library, const std::string& outPath, int block, double seconds, int32_t inFormat, int32_t outFormat)
{
    Session session (library);
    if (! session.registered)
        return 1;
    auto* host = session.host;
    auto& versions = session.versions;
    auto& log = session.log;

    // The component count means "none found"; the loop keeps the last matching component.
    size_t index = host->registration.components.size();
    for (size_t i = 0; i < host->registration.components.size(); ++i)
    {
        const auto& properties = host->registration.components[i].properties;
        if (properties.at (AAX_eProperty_InputStemFormat) == inFormat && properties.at (AAX_eProperty_OutputStemFormat) == outFormat)
            index = i;
    }
    if (index == host->registration.components.size())
    {
        // Lists each component as "IN to OUT", for example "mono to stereo, stereo to stereo".
        std::string offered;
        for (const auto& component : host->registration.components)
            offered += (offered.empty() ? "" : ", ") + formatName (component.properties.at (AAX_eProperty_InputStemFormat)) + " to "
                       + formatName (component.properties.at (AAX_eProperty_OutputStemFormat));
        return fail ("no component takes " + formatName (inFormat) + " in and gives " + formatName (outFormat)
                     + " out; the bundle's components: " + offered);
    }
    int status = 1;
    {
        // The inner scope destroys the instance before the Session, whose destructor shuts the
        // library down.
        aaxhost::Instance instance (host->registration, versions, log, index);
        instance.context().audioSuite = true;
        // Initialize runs again after audioSuite is set, with the same context.
        instance->Uninitialize();
        instance->Initialize (static_cast<AAX_IACFController_V3*> (&instance.context()));
        // Truncated to whole frames: 1 s at 48000 Hz is 48000 frames; with 512-frame blocks that
        // is 94 blocks, the last one 48000 − 93·512 = 384 frames.
        const int total = (int) (seconds * instance.context().sampleRate);
        std::vector<std::vector<float>> all ((size_t) instance.outputChannels());
        double renderSeconds = 0.0;
        // A first silent block waits for the sample library's load: not counted, not written.
        std::vector<std::vector<float>> warmUp;
        instance.render (warmUp, block);
        for (int done = 0; done < total; done += block)
        {
            std::vector<AAX_CMidiPacket> midi;
            // The note-ons go in the first counted block only: status 0x90, velocity 100.
            if (done == 0)
                for (unsigned char note : { 40, 47, 52 })
                {
                    AAX_CMidiPacket packet;
                    packet.mLength = 3;
                    packet.mData[0] = 0x90;
                    packet.mData[1] = note;
                    packet.mData[2] = 100;
                    midi.push_back (packet);
                }
            std::vector<std::vector<float>> out;
            timespec start {}, end {};
            // The thread's processor time leaves out waiting and work done on other threads.
            clock_gettime (CLOCK_THREAD_CPUTIME_ID, &start);
            instance.render (out, std::min (block, total - done), midi);
            clock_gettime (CLOCK_THREAD_CPUTIME_ID, &end);
            // Seconds and nanoseconds are subtracted separately; a negative nanosecond part is
            // made up by the seconds.
            renderSeconds += (double) (end.tv_sec - start.tv_sec) + 1.0e-9 * (double) (end.tv_nsec - start.tv_nsec);
            for (size_t ch = 0; ch < out.size(); ++ch)
                all[ch].insert (all[ch].end(), out[ch].begin(), out[ch].end());
        }
        float peak = 0.0f;
        for (const auto& channel : all)
            for (float v : channel)
                peak = std::max (peak, std::abs (v));
        // With total 0 (for example --seconds 0.00001 at 48000 Hz) there is nothing to test, and
        // an empty WAV is written.
        if (total > 0 && peak == 0.0f)
            // The chord sounds whenever the instrument has its samples: silence is the library
            // missing (or incomplete), which the instrument's own line above names.
            status = fail ("the chord rendered silent, so nothing was written: the instrument plays nothing without its sample "
                           "library (its line above names the folder it read). " + howToMakeTheLibrary());
        else if (const auto error = writeWholeFile (outPath, wavBytes (all, (int) instance.context().sampleRate)); ! error.empty())
            status = fail (error);
        else
        {
            // The real-time factor: 1 s of audio rendered in 0.05 s of processor time prints 20.0.
            std::printf ("rendered %d frames, %zu channels, peak %.4f, in %.3f s of the rendering thread's processor time (%.1f times real time)\n",
                         total, all.size(), peak, renderSeconds, renderSeconds > 0.0 ? seconds / renderSeconds : 0.0);
            status = 0;
        }
        instance->TimerWakeup();
    }
    return status;
}

// Lets the plug-in's user-interface work run, the way a host's timer does.
void pumpEditor (AAX_IACFEffectGUI* gui, AAX_IACFEffectParameters* effect, int milliseconds)
{
    // Uses the steady clock, so wall-clock changes don't shorten or stretch the wait; a 10 ms
    // sleep allows at most about 150 wakeups in 1500 ms.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        gui->TimerWakeup();
        effect->TimerWakeup();
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

// Like a host's, our X error handler reports and goes on: a failed request of the editor must not
// end the host. The editor's window code reads and sets window-manager properties by atoms it
// looks up without creating them; on a server where no window manager ever made them (a bare
// virtual screen) such a request names no atom and fails with BadAtom, as harmless as finding the
// property missing. Those are not reported.
int xErrors = 0;
int reportXError (Display*, XErrorEvent* event)
{
    // None as the resource id is atom 0, the request for an atom that was never created.
    const bool propertyOfNoAtom = event->error_code == BadAtom && event->resourceid == None
                                  && (event->request_code == X_GetProperty || event->request_code == X_ChangeProperty
                                      || event->request_code == X_DeleteProperty);
    if (propertyOfNoAtom)
        return 0;
    // Only the first reported error is printed; the rest are counted and their total is printed at
    // the end of runGUI.
    if (xErrors++ == 0)
        std::fprintf (stderr, "grw-aax-test-host: X error %d on request %d (further errors only counted)\n",
                      (int) event->error_code, (int) event->request_code);
    // Xlib ignores the handler's return value; returning lets the program carry on.
    return 0;
}

int runGUI (aaxhost::Library& library, const std::string& outPath)
{
    // The handler is installed before the display opens, so errors from the very first requests
    // reach it.
    XSetErrorHandler (reportXError);
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        return fail ("no X display to open the editor on (is DISPLAY set?)");
    }
    Session session (library);
    if (! session.registered)
        return 1;
    auto* host = session.host;
    auto& versions = session.versions;
    auto& log = session.log;
    int status = 0;
    {
        // The editor is made for the first component, whatever its stem formats.
        aaxhost::Instance instance (host->registration, versions, log, 0);
        auto* context = new aaxhost::Context (versions, log);
        // Links the GUI's controller to the effect instance the editor will drive.
        context->effectForGUI = static_cast<IACFUnknown*> (instance.get());

        // The registered GUI creator is stored untyped and called as a function with no arguments
        // that returns an IACFUnknown.
        auto create = (IACFUnknown * (*) ()) host->registration.createGUI;
        IACFUnknown* made = create();
        AAX_IACFEffectGUI* gui = nullptr;
        made->QueryInterface (IID_IAAXEffectGUIV1, (void**) &gui);
        // First shows how the GUI answers a null controller, then initialises it with the real
        // one.
        std::printf ("Initialize(null) %d\n", (int) gui->Initialize (nullptr));
        std::printf ("Initialize %d\n", (int) gui->Initialize (static_cast<AAX_IACFController_V3*> (context)));

        // Starts at 64×64; the size printed after attaching shows what the editor then asked for
        // through SetViewSize.
        auto* view = new aaxhost::ViewContainer (display, 64, 64);
        IACFUnknown* viewUnknown = view->unknown();
        AAX_Point size;
        gui->GetViewSize (&size);
        std::printf ("GetViewSize vert %d horz %d\n", (int) size.vert, (int) size.horz);
        // Attach, detach, attach again, each followed by timer wakeups so the editor can act
        // before its child windows are counted.
        gui->SetViewContainer (viewUnknown);
        pumpEditor (gui, instance.get(), 1500);
        std::printf ("attached: window %d x %d, %d child window(s)\n", view->width, view->height, view->childCount());
        gui->SetViewContainer (nullptr);
        pumpEditor (gui, instance.get(), 300);
        std::printf ("detached: %d child window(s)\n", view->childCount());
        gui->SetViewContainer (viewUnknown);
        pumpEditor (gui, instance.get(), 1500);
        std::printf ("attached again: %d child window(s)\n", view->childCount());
        std::vector<unsigned char> png;
        if (! view->screenshot (png))
            status = fail ("cannot read the window's picture for " + outPath);
        else if (const auto error = writeWholeFile (outPath, png); ! error.empty())
            status = fail (error);
        // Detaches before Uninitialize and the releases; all of this runs before XCloseDisplay,
        // because the view's destructor still calls into the display.
        gui->SetViewContainer (nullptr);
        gui->Uninitialize();
        gui->Release();
        viewUnknown->Release();
        // The context created with new is given up through release.
        context->release();
    }
    XCloseDisplay (display);
    if (xErrors > 0)
        std::printf ("X errors reported and ignored: %d\n", xErrors);
    return status;
}

// The command line, checked whole before the bundle is loaded.
struct Arguments
{
    std::string command, bundle, out;
    aaxhost::Versions versions;
    // The defaults match the usage text: 512-frame blocks, 1 second, stereo in and out.
    int block = 512;
    double seconds = 1.0;
    int32_t inFormat = AAX_eStemFormat_Stereo, outFormat = AAX_eStemFormat_Stereo;
};

// 0: go on; otherwise the exit code (the usage printed for --help, or the error).
int parseArguments (int argc, char** argv, Arguments& a)
{
    // --help or -h anywhere wins, even beside other errors; -1 tells main to exit 0.
    std::vector<std::string> args (argv + 1, argv + argc);
    for (const auto& arg : args)
        if (arg == "--help" || arg == "-h")
        {
            std::fputs (usageText, stdout);
            return -1;
        }
    if (args.empty())
        return usageError (std::string ("COMMAND is missing: one of ") + commandChoices);
    a.command = args[0];
    const bool known = a.command == "register" || a.command == "exports" || a.command == "render" || a.command == "gui";
    if (! known)
        return usageError ("unknown command \"" + a.command + "\": one of " + commandChoices);
    // An argument starting with "--" is never taken as the bundle or the output path.
    if (args.size() < 2 || args[1].rfind ("--", 0) == 0)
        return usageError ("BUNDLE is missing after " + a.command);
    a.bundle = args[1];
    size_t next = 2;
    if (a.command == "render" || a.command == "gui")
    {
        const char* outName = a.command == "render" ? "OUT.wav" : "OUT.png";
        if (args.size() < 3 || args[2].rfind ("--", 0) == 0)
            return usageError (std::string (outName) + " is missing after BUNDLE");
        a.out = args[2];
        next = 3;
    }

    // Null for exports and gui, which take no options.
    const char* optionChoices = a.command == "register" ? "--no-description-host, --stem-level, --stem"
                                : a.command == "render" ? "--block, --seconds, --in, --out"
                                                        : nullptr;
    for (size_t i = next; i < args.size(); ++i)
    {
        const auto& option = args[i];
        if (option.rfind ("--", 0) != 0)
            return usageError ("unexpected argument \"" + option + "\"");
        if (optionChoices == nullptr)
            return usageError ("unknown option " + option + ": " + a.command + " takes none");
        // The only option that takes no value.
        if (option == "--no-description-host" && a.command == "register")
        {
            a.versions.descriptionHost = false;
            continue;
        }
        const bool takesValue = a.command == "register" ? (option == "--stem-level" || option == "--stem")
                                                        : (option == "--block" || option == "--seconds" || option == "--in" || option == "--out");
        if (! takesValue)
            return usageError ("unknown option " + option + " for " + a.command + ": one of " + optionChoices);
        // A value is required; the value is consumed by advancing i.
        if (i + 1 >= args.size())
            return usageError (option + " needs a value");
        const auto& value = args[++i];
        long long whole = 0;
        if (option == "--stem-level")
        {
            // parseWhole has already rejected signs, so only the upper bound is checked here.
            if (! parseWhole (value, whole) || whole > 0x7FFFFFFF)
                return usageError ("--stem-level " + value + ": expected a whole number of 0 or more");
            a.versions.stemSupportLevel = (int32_t) whole;
        }
        else if (option == "--stem")
        {
            const auto equals = value.find ('=');
            int32_t format = 0;
            if (equals == std::string::npos || ! parseStemFormat (value.substr (0, equals), format)
                || ! parseWhole (value.substr (equals + 1), whole) || whole > 0x7FFFFFFF)
                return usageError ("--stem " + value + ": expected FORMAT=LEVEL (FORMAT mono, stereo or a number, LEVEL a whole number)");
            // A later --stem for the same format replaces the earlier level.
            a.versions.stemTable[format] = (int32_t) whole;
        }
        else if (option == "--block")
        {
            if (! parseWhole (value, whole) || whole < 1 || whole > 65536)
                return usageError ("--block " + value + ": expected a whole number from 1 to 65536");
            a.block = (int) whole;
        }
        else if (option == "--seconds")
        {
            char* end = nullptr;
            errno = 0;
            // strtod also accepts forms such as "1e1"; isfinite rejects "inf" and "nan".
            a.seconds = std::strtod (value.c_str(), &end);
            if (value.empty() || errno != 0 || *end != 0 || ! std::isfinite (a.seconds) || a.seconds <= 0.0 || a.seconds > 3600.0)
                return usageError ("--seconds " + value + ": expected a number of seconds above 0 and up to 3600");
        }
        else if (! parseStemFormat (value, option == "--in" ? a.inFormat : a.outFormat))
            return usageError (option + " " + value + ": expected a stem format: mono, stereo, or a number such as 0x00020003");
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    Arguments a;
    // -1 (help was printed) becomes exit code 0.
    if (const int code = parseArguments (argc, argv, a); code != 0)
        return code < 0 ? 0 : code;

    // A picture or a render has nowhere to go where a folder has its name: told before the load.
    std::error_code folderError;
    // Checked before the bundle loads; a missing path is not a directory, so it passes.
    if (! a.out.empty() && std::filesystem::is_directory (a.out, folderError))
        return fail ("cannot write " + a.out + ": it is a folder");

    aaxhost::Library library;
    std::string error;
    if (! library.load (a.bundle, error))
        return fail ("cannot load " + a.bundle + ": " + error);

    if (a.command == "register")
        return runRegister (library, a.versions);
    if (a.command == "exports")
        return runExports (library);
    if (a.command == "render")
        return runRender (library, a.out, a.block, a.seconds, a.inFormat, a.outFormat);
    // Only gui remains, since parseArguments accepted no other command.
    return runGUI (library, a.out);
}
