#!/usr/bin/python3
"""Checks that the source files the build compiles in unity batches also compile on their own.

The large targets compile their files in batches (cmake/GrwDependencies.cmake, GRW_UNITY_BUILD)
with the framework's headers precompiled: there a file may lean, without a word, on what the files
before it in its batch include or declare (a header, a using-declaration, a file-local helper), or
on the precompiled headers. The build the README offers for editing (GRW_UNITY_BUILD=OFF,
GRW_PRECOMPILED_HEADERS=OFF) compiles each file alone, and such a file fails there.

This reads the compile commands of a unity build (compile_commands.json) and runs, for a file of a
batch, the batch's own command on that file alone, without the precompiled header and with
-fsyntax-only: the parse and every check the compiler makes, no code. Files outside the batches are
compiled alone by the build itself.

Every file of every batch alone costs most of an hour on two cores, more than the whole of CI: by
default only the files that changed since a base commit are checked, with those that include,
directly or through other headers of the project, a header that changed. A file that compiled
alone keeps doing so until it or a header it includes changes, whichever batch it moves to, so
checking each change keeps the whole tree compiling alone. The base is the commit the branch left
main at, or on main itself the commit before the last one (a merge's first parent: everything the
merge brought); --since names another, --all checks every file.

Usage: compile-alone.py BUILD_DIR [--jobs N] [--since REF | --all]
                                               exits 1 and shows the compiler's errors for every
                                               checked file that does not compile alone
       compile-alone.py --self-test            plants files that lean on the file before them in
                                               their batch or on the precompiled header, and
                                               expects the changed ones named
"""

import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

UNITY_SOURCE = re.compile(r"/Unity/unity_\d+_cxx\.cxx$")
MEMBER = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
PROJECT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


def alone_command(arguments, unity_source, member):
    """The batch's command for one of its files: no object, no precompiled header, no launcher."""
    command = []
    skip_next = False
    for i, argument in enumerate(arguments):
        if skip_next:
            skip_next = False
            continue
        if i == 0 and os.path.basename(argument) == "ccache":
            continue
        if argument in ("-o", "-MF", "-MT", "-MQ"):
            skip_next = True
            continue
        if argument == "-include" and i + 1 < len(arguments) and "cmake_pch" in arguments[i + 1]:
            skip_next = True
            continue
        if argument in ("-c", "-MD", "-MMD", "-Winvalid-pch") or argument.startswith("-include") and "cmake_pch" in argument:
            continue
        command.append(member if argument == unity_source else argument)
    return command + ["-fsyntax-only"]


def jobs_of(build_dir):
    """(file, directory, command) for every file of every unity batch of the build."""
    commands = os.path.join(build_dir, "compile_commands.json")
    if not os.path.exists(commands):
        raise SystemExit(f"compile-alone: {commands} is missing (configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)")
    with open(commands, encoding="utf-8") as f:
        entries = json.load(f)
    jobs = []
    for entry in entries:
        source = entry["file"]
        if not UNITY_SOURCE.search(source.replace(os.sep, "/")):
            continue
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        # The batch names its source as the command spells it (relative to the build folder or not).
        unity_argument = next((a for a in arguments if a.endswith(os.path.basename(source))), source)
        with open(source, encoding="utf-8") as f:
            members = MEMBER.findall(f.read())
        for member in members:
            jobs.append((member, entry["directory"], alone_command(arguments, unity_argument, member)))
    return jobs


def git(root, *arguments):
    result = subprocess.run(["git", "-C", root, *arguments], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return result.stdout.strip() if result.returncode == 0 else None


def default_base(root):
    """Where the branch left main; on main (or without one), the first parent of the last commit."""
    head = git(root, "rev-parse", "HEAD")
    fork = git(root, "merge-base", "HEAD", "main")
    if fork and fork != head:
        return fork
    return git(root, "rev-parse", "--verify", "--quiet", "HEAD^1")


def changed_files(root, base):
    """The project's files that differ from `base` (the working tree, new files included)."""
    listed = git(root, "diff", "--name-only", base, "--")
    untracked = git(root, "ls-files", "--others", "--exclude-standard")
    if listed is None or untracked is None:
        return None
    return {os.path.normpath(os.path.join(root, name)) for name in (listed + "\n" + untracked).split("\n") if name}


def include_dirs(command, directory):
    dirs = []
    for i, argument in enumerate(command):
        if argument == "-I" and i + 1 < len(command):
            dirs.append(command[i + 1])
        elif argument.startswith("-I") and len(argument) > 2:
            dirs.append(argument[2:])
    return [os.path.normpath(os.path.join(directory, d)) for d in dirs]


def touches(path, dirs, root, changed, seen):
    """Whether `path` or a project header it includes, at any depth, is among `changed`."""
    if path in changed:
        return True
    if path in seen:
        return False
    seen.add(path)
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            names = MEMBER.findall(f.read())
    except OSError:
        return False
    for name in names:
        for folder in [os.path.dirname(path)] + dirs:
            candidate = os.path.normpath(os.path.join(folder, name))
            if os.path.isfile(candidate):
                if candidate.startswith(root + os.sep) and touches(candidate, dirs, root, changed, seen):
                    return True
                break
    return False


def select_changed(work, root, changed):
    """The jobs whose file, or a project header it includes, changed."""
    return [job for job in work
            if touches(os.path.normpath(job[0]), include_dirs(job[2], job[1]), root, changed, set())]


def compile_alone(job):
    member, directory, command = job
    result = subprocess.run(command, cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, errors="replace")
    return member, result.returncode, result.stdout


def check(build_dir, jobs, project=None, show=True, since="default"):
    """The files that do not compile alone, each with the compiler's output (shown unless not `show`).
    `since`: the base commit whose changes are checked, "default" for default_base(), None for all."""
    work = jobs_of(build_dir)
    if not work:
        # A build without batches (GRW_UNITY_BUILD=OFF) has compiled every file alone itself.
        print(f"compile-alone: no unity batches in {build_dir}/compile_commands.json, nothing to check")
        return []
    root = os.path.normpath(project or PROJECT)
    if since is not None:
        base = default_base(root) if since == "default" else since
        changed = changed_files(root, base) if base else None
        if changed is None:
            print(f"compile-alone: no git history to compare with in {root}, nothing to check (--all checks every file)")
            return []
        total = len(work)
        work = select_changed(work, root, changed)
        print(f"compile-alone: {len(work)} of the {total} files of the unity batches changed since {base[:12]}"
              " or include a header that did")
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for member, status, output in pool.map(compile_alone, work):
            if status != 0:
                failed.append((member, output))
    name = lambda p: os.path.relpath(p, root)
    for member, output in failed if show else []:
        print(f"== {name(member)} does not compile on its own:\n{output}", file=sys.stderr)
    print(f"compile-alone: {len(work) - len(failed)} of {len(work)} files checked compile on their own")
    return failed


def self_test():
    """A batch of four files: the first leans on the precompiled header, the second and the fourth on a
    header a file before them includes, the third includes what it uses. Every file alone names the
    three; changes to the second file and to a header the first includes name those two only."""
    with tempfile.TemporaryDirectory() as top:
        top = os.path.realpath(top)

        def write(relative, text):
            path = os.path.join(top, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            return path

        write("src/Used.h", "#pragma once\n#include <string>\n")
        first = write("src/First.cpp", '#include "Used.h"\nint first() { return (int) std::vector<int> (3).size(); }\n')
        second = write("src/Second.cpp", "int second() { return (int) std::string (\"two\").size(); }\n")
        third = write("src/Third.cpp", "#include <string>\nint third() { return (int) std::string (\"ok\").size(); }\n")
        fourth = write("src/Fourth.cpp", "int fourth() { return (int) std::string (\"four\").size(); }\n")
        unity = write("build/CMakeFiles/t.dir/Unity/unity_0_cxx.cxx",
                      "".join(f'/* generated */\n#include "{p}"\n' for p in (first, second, third, fourth)))
        pch = write("build/CMakeFiles/t.dir/cmake_pch.hxx", "#include <vector>\n")
        command = ["c++", "-std=c++17", "-I", os.path.join(top, "src"), "-Winvalid-pch", "-include", pch,
                   "-o", "CMakeFiles/t.dir/Unity/unity_0_cxx.cxx.o", "-c", unity]
        build = os.path.join(top, "build")
        write("build/compile_commands.json", json.dumps([{"directory": build, "file": unity, "command": shlex.join(command)}]))
        write(".gitignore", "build/\n")
        # The batch as the build compiles it must hold, or the planted fault proves nothing.
        if subprocess.run(command[:-4] + ["-fsyntax-only", unity], cwd=build).returncode != 0:
            print("self-test: the planted batch does not compile as a batch")
            return 1

        def named(since):
            return sorted(os.path.relpath(member, top) for member, _ in check(build, 2, top, show=False, since=since))

        expected = {None: ["src/First.cpp", "src/Fourth.cpp", "src/Second.cpp"]}
        got = {None: named(None)}
        # A history: everything committed, then the second file and the first one's header changed.
        quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
        for step in (["init", "-q"], ["add", "-A"],
                     ["-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q", "-m", "planted"]):
            subprocess.run(["git", "-C", top, *step], check=True, **quiet)
        with open(second, "a", encoding="utf-8") as f:
            f.write("// changed\n")
        with open(os.path.join(top, "src/Used.h"), "a", encoding="utf-8") as f:
            f.write("// changed\n")
        expected["HEAD"] = ["src/First.cpp", "src/Second.cpp"]
        got["HEAD"] = named("HEAD")
        for since in expected:
            if got[since] != expected[since]:
                print(f"self-test: checking {'every file' if since is None else 'the changes'}, expected "
                      f"{expected[since]} to be named, got: {got[since]}")
                return 1
    print("self-test: the files that lean on their batch or on the precompiled header are named, "
          "and of the changes only the changed ones")
    return 0


def main(arguments):
    if arguments[:1] == ["--self-test"]:
        return self_test()
    if not arguments:
        print(__doc__, file=sys.stderr)
        return 2
    build_dir = arguments[0]
    jobs = os.cpu_count() or 1
    if "--jobs" in arguments:
        jobs = max(1, int(arguments[arguments.index("--jobs") + 1]))
    since = "default"
    if "--all" in arguments:
        since = None
    elif "--since" in arguments:
        since = arguments[arguments.index("--since") + 1]
    return 1 if check(build_dir, jobs, PROJECT, since=since) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
