#!/usr/bin/env python3
"""Checks that no include in src/ points from a lower layer to a higher one.

The layers, lowest first (ARCHITECTURE.md draws them):
  0 base     src/base: session record, settings files, strings, calendar, error-report and
             prompt interfaces
  1 data     src/data: connection, dialect, datasets, transactions, schema, data module,
             rights and look-ups
  2 core     the quillon_core files of the feature folders (stock, reports, eticket, lookup,
             printing, app): checks, movements, report filling, allocation
  3 windows  the quillon_ui files of the feature folders, src/locale and src/widgets
  4 program  the quillon_ui files of src/app and the program entry

A file belongs to quillon_core or quillon_ui as its folder's CMakeLists.txt lists it. A file may
include files of its own layer or of a lower one. Prints every include that breaks the rule and
exits with 1 when there is one.
"""
import os
import re
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(TOP, "src")
NAMES = {0: "base", 1: "data", 2: "core", 3: "windows", 4: "program"}


def targets_of(folder):
    """The file names listed per target in a folder's CMakeLists.txt."""
    listed = {}
    path = os.path.join(SRC, folder, "CMakeLists.txt")
    if not os.path.exists(path):
        return listed
    text = open(path, encoding="utf-8").read()
    for m in re.finditer(r"target_sources\(\s*(\w+)\s+PRIVATE([^)]*)\)", text):
        for name in m.group(2).split():
            listed[name] = m.group(1)
    return listed


def layer_of(relpath, listings):
    folder, name = os.path.split(relpath)
    if folder == "base":
        return 0
    if folder == "data":
        return 1
    target = listings.get(folder, {}).get(name)
    if folder in ("locale", "widgets"):
        return 3
    if folder == "app":
        return 2 if target == "quillon_core" else 4
    if target == "quillon_core":
        return 2
    if target == "quillon_ui":
        return 3
    return None


def main():
    listings = {}
    files = []
    for root, _, names in os.walk(SRC):
        for name in names:
            if name.endswith((".h", ".cpp")):
                rel = os.path.relpath(os.path.join(root, name), SRC)
                files.append(rel)
                listings.setdefault(os.path.dirname(rel), None)
    for folder in list(listings):
        listings[folder] = targets_of(folder)

    problems = []
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
    for rel in sorted(files):
        own = layer_of(rel, listings)
        if own is None:
            problems.append(f"src/{rel}: not listed in its folder's CMakeLists.txt")
            continue
        text = open(os.path.join(SRC, rel), encoding="utf-8").read()
        for m in include.finditer(text):
            target = m.group(1)
            if target.endswith(".moc"):
                continue
            if not os.path.exists(os.path.join(SRC, target)):
                problems.append(f"src/{rel}: includes \"{target}\", which is not a path under src/")
                continue
            theirs = layer_of(target, listings)
            if theirs is not None and theirs > own:
                problems.append(f"src/{rel} ({NAMES[own]}) includes {target} ({NAMES[theirs]})")
    for p in problems:
        print(p)
    if problems:
        print(f"check-layers: {len(problems)} include(s) against the layers", file=sys.stderr)
        return 1
    print(f"check-layers: {len(files)} files, every include points down or sideways")
    return 0


if __name__ == "__main__":
    sys.exit(main())
