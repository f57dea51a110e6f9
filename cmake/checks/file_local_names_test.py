#!/usr/bin/env python3
"""The file-local name check (file_local_names.py) on small pairs of sources, as two sources of
one target: a name both define must fail the check naming both files; what a batch compiles
without a clash must pass. Run by CTest (check.FileLocalNames) or directly."""

import io
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stderr

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import file_local_names  # noqa: E402

# (case, first source, second source, the name that clashes or None)
CASES = [
    # The build that broke: two sources of the toolkit with a file-local `State` and `updater`.
    ("anonymous struct", "namespace {\nstruct State { int a; };\n}\n",
     "namespace vorna {\nnamespace {\nstruct State { bool b; };\n}  // namespace\n}\n", "State"),
    ("anonymous function", "namespace {\nvoid updater(int t) { (void)t; }\n}\n",
     "namespace {\nvoid updater(int step) {}\n}\n", "updater"),
    ("static function", "static int helper() { return 1; }\n",
     "namespace a {\nstatic int helper() { return 2; }\n}\n", "helper"),
    ("static variable", "static int gCount = 0;\n", "namespace {\nint gCount;\n}\n", "gCount"),
    ("constant at namespace scope", "namespace petalis {\nconstexpr int kVersion = 3;\n}\n",
     "namespace petalis {\nconst int kVersion{4};\n}\n", "kVersion"),
    ("constant of a template type",
     "namespace {\nconst std::array<int, 2> kSizes = {1, 2};\n}\n",
     "namespace {\nconstexpr std::pair<int, int> kSizes{3, 4};\n}\n", "kSizes"),
    ("class defined in a source", "namespace lark {\nclass Recorder : public Base {\n int n;\n};\n}\n",
     "namespace lark {\nstruct Recorder {};\n}\n", "Recorder"),
    ("template in a named namespace",
     "namespace x {\ntemplate <typename T>\nT twice(T v) { return v + v; }\n}\n",
     "namespace x {\ntemplate <class T, class = std::enable_if_t<(sizeof(T) > 1)>>\n"
     "T twice(T v) { return v * 2; }\n}\n", "twice"),
    ("alias of other types", "namespace {\nusing Point = std::pair<int, int>;\n}\n",
     "namespace {\nusing Point = std::pair<float, float>;\n}\n", "Point"),
    ("typedef and alias", "namespace {\ntypedef int Handle;\n}\n",
     "namespace {\nusing Handle = long;\n}\n", "Handle"),
    ("function pointer typedef", "namespace {\ntypedef void (*Callback)(int);\n}\n",
     "namespace {\ntypedef bool (*Callback)();\n}\n", "Callback"),
    ("overload with the same parameters", "namespace {\nint at(int i) { return i; }\n}\n",
     "namespace {\nint at(int i) { return -i; }\n}\n", "at"),
    # In one translation unit a call with an Image* matches both: ambiguous.
    ("overload with other parameters",
     "namespace {\nbool resolve(Image*& image, Rect& r) { return true; }\n}\n",
     "namespace {\nMemoryImage* resolve(Image* image, Rect& r) { return nullptr; }\n}\n", "resolve"),
    ("printer of the same type", "namespace {\nvoid PrintTo(const Case& c, std::ostream* os) {}\n}\n",
     "namespace {\nvoid PrintTo(const Case& other, std::ostream* out) {}\n}\n", "PrintTo"),
    ("function and variable", "namespace {\nint scale(int v) { return v; }\n}\n",
     "namespace {\nconst auto scale = [](int v) { return v * 2; };\n}\n", "scale"),
    ("enumerator of an unscoped enumeration", "namespace {\nenum Mode { kIdle, kBusy = 2 };\n}\n",
     "namespace {\nconstexpr int kBusy = 1;\n}\n", "kBusy"),
    # A batch failed this way: one source's using-declaration met another's function.
    ("using-declaration and a definition", "namespace {\nusing stream_test::Bytes;\n}\n",
     "namespace {\nstd::vector<uint8_t> Bytes(const std::string& s) { return {}; }\n}\n", "Bytes"),
    ("using-declarations of other names", "using testing_support::Log;\n",
     "namespace {\nusing other::Log;\n}\n", "Log"),
    ("macro", "#include <x>\n#define CHECK_OK(x) (x)\n", "#include <y>\n#define CHECK_OK(x) !(x)\n",
     "CHECK_OK"),
    ("test in an anonymous namespace", "namespace {\nTEST(Suite, Name) { EXPECT_TRUE(true); }\n}\n",
     "namespace {\nTEST(Suite, Name) {}\n}\n", "Suite_Name_Test"),
    ("declaration after a digit separator and a raw string",
     "namespace {\nconstexpr long kBig = 1'000'000;\nconst char* kText = R\"(\"})\";\nint last;\n}\n",
     "namespace {\nint last;\n}\n", "last"),
    ("after a lambda's body at namespace scope",
     "namespace {\nconst auto kPick = [](int v) { if (v) { return 1; } return 0; };\nstruct Tail {};\n}\n",
     "namespace {\nstruct Tail {};\n}\n", "Tail"),

    # What a batch compiles without a clash.
    ("the same alias of the same type", "namespace a {\nnamespace {\nusing Lines = std::vector<int>;\n}\n}\n",
     "namespace {\nusing Lines = std::vector<int>;\n}\n", None),
    ("printers of other types",
     "namespace {\nvoid PrintTo(const A& a, std::ostream* os) {}\n}\n",
     "namespace {\nvoid PrintTo(const B& b, std::ostream* os) {}\n}\n", None),
    ("members, locals and parameters",
     "namespace {\nstruct One {\n  int kStep = 1;\n  void run(int value);\n};\n"
     "void go() { int kStep = 2; (void)kStep; }\n}\n",
     "namespace {\nstruct Two {\n  static constexpr int kStep = 3;\n};\n"
     "int use(int value) { int kStep = value; return kStep; }\n}\n", None),
    ("definitions of members", "void Screen::draw(int a) {}\nint Screen::sCount = 0;\n",
     "void Screen::draw(int a) {}\nint Screen::sCount = 1;\n", None),
    ("functions of the program", "namespace lark {\nvoid draw_all(Image& image) {}\n}\n",
     "namespace lark {\nvoid draw_all(Image& image) {}\n}\n", None),
    ("the same using-declaration", "namespace a {\nusing testing_support::TempDir;\n}\n",
     "namespace {\nusing testing_support::TempDir;\n}\n", None),
    ("forward declarations and using-declarations",
     "namespace a {\nclass Widget;\nusing std::string;\nusing namespace std::chrono;\n}\n",
     "namespace a {\nclass Widget;\nusing std::string;\nnamespace fs = std::filesystem;\n}\n", None),
    ("names in comments and strings",
     "// namespace { struct State {}; }\n/* static int x; */\nconst char* kA = \"static int x;\";\n",
     "namespace {\nstruct State {};\nstatic int x;\n}\n", None),
    ("a macro undefined again", "#define LOCAL_MAX 4\nint f();\n#undef LOCAL_MAX\n",
     "#define LOCAL_MAX 5\n", None),
    ("scoped enumerators", "namespace {\nenum class Mode { kIdle };\n}\n",
     "namespace {\nenum class Kind { kIdle };\n}\n", None),
]


class FileLocalNamesTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def write(self, name, text):
        path = os.path.join(self.folder.name, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def run_check(self, *sources):
        """The check's exit status, its messages and whether it wrote its stamp."""
        stamp = os.path.join(self.folder.name, "check.stamp")
        errors = io.StringIO()
        with redirect_stderr(errors):
            status = file_local_names.main(["--target", "test_x", "--root", self.folder.name,
                                            "--stamp", stamp, *sources])
        return status, errors.getvalue(), os.path.exists(stamp)

    def test_cases(self):
        for case, first, second, name in CASES:
            with self.subTest(case):
                a = self.write("First.cpp", first)
                b = self.write("Second.cpp", second)
                status, errors, stamped = self.run_check(a, b)
                if name is None:
                    self.assertEqual((status, errors, stamped), (0, "", True))
                else:
                    # A failing run also takes away the stamp an earlier run left.
                    self.write("check.stamp", "")
                    status, errors, stamped = self.run_check(a, b)
                    self.assertEqual(status, 1, errors)
                    self.assertFalse(stamped)
                    self.assertRegex(errors, rf"^Second\.cpp:\d+: error: file-local name '{name}' "
                                             rf"is also defined in First\.cpp:\d+; .*test_x")

    def test_each_source_is_compared_with_every_other(self):
        # Which sources share a batch changes as sources are added: the third source clashes
        # with the first though the second lies between them.
        a = self.write("A.cpp", "namespace {\nint kShared = 1;\n}\n")
        b = self.write("B.cpp", "namespace {\nint kOther = 2;\n}\n")
        c = self.write("C.cpp", "namespace {\n\nint kShared = 3;\n}\n")
        status, errors, _ = self.run_check(a, b, c)
        self.assertEqual(status, 1)
        self.assertEqual(errors.count("error:"), 1, errors)
        self.assertIn("C.cpp:3: error: file-local name 'kShared' is also defined in A.cpp:2", errors)

    def test_every_clash_is_reported(self):
        a = self.write("A.cpp", "namespace {\nint kOne;\nint kTwo;\n}\n")
        b = self.write("B.cpp", "static int kOne;\n")
        c = self.write("C.cpp", "namespace {\nstruct kTwo {};\n}\n")
        status, errors, _ = self.run_check(a, b, c)
        self.assertEqual(status, 1)
        self.assertIn("B.cpp:1: error: file-local name 'kOne' is also defined in A.cpp:2", errors)
        self.assertIn("C.cpp:2: error: file-local name 'kTwo' is also defined in A.cpp:3", errors)

    def test_a_source_may_repeat_its_own_names(self):
        a = self.write("A.cpp", "namespace {\nint helper(int);\n}\nnamespace {\nint helper(int v) "
                                "{ return v; }\n}\n#define ONE 1\n#undef ONE\n#define ONE 2\n")
        self.assertEqual(self.run_check(a)[0], 0)


if __name__ == "__main__":
    unittest.main()
