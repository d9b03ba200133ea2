#!/usr/bin/env python3
"""Checks that the Russian catalogue holds every translatable text of the sources, translated.

    check_catalogue.py LUPDATE SRC_DIR CATALOGUE.ts [--update]

Runs lupdate over SRC_DIR into a copy of the catalogue (or, with --update, into the catalogue
itself) and fails on any text that is new, unfinished or no longer in the sources.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET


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
    for p in problems:
        print(p)
    if problems:
        print("%d text(s) not translated in %s" % (len(problems), catalogue))
        sys.exit(1)


if __name__ == "__main__":
    main()
