#!/usr/bin/env python3
"""tools/check-windows.py: passes on the tree and fails, naming the file, the line and the fault,
on a copy of src/ with one fault planted: a window reading a global, a global window pointer,
stock including reports, a form designer's numbered name. What it must let pass (the same names
as object names or in comments, a global window pointer with its reason) is planted as well."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECK = os.path.join(TOP, "tools", "check-windows.py")
SRC = os.path.join(TOP, "src")

# The file lines are added to (at its end), the lines, and what the check says of them: the
# text of the one finding, on one of those lines, or None when they are sound.
PLANTED = [
    ("reports/Tickmissingu.cpp", "QString f() { return cur.apppath; }", "reads the global cur"),
    ("stock/voidTicketu.cpp", "TConnection *f() { return DataMod->MainConnection; }",
     "reads the global DataMod"),
    ("widgets/formboxes.cpp", "TConnection *f() { return MainCon; }", "reads the global MainCon"),
    ("lookup/userlistu.cpp", "Tuserlistform *userlistform = nullptr;",
     "global window pointer userlistform (Tuserlistform)"),
    ("lookup/userlistu.h", "extern Tuserlistform *userlistform;",
     "global window pointer userlistform"),
    ("eticket/Eticketu.cpp", "static QPointer<TEticketForm> open;",
     "global window pointer open (TEticketForm)"),
    ("reports/Tickagu.cpp", "TTickagForm &f()\n{\n    static TTickagForm *form = nullptr;\n"
     "    return *form;\n}", "global window pointer form (TTickagForm)"),
    ("stock/Ticksearchu.cpp", '#include "reports/Tickagu.h"', "stock includes reports"),
    ("stock/Ticksearchu.cpp", "void f(QLineEdit *Edit10);", "the name Edit10"),
    ("stock/Ticksearchu.cpp", "void button2Click();", "the name button2Click"),
    ("reports/Tickagu.cpp", "void f() { QPushButton *Button4 = nullptr; }", "the name Button4"),
    ("stock/voidTicketu.cpp", "void N13Click();", "the name N13Click"),
    ("stock/voidTicketu.cpp", "void ComboBox4Select();", "the name ComboBox4Select"),
    ("app/mainu.cpp", "TDataSet *DataSet1 = nullptr;", "the name DataSet1"),
    ("app/mainu.cpp", "QFrame *Panel2 = nullptr;", "the name Panel2"),
    # Sound: object names are texts, comments may name the old ones, a kept global says why,
    # the program layer reads the globals and includes every folder.
    ("stock/voidTicketu.cpp", 'const auto name = u"Edit1"_s; // Button1, DataSet1, cur', None),
    ("stock/voidTicketu.cpp", "/* cur.apppath, DataMod */ int sound = 1'000;", None),
    ("lookup/userlistu.cpp", "// The one picker the host reaches between two windows.\n"
     "Tuserlistform *userlistform = nullptr;", None),
    ("app/mainu.cpp", "QString f() { return cur.apppath; }", None),
    ("app/mainu.cpp", '#include "reports/Tickagu.h"', None),
]


def run(src):
    return subprocess.run([sys.executable, CHECK, "--src", src], capture_output=True, text=True)


class CheckWindows(unittest.TestCase):
    def test_the_tree_passes(self):
        out = run(SRC)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)

    def test_planted(self):
        for file, line, finding in PLANTED:
            with self.subTest(file=file, line=line), tempfile.TemporaryDirectory() as folder:
                src = os.path.join(folder, "src")
                shutil.copytree(SRC, src)
                path = os.path.join(src, file)
                with open(path, encoding="utf-8") as f:
                    before = f.read()
                with open(path, "a", encoding="utf-8") as f:
                    f.write("\n" + line + "\n")
                first = before.count("\n") + 2
                planted = range(first, first + line.count("\n") + 1)
                out = run(src)
                if finding is None:
                    self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
                    continue
                self.assertEqual(out.returncode, 1, out.stdout + out.stderr)
                found = [l.split(":") for l in out.stdout.splitlines()]
                self.assertEqual(len(found), 1, out.stdout)
                self.assertEqual(found[0][0], f"src/{file}", out.stdout)
                self.assertIn(int(found[0][1]), planted, out.stdout)
                self.assertIn(finding, out.stdout)


if __name__ == "__main__":
    unittest.main()
