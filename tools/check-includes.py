#!/usr/bin/python3
"""Checks which way the project's includes point.

The code lives in rooms, one above the other; a file may include from its own room and from the
rooms below it, never from one above:

    base                                          src/base
    engine, amp, effects, performance, tab, params  src/<room>
    plugin                                        src/plugin
    gui, host, tools, bench                       src/gui, src/host, tools, bench

Within the middle floor the amp chain keeps out of the sample engine (the processor wires the two
together). An include is read by its first folder ("engine/VKInstrument.h" is the engine's); one
without a folder of ours (a file next to it, a framework header) is not checked.

Beside the includes it checks that parameter numbers are written as numbers only in the parameter
table (src/params/KORParameterTable.cpp): a call that reads, writes, binds or brackets a gesture of
a parameter by a bare number (`getParameter (316)`, `setParameterFromGUI (58 + band, ...)`,
`bindToParameter (list, 266, ...)`) is named; the names are in src/performance/KORParameterIndices.h.

Usage: check-includes.py [PROJECT_DIR]   exits 1 and names every include that points up and every
                                         parameter number outside the table
       check-includes.py --self-test     plants wrong includes and a parameter number in a small
                                         copy and expects them named
"""

import os
import re
import sys
import tempfile

LEVELS = {
    "base": 0,
    "engine": 1, "amp": 1, "effects": 1, "performance": 1, "tab": 1, "params": 1,
    "plugin": 2,
    "gui": 3, "host": 3, "tools": 3, "bench": 3,
}
# Rooms a room must not include although they stand on its own floor.
FORBIDDEN = {"amp": {"engine"}}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/([^"]+)"', re.MULTILINE)
# A parameter call whose index is a bare whole number: the first argument of the reads, writes
# and gestures, the second (after the list) of bindToParameter.
PARAMETER_NUMBER = re.compile(r"\b(?:([gs]etParameter\w*|wholeParameter|\w+ParameterChangeGesture)\s*\(\s*"
                              r"|(bindToParameter)\s*\(\s*[^,()]+,\s*)(\d+)(?![\w.])")
PARAMETER_TABLE = "src/params/KORParameterTable.cpp"
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".mm")


def room_of(relative_path):
    parts = relative_path.split("/")
    if parts[0] == "src" and len(parts) > 2:
        return parts[1]
    return parts[0]


def find_faults(project):
    faults = []
    for top in ("src", "tools", "bench"):
        for folder, _, names in os.walk(os.path.join(project, top)):
            for name in sorted(names):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, project).replace(os.sep, "/")
                room = room_of(relative)
                if room not in LEVELS:
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                if relative != PARAMETER_TABLE:
                    for match in PARAMETER_NUMBER.finditer(text):
                        line = text.count("\n", 0, match.start()) + 1
                        faults.append(f"{relative}:{line}: parameter {match.group(3)} written as a number in {match.group(1) or match.group(2)}; "
                                      "name it in performance/KORParameterIndices.h")
                for match in INCLUDE.finditer(text):
                    target = match.group(1)
                    if target not in LEVELS:
                        continue
                    higher = LEVELS[target] > LEVELS[room]
                    if higher or target in FORBIDDEN.get(room, ()):
                        line = text.count("\n", 0, match.start()) + 1
                        why = "a higher room" if higher else "a room it must keep out of"
                        faults.append(f"{relative}:{line}: {room} includes \"{target}/{match.group(2)}\" from {why} ({target})")
    return faults


def self_test():
    files = {
        "src/base/Log.h": "#pragma once\n#include <juce_core/juce_core.h>\n",
        "src/engine/Voice.h": '#pragma once\n#include "base/Log.h"\n#include "amp/Chain.h"\n',
        "src/amp/Chain.h": '#pragma once\n#include "base/Log.h"\n',
        "src/plugin/Processor.h": '#pragma once\n#include "engine/Voice.h"\n',
        "src/gui/Editor.cpp": '#include "plugin/Processor.h"\n#include "Editor.h"\n',
        "tools/render/main.cpp": '#include "plugin/Processor.h"\n',
        "src/params/KORParameterTable.cpp": "void f (List& l) { l.setParameter (316, 1.0f); }\n",
        "src/gui/Page.cpp": "void g (List* list) { list->getParameter (tabTrackParameter); bindToParameter (list, first + 2, this); }\n",
    }
    planted = {
        "src/base/Log.h": ('#include "plugin/Processor.h"\n', 'src/base/Log.h:3: base includes "plugin/Processor.h"'),
        "src/amp/Chain.h": ('#include "engine/Voice.h"\n', 'src/amp/Chain.h:3: amp includes "engine/Voice.h"'),
        "src/params/List.cpp": ('#include "gui/Editor.h"\n', 'src/params/List.cpp:1: params includes "gui/Editor.h"'),
        "src/gui/Knobs.cpp": ("void h (API* api, List* list)\n{\n    api->setParameterFromGUI (58 + 1, 0.0f, nullptr);\n"
                              "    bindToParameter (list, 266, nullptr);\n}\n",
                              "src/gui/Knobs.cpp:3: parameter 58 written as a number in setParameterFromGUI"),
        "tools/render/main.cpp": ("int t (List& p) { return (int) p.getParameter (316); }\n",
                                  "tools/render/main.cpp:2: parameter 316 written as a number in getParameter"),
    }
    with tempfile.TemporaryDirectory() as project:
        def write(relative, text):
            path = os.path.join(project, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "a", encoding="utf-8") as f:
                f.write(text)

        for relative, text in files.items():
            write(relative, text)
        if find_faults(project):
            print("self-test: a sound layout was reported:", *find_faults(project), sep="\n  ")
            return 1
        for relative, (text, _) in planted.items():
            write(relative, text)
        faults = find_faults(project)
        missing = [expected for _, expected in planted.values() if not any(f.startswith(expected) for f in faults)]
        # The planted knob file holds two numbers; the second is named on its line 4.
        if missing or len(faults) != len(planted) + 1 or not any(f.startswith("src/gui/Knobs.cpp:4: parameter 266") for f in faults):
            print("self-test: expected exactly the planted includes, got:", *faults, sep="\n  ")
            return 1
    print("self-test: the planted includes and parameter numbers are named")
    return 0


def main(arguments):
    if arguments[:1] == ["--self-test"]:
        return self_test()
    project = arguments[0] if arguments else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    faults = find_faults(project)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"{len(faults)} fault(s): includes that point the wrong way or parameter numbers outside the table;"
              " the rooms are listed at the top of tools/check-includes.py.", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
