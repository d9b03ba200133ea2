#!/usr/bin/env python3
"""Checks that the Russian catalogue holds every translatable text of the sources, translated.

    check_catalogue.py LUPDATE SRC_DIR CATALOGUE.ts [--update]

Runs lupdate over SRC_DIR into a copy of the catalogue (or, with --update, into the catalogue
itself) and fails on any text that is new, unfinished or no longer in the sources. lupdate sees
only what is marked for translation, so the lines that reports and the information frame show
are also read: words there in a literal outside tr() would stay English under any locale.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# Where a text reaches the user as it is: the report lines of long operations and the tails of
# the information frame's values.
SINK = re.compile(r"\breport\.(?:write|writeAndPump)\s*\(|\bwriteUpdate(?:Line|Heading)\s*\("
                  r"|\.tail(?:Text|Html)\s*=")
LITERAL = re.compile(r'\b(?:QStringLiteral|QLatin1String|QLatin1StringView)\s*\(\s*'
                     r'((?:"(?:[^"\\]|\\.)*"\s*)+)\)')
# Status words that every language's log keeps.
KEPT = {"OK", "FAIL"}
# A translated constant outside any function is made before main() installs the translator.
EARLY = re.compile(r"^(?:static\s+)?(?:const\s+)?QString(?:List)?\s+\w+\s*=[^;]*"
                   r"\b(?:tr|translate)\s*\(", re.M)


def statement(text, start):
    """The text from start to the end of its statement, literals skipped over."""
    depth = 0
    i = start
    while i < len(text):
        c = text[i]
        if c == '"':
            i += 1
            while i < len(text) and text[i] != '"':
                i += 2 if text[i] == "\\" else 1
        elif c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth < 0:
                break
        elif c == ";" and depth == 0:
            break
        i += 1
    return text[start:i]


def words(literal):
    text = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', literal))
    text = re.sub(r"\\.", " ", text)
    text = re.sub(r"<[^>]*>|&\w+;|%\d", " ", text)
    return [w for w in re.findall(r"[A-Za-z]{2,}", text) if w not in KEPT]


def untranslated_texts(src):
    problems = []
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for early in EARLY.finditer(text):
                line = text.count("\n", 0, early.start()) + 1
                problems.append("translated before the translator: %s:%d" % (
                    os.path.relpath(path, src), line))
            for sink in SINK.finditer(text):
                for literal in LITERAL.finditer(statement(text, sink.start())):
                    if words(literal.group(1)):
                        line = text.count("\n", 0, sink.start()) + 1
                        problems.append("untranslated: %s:%d: %s" % (
                            os.path.relpath(path, src), line, literal.group(1).strip()))
    return problems


def main():
    args = [a for a in sys.argv[1:] if a != "--update"]
    if len(args) != 3:
        sys.exit(__doc__)
    lupdate, src, catalogue = args
    with tempfile.TemporaryDirectory() as tmp:
        target = catalogue
        if "--update" not in sys.argv:
            target = os.path.join(tmp, os.path.basename(catalogue))
            shutil.copyfile(catalogue, target)
        subprocess.run([lupdate, "-silent", "-no-obsolete", "-locations", "none", src, "-ts", target],
                       check=True)
        problems = []
        for context in ET.parse(target).getroot().iter("context"):
            name = context.findtext("name")
            for message in context.iter("message"):
                translation = message.find("translation")
                kind = translation.get("type")
                if kind or not (translation.text or "").strip():
                    problems.append("%s: %s: %r" % (kind or "empty", name, message.findtext("source")))
    problems += untranslated_texts(src)
    for p in problems:
        print(p)
    if problems:
        print("%d text(s) not translated in %s" % (len(problems), catalogue))
        sys.exit(1)


if __name__ == "__main__":
    main()
