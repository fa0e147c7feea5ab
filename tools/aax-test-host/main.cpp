// grw-aax-test-host: loads the AAX bundle the way a host does and drives it.
//   grw-aax-test-host register BUNDLE [--no-description-host] [--stem-level N] [--stem FORMAT=VALUE]...
//       prints the registration log, one line per call the plug-in made, for diffing
//   grw-aax-test-host exports BUNDLE
//       prints what the entry points answer outside registration
//   grw-aax-test-host gui BUNDLE OUT.png
//       opens an instance's editor in an X11 window of ours, detaches and attaches it again,
//       and writes what the window shows
//   grw-aax-test-host render BUNDLE OUT.wav [--block N] [--seconds S] [--in FORMAT] [--out FORMAT]
//       renders a chord through one instance (offline) into a 32-bit float WAV file

#include "AAXTestHost.h"
#include "AAXViewContainer.h"

#include <X11/Xlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <chrono>
#include <string>
#include <thread>

namespace
{
int usage()
{
    std::fprintf (stderr, "usage: grw-aax-test-host register|exports|render BUNDLE [options] (see the source's header)\n");
    return 2;
}

int32_t parseNumber (const char* text)
{
    return (int32_t) std::strtoul (text, nullptr, 0);
}

bool writeWav (const std::string& path, const std::vector<std::vector<float>>& channels, int sampleRate)
{
    std::ofstream file (path, std::ios::binary);
    if (! file)
        return false;
    const uint32_t numChannels = (uint32_t) channels.size();
    const uint32_t frames = channels.empty() ? 0 : (uint32_t) channels[0].size();
    const uint32_t dataBytes = frames * numChannels * 4;
    auto put32 = [&file] (uint32_t v) { file.write ((const char*) &v, 4); };
    auto put16 = [&file] (uint16_t v) { file.write ((const char*) &v, 2); };
    file.write ("RIFF", 4);
    put32 (36 + dataBytes);
    file.write ("WAVEfmt ", 8);
    put32 (16);
    put16 (3);
    put16 ((uint16_t) numChannels);
    put32 ((uint32_t) sampleRate);
    put32 ((uint32_t) sampleRate * numChannels * 4);
    put16 ((uint16_t) (numChannels * 4));
    put16 (32);
    file.write ("data", 4);
    put32 (dataBytes);
    for (uint32_t i = 0; i < frames; ++i)
        for (const auto& channel : channels)
            file.write ((const char*) &channel[i], 4);
    return (bool) file;
}

int runRegister (aaxhost::Library& library, aaxhost::Versions versions)
{
    aaxhost::Log log;
    auto* host = new aaxhost::Host (versions, log);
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
    return result == 0 ? 0 : 1;
}

int runExports (aaxhost::Library& library)
{
    aaxhost::Log log;
    auto* host = new aaxhost::Host (aaxhost::Versions(), log);
    IACFUnknown* unknown = static_cast<IACFComponentFactory*> (host);
    unsigned long long version = 0;
    const ACFRESULT versionResult = library.getSDKVersion ((uint64_t*) &version);
    std::printf ("ACFGetSDKVersion %d 0x%016llX\n", (int) versionResult, version);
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
    explicit Session (aaxhost::Library& l) : library (l), host (new aaxhost::Host (versions, log))
    {
        library.startup (unknown());
        IACFPluginDefinition* definition = nullptr;
        registered = library.registerPlugin (unknown(), &definition) == 0;
        if (definition != nullptr)
            definition->Release();
        if (! registered)
            std::fprintf (stderr, "registration failed\n");
    }
    ~Session()
    {
        library.shutdown (unknown());
        unknown()->Release();
    }
    IACFUnknown* unknown() { return static_cast<IACFComponentFactory*> (host); }

    aaxhost::Library& library;
    aaxhost::Log log;
    aaxhost::Versions versions;
    aaxhost::Host* host;
    bool registered = false;
};

int runRender (aaxhost::Library& library, const std::string& outPath, int block, double seconds, int32_t inFormat, int32_t outFormat)
{
    Session session (library);
    if (! session.registered)
        return 1;
    auto* host = session.host;
    auto& versions = session.versions;
    auto& log = session.log;

    size_t index = host->registration.components.size();
    for (size_t i = 0; i < host->registration.components.size(); ++i)
    {
        const auto& properties = host->registration.components[i].properties;
        if (properties.at (AAX_eProperty_InputStemFormat) == inFormat && properties.at (AAX_eProperty_OutputStemFormat) == outFormat)
            index = i;
    }
    if (index == host->registration.components.size())
    {
        std::fprintf (stderr, "no component for those stem formats\n");
        return 1;
    }
    int status = 1;
    {
        aaxhost::Instance instance (host->registration, versions, log, index);
        instance.context().audioSuite = true;
        instance->Uninitialize();
        instance->Initialize (static_cast<AAX_IACFController_V3*> (&instance.context()));
        const int total = (int) (seconds * instance.context().sampleRate);
        std::vector<std::vector<float>> all ((size_t) instance.outputChannels());
        double renderSeconds = 0.0;
        // A first silent block waits for the sample library's load: not counted, not written.
        std::vector<std::vector<float>> warmUp;
        instance.render (warmUp, block);
        for (int done = 0; done < total; done += block)
        {
            std::vector<AAX_CMidiPacket> midi;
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
            clock_gettime (CLOCK_THREAD_CPUTIME_ID, &start);
            instance.render (out, std::min (block, total - done), midi);
            clock_gettime (CLOCK_THREAD_CPUTIME_ID, &end);
            renderSeconds += (double) (end.tv_sec - start.tv_sec) + 1.0e-9 * (double) (end.tv_nsec - start.tv_nsec);
            for (size_t ch = 0; ch < out.size(); ++ch)
                all[ch].insert (all[ch].end(), out[ch].begin(), out[ch].end());
        }
        float peak = 0.0f;
        for (const auto& channel : all)
            for (float v : channel)
                peak = std::max (peak, std::abs (v));
        std::printf ("rendered %d frames, %zu channels, peak %.4f, in %.3f s of the rendering thread's processor time (%.1f times real time)\n", total, all.size(),
                     peak, renderSeconds, renderSeconds > 0.0 ? seconds / renderSeconds : 0.0);
        status = writeWav (outPath, all, (int) instance.context().sampleRate) ? 0 : 1;
        instance->TimerWakeup();
    }
    return status;
}

// Lets the plug-in's user-interface work run, the way a host's timer does.
void pumpEditor (AAX_IACFEffectGUI* gui, AAX_IACFEffectParameters* effect, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        gui->TimerWakeup();
        effect->TimerWakeup();
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

// Like a host's, our X error handler reports and goes on: a failed request of the editor must not
// end the host.
int xErrors = 0;
int reportXError (Display*, XErrorEvent* event)
{
    if (xErrors++ == 0)
        std::fprintf (stderr, "X error %d on request %d (further errors only counted)\n", (int) event->error_code,
                      (int) event->request_code);
    return 0;
}

int runGUI (aaxhost::Library& library, const std::string& outPath)
{
    XSetErrorHandler (reportXError);
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "no X display\n");
        return 1;
    }
    Session session (library);
    if (! session.registered)
        return 1;
    auto* host = session.host;
    auto& versions = session.versions;
    auto& log = session.log;
    int status = 0;
    {
        aaxhost::Instance instance (host->registration, versions, log, 0);
        auto* context = new aaxhost::Context (versions, log);
        context->effectForGUI = static_cast<IACFUnknown*> (instance.get());

        auto create = (IACFUnknown * (*) ()) host->registration.createGUI;
        IACFUnknown* made = create();
        AAX_IACFEffectGUI* gui = nullptr;
        made->QueryInterface (IID_IAAXEffectGUIV1, (void**) &gui);
        std::printf ("Initialize(null) %d\n", (int) gui->Initialize (nullptr));
        std::printf ("Initialize %d\n", (int) gui->Initialize (static_cast<AAX_IACFController_V3*> (context)));

        auto* view = new aaxhost::ViewContainer (display, 64, 64);
        IACFUnknown* viewUnknown = view->unknown();
        AAX_Point size;
        gui->GetViewSize (&size);
        std::printf ("GetViewSize vert %d horz %d\n", (int) size.vert, (int) size.horz);
        gui->SetViewContainer (viewUnknown);
        pumpEditor (gui, instance.get(), 1500);
        std::printf ("attached: window %d x %d, %d child window(s)\n", view->width, view->height, view->childCount());
        gui->SetViewContainer (nullptr);
        pumpEditor (gui, instance.get(), 300);
        std::printf ("detached: %d child window(s)\n", view->childCount());
        gui->SetViewContainer (viewUnknown);
        pumpEditor (gui, instance.get(), 1500);
        std::printf ("attached again: %d child window(s)\n", view->childCount());
        if (! view->screenshot (outPath))
            status = 1;
        gui->SetViewContainer (nullptr);
        gui->Uninitialize();
        gui->Release();
        viewUnknown->Release();
        context->release();
    }
    XCloseDisplay (display);
    std::printf ("X errors reported and ignored: %d\n", xErrors);
    return status;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string command = argv[1];
    aaxhost::Library library;
    std::string error;
    if (! library.load (argv[2], error))
    {
        std::fprintf (stderr, "cannot load %s: %s\n", argv[2], error.c_str());
        return 1;
    }

    if (command == "register")
    {
        aaxhost::Versions versions;
        for (int i = 3; i < argc; ++i)
        {
            const std::string option = argv[i];
            if (option == "--no-description-host")
                versions.descriptionHost = false;
            else if (option == "--stem-level" && i + 1 < argc)
                versions.stemSupportLevel = parseNumber (argv[++i]);
            else if (option == "--stem" && i + 1 < argc)
            {
                const std::string pair = argv[++i];
                const auto equals = pair.find ('=');
                if (equals == std::string::npos)
                    return usage();
                versions.stemTable[parseNumber (pair.substr (0, equals).c_str())] = parseNumber (pair.substr (equals + 1).c_str());
            }
            else
                return usage();
        }
        return runRegister (library, versions);
    }
    if (command == "gui" && argc == 4)
        return runGUI (library, argv[3]);
    if (command == "exports")
        return runExports (library);
    if (command == "render" && argc >= 4)
    {
        int block = 512;
        double seconds = 1.0;
        int32_t inFormat = AAX_eStemFormat_Stereo, outFormat = AAX_eStemFormat_Stereo;
        for (int i = 4; i + 1 < argc; i += 2)
        {
            const std::string option = argv[i];
            if (option == "--block")
                block = std::max (1, std::atoi (argv[i + 1]));
            else if (option == "--seconds")
                seconds = std::atof (argv[i + 1]);
            else if (option == "--in")
                inFormat = parseNumber (argv[i + 1]);
            else if (option == "--out")
                outFormat = parseNumber (argv[i + 1]);
            else
                return usage();
        }
        return runRender (library, argv[3], block, seconds, inFormat, outFormat);
    }
    return usage();
}
