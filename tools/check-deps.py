#!/usr/bin/env python3
"""Checks that tools/install-deps.sh installs every Debian package the configured build uses.

Usage: check-deps.py BUILD_DIR [--install-script FILE]

Reads what CMake and pkg-config resolved in a configured build folder: every library on the
link line of every target (build.ninja) and every include folder of every compiled file
(compile_commands.json). Each of them must belong to a Debian package that the install script
installs, or that one of its packages depends on (Depends and Pre-Depends, followed to the
end). A machine that happens to have a package installed by hand builds fine and hides the
gap; a fresh machine then cannot link. Files and folders inside the source or build tree are
the project's own and are left out.

Prints one line for each file or folder whose package is missing, naming both, and exits with
1 when there is one; 0 when every one is covered; 2 when it cannot check (no build folder, no
dpkg).
"""
import argparse
import json
import os
import re
import shlex
import subprocess
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def fail(message):
    print("check-deps: " + message, file=sys.stderr)
    sys.exit(2)


def listed_packages(script):
    out = subprocess.run(["bash", script, "--list"], capture_output=True, text=True)
    if out.returncode != 0:
        fail(f"{script} --list failed: {out.stderr.strip()}")
    return [p for p in out.stdout.split() if p]


def dependency_closure(packages):
    """The packages and everything they depend on, as apt would install them."""
    out = subprocess.run(
        ["apt-cache", "depends", "--recurse", "--no-recommends", "--no-suggests",
         "--no-conflicts", "--no-breaks", "--no-replaces", "--no-enhances"] + packages,
        capture_output=True, text=True)
    if out.returncode != 0:
        fail("apt-cache depends failed: " + out.stderr.strip())
    names = set()
    for line in out.stdout.splitlines():
        text = line.strip()
        # "pkg", "Depends: pkg", "|Depends: pkg", "PreDepends: pkg", or a provider of a
        # virtual package on a line of its own.
        text = re.sub(r"^\|?(Pre)?Depends:\s*", "", text)
        text = text.strip("<>")
        if text:
            names.add(text.split(":")[0])
    return names


def inside_project(path, build):
    real = os.path.realpath(path)
    return any(real == root or real.startswith(root + os.sep)
               for root in (os.path.realpath(TOP), os.path.realpath(build)))


def linked_libraries(build):
    """{library file or unresolved -l flag: a target that links it}."""
    ninja = os.path.join(build, "build.ninja")
    if not os.path.exists(ninja):
        fail(f"{ninja} is missing: configure the build first (cmake -S . -B {build})")
    used = {}
    target = None
    with open(ninja, encoding="utf-8") as f:
        lines = f.readlines()
    for line in lines:
        if line.startswith("build "):
            m = re.match(r"build ([^:]+):", line)
            target = m.group(1).strip() if m else None
            continue
        line = line.strip()
        if not line.startswith("LINK_LIBRARIES = "):
            continue
        for token in shlex.split(line[len("LINK_LIBRARIES = "):]):
            if token.startswith("-l") and len(token) > 2:
                name = token[2:]
                found = subprocess.run(["g++", f"-print-file-name=lib{name}.so"],
                                       capture_output=True, text=True).stdout.strip()
                key = found if os.path.isabs(found) else token
                used.setdefault(key, target)
            elif os.path.isabs(token) and re.search(r"\.(so(\.[0-9.]+)?|a)$", token):
                if not inside_project(token, build):
                    used.setdefault(token, target)
    return used


def include_folders(build):
    """{include folder: a source file compiled with it}."""
    path = os.path.join(build, "compile_commands.json")
    if not os.path.exists(path):
        fail(f"{path} is missing: the build must export its compile commands")
    used = {}
    with open(path, encoding="utf-8") as f:
        commands = json.load(f)
    for entry in commands:
        args = entry.get("arguments") or shlex.split(entry.get("command", ""))
        for i, arg in enumerate(args):
            folder = None
            for flag in ("-isystem", "-I", "-iquote", "-idirafter"):
                if arg == flag and i + 1 < len(args):
                    folder = args[i + 1]
                elif arg.startswith(flag) and len(arg) > len(flag) and arg[len(flag)] != "-":
                    folder = arg[len(flag):]
            if folder and os.path.isabs(folder) and not inside_project(folder, build):
                used.setdefault(os.path.normpath(folder), entry.get("file", ""))
    return used


def owners(paths):
    """{path: set of the packages that hold it}; a path no package holds is left out."""
    found = {}
    for path in paths:
        candidates = [path, os.path.realpath(path)]
        # A merged /usr: the package may have placed the file under /lib and not /usr/lib.
        for c in list(candidates):
            if c.startswith("/usr/lib/"):
                candidates.append(c[len("/usr"):])
        for c in candidates:
            out = subprocess.run(["dpkg-query", "-S", c], capture_output=True, text=True)
            packages = set()
            for line in out.stdout.splitlines():
                who, _, where = line.partition(": ")
                if where.strip() == c:
                    packages.update(p.strip().split(":")[0] for p in who.split(","))
            if packages:
                found[path] = packages
                break
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--install-script", default=os.path.join(TOP, "tools", "install-deps.sh"))
    args = parser.parse_args()
    if subprocess.run(["sh", "-c", "command -v dpkg-query apt-cache"],
                      capture_output=True).returncode != 0:
        fail("dpkg-query and apt-cache are needed (a Debian machine)")

    script = args.install_script
    if os.path.realpath(script).startswith(TOP + os.sep):
        script = os.path.relpath(os.path.realpath(script), TOP)
    installed = dependency_closure(listed_packages(args.install_script))
    used = {}
    for path, by in linked_libraries(args.build).items():
        used[path] = f"linked by {by}"
    for path, by in include_folders(args.build).items():
        used[path] = f"include folder of {os.path.relpath(by, TOP) if by else 'a target'}"

    problems = []
    held = owners([p for p in used if os.path.isabs(p)])
    for path, why in sorted(used.items()):
        if not os.path.isabs(path):
            problems.append(f"{path} ({why}): no library of that name on this machine; "
                            f"{script} must install the package that provides it")
            continue
        packages = held.get(path)
        if not packages:
            problems.append(f"{path} ({why}) belongs to no Debian package")
        elif not packages & installed:
            problems.append(f"{path} ({why}) is in {', '.join(sorted(packages))}, which "
                            f"{script} does not install, nor does any package it installs depend on it")
    for p in problems:
        print("missing: " + p)
    if problems:
        print(f"check-deps: {len(problems)} of {len(used)} libraries and include folders are not "
              f"covered by {script}", file=sys.stderr)
        return 1
    print(f"check-deps: the {len(used)} libraries and include folders of the build all come from "
          f"packages {script} installs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
