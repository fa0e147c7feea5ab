// The test host as a command-line tool: --help, usage errors that name the option and its
// choices (exit 2), failures in one line (exit 1), and a bundle named by its folder.

#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

struct Run
{
    int exitCode = -1;
    std::string out, err;
};

std::string quoted (const std::string& text)
{
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string ("'\\''") : std::string (1, c);
    return q + "'";
}

std::string contentsOf (const fs::path& file)
{
    std::ifstream in (file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a program with the arguments, its two output streams in files of a folder of its own.
Run runProgram (const std::vector<std::string>& program, const std::vector<std::string>& arguments)
{
    const auto folder = fs::temp_directory_path() / ("grw-aax-host-run-" + std::to_string (::getpid()));
    fs::create_directories (folder);
    std::string command;
    for (const auto& part : program)
        command += (command.empty() ? "" : " ") + quoted (part);
    for (const auto& a : arguments)
        command += " " + quoted (a);
    command += " > " + quoted ((folder / "out").string()) + " 2> " + quoted ((folder / "err").string());
    Run run;
    const int status = std::system (command.c_str());
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    run.out = contentsOf (folder / "out");
    run.err = contentsOf (folder / "err");
    fs::remove_all (folder);
    return run;
}

Run runHost (const std::vector<std::string>& arguments)
{
    return runProgram ({ GRW_AAX_TEST_HOST }, arguments);
}

// The bundle folder around the library the build made: NAME.aaxplugin/Contents/x86_64-linux/NAME.so.
std::string bundleFolder()
{
    return fs::path (GRW_AAX_BUNDLE).parent_path().parent_path().parent_path().string();
}
} // namespace

TEST (AAXTestHostTool, HelpShowsEveryCommand)
{
    for (const auto& arguments : std::vector<std::vector<std::string>> { { "--help" }, { "-h" }, { "render", "x", "y.wav", "--help" } })
    {
        const auto run = runHost (arguments);
        EXPECT_EQ (run.exitCode, 0) << arguments[0];
        EXPECT_EQ (run.out.rfind ("usage: grw-aax-test-host COMMAND BUNDLE", 0), 0u) << run.out;
        for (const char* part : { "register BUNDLE", "exports BUNDLE", "render BUNDLE OUT.wav", "gui BUNDLE OUT.png",
                                  "FORMAT: mono, stereo", "NAME.aaxplugin" })
            EXPECT_NE (run.out.find (part), std::string::npos) << part;
        EXPECT_TRUE (run.err.empty()) << run.err;
    }
}

TEST (AAXTestHostTool, UsageErrorsAndFailures)
{
    const auto bundle = bundleFolder();
    const auto wav = (fs::temp_directory_path() / ("grw-aax-host-" + std::to_string (::getpid()) + ".wav")).string();
    const auto empty = fs::temp_directory_path() / ("grw-aax-host-empty-" + std::to_string (::getpid()) + ".aaxplugin");
    fs::create_directories (empty);
    struct Case
    {
        std::vector<std::string> arguments;
        int exitCode;
        std::string errPart;
    };
    const Case cases[] = {
        { {}, 2, "COMMAND is missing: one of register, exports, render, gui" },
        { { "play", bundle }, 2, "unknown command \"play\": one of register, exports, render, gui" },
        { { "register" }, 2, "BUNDLE is missing after register" },
        { { "gui", bundle }, 2, "OUT.png is missing after BUNDLE" },
        { { "render", bundle, wav, "--in", "bogus" }, 2, "--in bogus: expected a stem format: mono, stereo, or a number" },
        { { "render", bundle, wav, "--out", "0x1zz" }, 2, "--out 0x1zz: expected a stem format" },
        { { "render", bundle, wav, "--block", "0" }, 2, "--block 0: expected a whole number from 1 to 65536" },
        { { "render", bundle, wav, "--seconds", "-1" }, 2, "--seconds -1: expected a number of seconds" },
        { { "render", bundle, wav, "--seconds" }, 2, "--seconds needs a value" },
        { { "render", bundle, wav, "--tempo", "120" }, 2, "unknown option --tempo for render: one of --block, --seconds, --in, --out" },
        { { "register", bundle, "--stem", "stereo" }, 2, "--stem stereo: expected FORMAT=LEVEL" },
        { { "register", bundle, "--stem-level", "x" }, 2, "--stem-level x: expected a whole number" },
        { { "exports", bundle, "extra" }, 2, "unexpected argument \"extra\"" },
        { { "exports", bundle, "--block", "1" }, 2, "unknown option --block: exports takes none" },
        { { "register", "/no/such/bundle.aaxplugin" }, 1, "cannot load /no/such/bundle.aaxplugin: no such file" },
        { { "render", bundle, empty.string() }, 1, "cannot write " + empty.string() + ": it is a folder" },
        { { "register", empty.string() }, 1,
          "cannot load " + empty.string() + ": it has no library Contents/x86_64-linux/" + empty.stem().string() + ".so (a bundle folder" },
        { { "render", bundle, wav, "--in", "mono", "--out", "mono" }, 1,
          "no component takes mono in and gives mono out; the bundle's components: " },
    };
    for (const auto& c : cases)
    {
        const auto run = runHost (c.arguments);
        const auto what = c.arguments.empty() ? std::string ("(nothing)") : c.arguments[0] + " ... " + c.arguments.back();
        EXPECT_EQ (run.exitCode, c.exitCode) << what << ": " << run.err;
        EXPECT_EQ (run.err.rfind ("grw-aax-test-host: ", 0), 0u) << what << ": " << run.err;
        EXPECT_NE (run.err.find (c.errPart), std::string::npos) << what << ": " << run.err;
        EXPECT_EQ (run.err.find ('\n'), run.err.size() - 1) << what << ": one line on stderr: " << run.err;
        if (c.exitCode == 2)
        {
            EXPECT_TRUE (run.out.empty()) << what;
            const std::string hint = ". Try 'grw-aax-test-host --help'.\n";
            EXPECT_TRUE (run.err.size() > hint.size() && run.err.compare (run.err.size() - hint.size(), hint.size(), hint) == 0)
                << what << ": " << run.err;
        }
    }
    // The failed render names what the bundle does offer.
    const auto offered = runHost ({ "render", bundle, wav, "--in", "mono", "--out", "mono" }).err;
    EXPECT_NE (offered.find ("mono to stereo"), std::string::npos) << offered;
    EXPECT_NE (offered.find ("stereo to stereo"), std::string::npos) << offered;
    EXPECT_FALSE (fs::exists (wav));
    fs::remove_all (empty);
}

// The bundle folder as the README names it serves as well as the library inside it.
TEST (AAXTestHostTool, TakesTheBundleFolder)
{
    for (const auto& bundle : { bundleFolder(), bundleFolder() + "/", std::string (GRW_AAX_BUNDLE) })
    {
        const auto run = runHost ({ "register", bundle });
        EXPECT_EQ (run.exitCode, 0) << bundle << ": " << run.err;
        EXPECT_NE (run.out.find ("ACFRegisterPlugin 0 definition set"), std::string::npos) << bundle;
        EXPECT_TRUE (run.err.empty()) << bundle << ": " << run.err;
    }
}

// The registration-log check, run by hand with the wrong number of arguments, says how to call it
// (exit 2) instead of failing on an argument that is not there.
TEST (AAXTestHostTool, RegistrationLogCheckShowsItsUsage)
{
    const std::vector<std::string> script { "bash", std::string (GRW_AAX_TESTS_DIR) + "/check-registration-log.sh" };
    for (const auto& arguments : std::vector<std::vector<std::string>> { {}, { "host" }, { "host", "bundle", "library" },
                                                                         { "host", "bundle", "library", "expected", "extra" } })
    {
        const auto run = runProgram (script, arguments);
        const auto what = std::to_string (arguments.size()) + " arguments";
        EXPECT_EQ (run.exitCode, 2) << what << ": " << run.err;
        EXPECT_EQ (run.err.rfind ("usage: check-registration-log.sh TEST_HOST BUNDLE LIBRARY_DIR EXPECTED_LOG\n", 0), 0u) << what << ": " << run.err;
        EXPECT_EQ (run.err.find ("unbound variable"), std::string::npos) << what << ": " << run.err;
        EXPECT_TRUE (run.out.empty()) << what << ": " << run.out;
    }
}

// Without a sample library the chord renders silent: the render fails (exit 1) and writes no
// file; the instrument's line names the folder, the host's line the fix. Nothing on stdout.
TEST (AAXTestHostTool, RenderWithoutALibraryFailsAndNamesTheFix)
{
    const auto root = fs::temp_directory_path() / ("grw-aax-host-no-library-" + std::to_string (::getpid()));
    const auto samples = root / "Samples";
    fs::create_directories (samples);
    const auto wav = (root / "out.wav").string();
    const auto run = runProgram ({ "env", std::string ("GRW_TEST_TABLE_DIR=") + GRW_TEST_TABLE_DIR, "bash",
                                   std::string (GRW_AAX_TESTS_DIR) + "/with-home.sh", samples.string(), GRW_AAX_TEST_HOST },
                                 { "render", bundleFolder(), wav });
    EXPECT_EQ (run.exitCode, 1) << run.err;
    EXPECT_TRUE (run.out.empty()) << run.out;
    EXPECT_FALSE (fs::exists (wav));
    EXPECT_NE (run.err.find ("Vornak Metal Grimward: The sample library in " + samples.string() + " could not be loaded"),
               std::string::npos) << run.err;
    const auto hostLine = run.err.find ("grw-aax-test-host: the chord rendered silent, so nothing was written");
    ASSERT_NE (hostLine, std::string::npos) << run.err;
    EXPECT_NE (run.err.find ("Make the demo library there with ", hostLine), std::string::npos) << run.err;
    // The generator by its path where the build put it beside the host (the sanitizer build makes
    // the host alone), else by its name.
    const auto generator = fs::canonical (GRW_AAX_TEST_HOST).parent_path().parent_path() / "gen-demo-library" / "grw-gen-library";
    const auto named = fs::is_regular_file (generator) ? "'" + generator.string() + "'" : std::string ("grw-gen-library");
    EXPECT_NE (run.err.find ("with " + named + " --out FOLDER", hostLine), std::string::npos) << run.err;
    // The project's set-up script by its full path, which means something wherever the host runs.
    const auto setUp = fs::path (GRW_AAX_TESTS_DIR).parent_path().parent_path() / "tools" / "main-job.sh";
    EXPECT_NE (run.err.find ("(bash '" + setUp.string() + "' makes it in a new set-up).\n", hostLine), std::string::npos) << run.err;
    fs::remove_all (root);
}

// A render reports success only once its file is written, and a file it cannot write fails with the
// system's reason (exit 1), nothing on stdout and nothing left: neither the file nor a temporary one
// beside it. The file-size limit stands in for a full disk.
TEST (AAXTestHostTool, RenderSaysRenderedOnlyOnceTheFileIsWritten)
{
    const auto root = fs::temp_directory_path() / ("grw-aax-host-render-" + std::to_string (::getpid()));
    const auto out = root / "out";
    fs::create_directories (out);
    const std::vector<std::string> host { "env", std::string ("GRW_TEST_TABLE_DIR=") + GRW_TEST_TABLE_DIR, "bash",
                                          std::string (GRW_AAX_TESTS_DIR) + "/with-home.sh", GRW_TEST_LIBRARY_DIR, GRW_AAX_TEST_HOST };
    const auto limited = [&host] (const std::string& limit) {
        std::vector<std::string> program { "bash", "-c", limit + "; exec \"$@\"", "limited" };
        program.insert (program.end(), host.begin(), host.end());
        return program;
    };
    const auto wav = (out / "x.wav").string();
    struct Case
    {
        std::vector<std::string> program;
        std::string wav;
        int exitCode;
        std::string errPart;
    };
    const Case cases[] = {
        { host, (root / "missing" / "x.wav").string(), 1, "cannot write " + (root / "missing" / "x.wav").string() + ": No such file or directory" },
        { limited ("ulimit -f 40; trap '' XFSZ"), wav, 1, "cannot write " + wav + ": File too large" },
        { host, wav, 0, "" },
    };
    for (const auto& c : cases)
    {
        const auto run = runProgram (c.program, { "render", bundleFolder(), c.wav });
        EXPECT_EQ (run.exitCode, c.exitCode) << c.wav << ": " << run.err;
        size_t filesLeft = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator (out))
            ++filesLeft;
        if (c.exitCode == 0)
        {
            EXPECT_EQ (run.out.rfind ("rendered 48000 frames, 2 channels", 0), 0u) << run.out;
            EXPECT_EQ (fs::file_size (c.wav), 44u + 48000u * 2u * 4u);
            EXPECT_EQ (filesLeft, 1u);
            continue;
        }
        EXPECT_TRUE (run.out.empty()) << c.wav << ": stdout before the failure: " << run.out;
        EXPECT_NE (run.err.find ("grw-aax-test-host: " + c.errPart + "\n"), std::string::npos) << run.err;
        EXPECT_EQ (filesLeft, 0u) << c.wav;
    }
    fs::remove_all (root);
}

// A library that is not whole, or not a library at all, is refused before the system's loader
// maps it (a mapped page past the end of a cut file ends the process with a bus error, no word
// said): exit 1 and one line naming the file and what is wrong with it. The intact library loads.
TEST (AAXTestHostTool, RefusesACutOrForeignLibraryInOneLine)
{
    const auto root = fs::temp_directory_path() / ("grw-aax-host-cut-" + std::to_string (::getpid()));
    fs::create_directories (root);
    std::ifstream in (GRW_AAX_BUNDLE, std::ios::binary);
    const std::string whole ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    ASSERT_GT (whole.size(), sizeof (Elf64_Ehdr));

    // Where the program headers and the loadable segments end, as the library's ELF header says.
    Elf64_Ehdr header;
    std::memcpy (&header, whole.data(), sizeof (header));
    const size_t headersEnd = header.e_phoff + (size_t) header.e_phnum * header.e_phentsize;
    size_t firstLoadEnd = 0, lastLoadEnd = 0, loads = 0, lastLoad = 0;
    for (size_t i = 0; i < header.e_phnum; ++i)
    {
        Elf64_Phdr segment;
        std::memcpy (&segment, whole.data() + header.e_phoff + i * header.e_phentsize, sizeof (segment));
        if (segment.p_type != PT_LOAD)
            continue;
        const size_t end = segment.p_offset + segment.p_filesz;
        firstLoadEnd = firstLoadEnd == 0 ? end : firstLoadEnd;
        if (end >= lastLoadEnd)
            lastLoad = loads + 1;
        lastLoadEnd = std::max (lastLoadEnd, end);
        ++loads;
    }
    ASSERT_LT (firstLoadEnd, lastLoadEnd);
    ASSERT_LE (lastLoadEnd, whole.size());

    const auto write = [&root] (const std::string& name, const std::string& bytes) {
        const auto path = (root / name).string();
        std::ofstream (path, std::ios::binary) << bytes;
        return path;
    };
    struct Case
    {
        std::string name, bytes, reason;
    };
    const Case cases[] = {
        { "empty.so", {}, "it is not an ELF file" },
        { "text.so", "not a library at all, only text\n", "it is not an ELF file" },
        { "header.so", whole.substr (0, 40), "it is cut short: its ELF header" },
        { "headers.so", whole.substr (0, headersEnd - 1), "it is cut short: its program headers end at byte " + std::to_string (headersEnd) },
        { "first.so", whole.substr (0, firstLoadEnd / 2), "it is cut short: its loadable segment 1 ends at byte " + std::to_string (firstLoadEnd) },
        { "last.so", whole.substr (0, lastLoadEnd - 1),
          "it is cut short: its loadable segment " + std::to_string (lastLoad) + " ends at byte " + std::to_string (lastLoadEnd)
              + ", the file at byte " + std::to_string (lastLoadEnd - 1) },
    };
    for (const auto& c : cases)
    {
        const auto path = write (c.name, c.bytes);
        const auto run = runHost ({ "register", path });
        EXPECT_EQ (run.exitCode, 1) << c.name << ": " << run.err;
        EXPECT_TRUE (run.out.empty()) << c.name << ": " << run.out;
        EXPECT_EQ (run.err.rfind ("grw-aax-test-host: cannot load " + path + ": " + c.reason, 0), 0u) << c.name << ": " << run.err;
        EXPECT_EQ (run.err.find ('\n'), run.err.size() - 1) << c.name << ": one line on stderr: " << run.err;
        EXPECT_EQ (run.err.find (path, run.err.find (path) + 1), std::string::npos) << c.name << ": the path twice: " << run.err;
    }

    // The same bytes whole, under a name of their own, register as the built library does.
    const auto copy = write ("whole.so", whole);
    const auto run = runHost ({ "register", copy });
    EXPECT_EQ (run.exitCode, 0) << run.err;
    EXPECT_NE (run.out.find ("ACFRegisterPlugin 0 definition set"), std::string::npos) << run.out;
    fs::remove_all (root);
}
