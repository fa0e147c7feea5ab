#!/usr/bin/python3
"""Stages the product's embedded typefaces from the fonts of the build machine's Debian packages
(tools/install-deps.sh installs them) into one folder, under the names the build embeds them by.

    stage_fonts.py --out DIR [--copy SOURCE=NAME ...] [--cjk SOURCE=NAME] [--tab NAME]

--copy    copies a font file unchanged.
--cjk     writes the first face of a TrueType collection cut down to the characters of GB 2312
          (Chinese text), Latin-1 and the usual punctuation.
--tab     builds the tablature glyph font (tools/gen-tabfont).

Nothing here depends on the time or the machine beyond the input files: two runs give identical
bytes.
"""

import argparse
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "gen-tabfont"))
# The tablature font's module is imported from the source tree, which a build leaves untouched:
# no compiled copy of it goes into a __pycache__ folder there.
sys.dont_write_bytecode = True


def fail(message):
    sys.exit("stage_fonts.py: " + message)


def split_pair(text):
    if "=" not in text:
        fail("expected SOURCE=NAME, got " + text)
    source, name = text.rsplit("=", 1)
    if not os.path.isfile(source):
        fail(source + " is missing: run tools/install-deps.sh to install the font packages")
    return source, name


def cjk_characters():
    chars = set(range(0x20, 0x7F)) | set(range(0xA0, 0x100))
    chars |= set(range(0x2000, 0x2070)) | set(range(0x3000, 0x3040)) | set(range(0xFF00, 0xFFF0))
    # GB 2312: symbols (rows 0xA1-0xA9) and the 6763 hanzi (rows 0xB0-0xF7).
    for high in list(range(0xA1, 0xAA)) + list(range(0xB0, 0xF8)):
        for low in range(0xA1, 0xFF):
            try:
                chars.add(ord(bytes([high, low]).decode("gb2312")))
            except UnicodeDecodeError:
                pass
    return chars


def stage_cjk(source, target):
    from fontTools import subset
    from fontTools.ttLib import TTCollection, TTFont

    if source.lower().endswith(".ttc"):
        font = TTCollection(source).fonts[0]
    else:
        font = TTFont(source)
    font.recalcTimestamp = False

    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.hinting = False
    options.layout_features = ["*"]
    options.drop_tables += ["FFTM"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=cjk_characters())
    subsetter.subset(font)
    font.save(target)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--copy", action="append", default=[])
    parser.add_argument("--cjk")
    parser.add_argument("--tab")
    args = parser.parse_args()

    os.makedirs(args.out, exist_ok=True)
    for pair in args.copy:
        source, name = split_pair(pair)
        shutil.copyfile(source, os.path.join(args.out, name))
    if args.cjk:
        source, name = split_pair(args.cjk)
        stage_cjk(source, os.path.join(args.out, name))
    if args.tab:
        import gen_tabfont
        gen_tabfont.build(os.path.join(args.out, args.tab))


if __name__ == "__main__":
    main()
