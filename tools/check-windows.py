#!/usr/bin/env python3
"""Checks that the windows are handed what they use and name what they hold.

  1. No file under src/stock, src/reports, src/eticket, src/lookup, src/printing or src/widgets
     reads the global data module, connection or session (`DataMod`, `MainCon`, `cur`): a
     window takes them from its WindowContext, a core function from its parameters.
  2. No global pointer to a window (a class of src/ that is a QWidget) is declared at namespace
     scope, nor as a function's static, unless a comment just above it says why the program
     keeps it.
  3. No file of src/stock includes a file of src/reports: the operations window opens the
     reports through the program's windows (src/app), never by their class.
  4. No C++ name (member, slot, method, local) is one of the form designer's numbered names
     (`Edit10`, `Button4`, `button2Click`, `N13Click`, `ComboBox4Select`, `DataSet1`,
     `Panel2`...); the controls keep those as their object names, which are texts.

Comments and string literals are left out before the names are looked at. Prints every finding
as "src/FILE:LINE: ..." and exits with 1 when there is one. `--src DIR` checks another tree
(the tests plant faults in a copy).
"""
import argparse
import os
import re
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

WINDOW_FOLDERS = ("stock", "reports", "eticket", "lookup", "printing", "widgets")
GLOBALS = re.compile(r"\b(DataMod|MainCon|cur)\b")
# Folder -> folders it must not include.
NO_INCLUDES = {"stock": ("reports",)}
DESIGNER_NAME = re.compile(
    r"\b([Ee]dit\d+\w*|[Bb]utton\d+\w*|N\d+Click|[Cc]ombo[Bb]ox\d+\w*|[Dd]ata[Ss]et\d+\w*"
    r"|[Pp]anel\d+\w*)\b")
QT_WINDOW_BASES = {"QWidget", "QDialog", "QMainWindow", "QFrame", "QSplashScreen"}
CLASS = re.compile(r"\bclass\s+(\w+)\s*(?:final\s*)?:\s*([^{;]+)\{")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include\s+"([^"/]+)/[^"]+"', re.M)


def strip_code(text):
    """The text with comments and string and character literals blanked out; line breaks stay,
    so line numbers still point at the source."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not text[i - 1].isalnum()):
            open_paren = text.find("(", i)
            delim = text[i + 2:open_paren]
            j = text.find(")" + delim + '"', open_paren)
            j = n if j < 0 else j + len(delim) + 2
            out.append('""' + "\n" * text.count("\n", i, j))
            i = j
        elif c == "'" and i > 0 and text[i - 1].isalnum() and text[i - 1] not in "uUL":
            out.append(c)  # a digit separator (1'000)
            i += 1
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def sources(src):
    for root, _, names in os.walk(src):
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                path = os.path.join(root, name)
                yield os.path.relpath(path, src), open(path, encoding="utf-8").read()


def window_classes(files):
    """Every class of src/ that is a QWidget, through its bases."""
    bases = {}
    for _, code in files:
        for m in CLASS.finditer(code):
            bases[m.group(1)] = set(re.findall(r"\b(\w+)\b", m.group(2))) - {"public", "private",
                                                                           "protected", "virtual"}
    windows = set()
    changed = True
    while changed:
        changed = False
        for name, of in bases.items():
            if name not in windows and of & (QT_WINDOW_BASES | windows):
                windows.add(name)
                changed = True
    return windows


def line_of(code, position):
    return code.count("\n", 0, position) + 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--src", default=os.path.join(TOP, "src"))
    src = parser.parse_args().src

    files = [(rel, strip_code(text), text) for rel, text in sources(src)]
    windows = window_classes([(rel, code) for rel, code, _ in files])
    # At namespace scope (not indented), or a static anywhere (a function's own instance).
    global_pointer = re.compile(
        r"^(?:(?:extern\s+|static\s+|inline\s+)*|[ \t]+static\s+)"
        r"(?:QPointer<\s*(\w+)\s*>\s*|(\w+)\s*\*\s*)(\w+)\s*(?:=[^;]*)?;", re.M)

    problems = []
    for rel, code, text in files:
        folder = rel.split(os.sep)[0]
        where = lambda pos: f"src/{rel}:{line_of(code, pos)}"
        if folder in WINDOW_FOLDERS:
            for m in GLOBALS.finditer(code):
                problems.append(f"{where(m.start())}: reads the global {m.group(1)}; take it from "
                                "the window's context or a parameter")
        for m in INCLUDE.finditer(text):
            if m.group(1) in NO_INCLUDES.get(folder, ()):
                problems.append(f"src/{rel}:{line_of(text, m.start())}: {folder} includes {m.group(1)}; open the "
                                "window through the context")
        source_lines = text.split("\n")
        for m in global_pointer.finditer(code):
            kind = m.group(1) or m.group(2)
            if kind not in windows:
                continue
            line = line_of(code, m.start())
            above = source_lines[line - 2].strip() if line >= 2 else ""
            if not above.startswith("//"):
                problems.append(f"src/{rel}:{line}: global window pointer {m.group(3)} "
                                f"({kind}) without a comment above it saying why it is kept")
        for m in DESIGNER_NAME.finditer(code):
            problems.append(f"{where(m.start())}: the name {m.group(1)} does not say what it "
                            "holds (keep it as the objectName only)")

    for p in problems:
        print(p)
    if problems:
        print(f"check-windows: {len(problems)} finding(s)", file=sys.stderr)
        return 1
    print(f"check-windows: {len(files)} files, {len(windows)} window classes: the windows are "
          "handed what they use and name what they hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
