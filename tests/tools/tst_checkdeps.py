#!/usr/bin/env python3
"""tools/check-deps.py against the configured build: passes on the tree's own package list and
fails, naming the file and the package, when a package the build needs is planted missing."""
import os
import subprocess
import sys
import tempfile
import unittest

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECK = os.path.join(TOP, "tools", "check-deps.py")
INSTALL = os.path.join(TOP, "tools", "install-deps.sh")
BUILD = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(TOP, "build")


def run(build, script=INSTALL):
    return subprocess.run([sys.executable, CHECK, build, "--install-script", script],
                          capture_output=True, text=True)


def without(package, folder):
    """A copy of the install script whose package list lacks `package`."""
    with open(INSTALL, encoding="utf-8") as f:
        text = f.read()
    lines = [" ".join(w for w in line.split(" ") if w != package) if not line.lstrip().startswith("#")
             else line for line in text.splitlines()]
    path = os.path.join(folder, "install-deps.sh")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    listed = subprocess.run(["bash", path, "--list"], capture_output=True, text=True).stdout.split()
    assert package not in listed and listed, "the planted script still lists " + package
    return path


class CheckDeps(unittest.TestCase):
    def test_the_tree_passes(self):
        out = run(BUILD)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)

    def test_a_planted_missing_package_is_named(self):
        # package left out -> the file of it the build uses
        for package, used in (("zlib1g-dev", "libz.so"), ("libxlsxwriter-dev", "libxlsxwriter.so")):
            with self.subTest(package=package), tempfile.TemporaryDirectory() as folder:
                out = run(BUILD, without(package, folder))
                self.assertEqual(out.returncode, 1, out.stdout + out.stderr)
                missing = [l for l in out.stdout.splitlines() if l.startswith("missing: ")]
                self.assertTrue(any(used in l and package in l for l in missing), out.stdout)

    def test_a_library_no_package_provides(self):
        # What a fresh machine's build shows when pkg-config names a library that is not there.
        with tempfile.TemporaryDirectory() as build:
            with open(os.path.join(build, "build.ninja"), "w") as f:
                f.write("build program/Quillon: CXX_EXECUTABLE_LINKER__Quillon main.o\n"
                        "  LINK_LIBRARIES = -lquillon_no_such_library\n")
            with open(os.path.join(build, "compile_commands.json"), "w") as f:
                f.write("[]")
            out = run(build)
            self.assertEqual(out.returncode, 1, out.stdout + out.stderr)
            self.assertIn("-lquillon_no_such_library", out.stdout)


if __name__ == "__main__":
    unittest.main()
