#!/usr/bin/env python3
"""scripts/check-realtime on small source trees: what it refuses, where, and what it lets pass."""
import importlib.machinery
import importlib.util
import io
import pathlib
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-realtime"
loader = importlib.machinery.SourceFileLoader("check_realtime", str(SCRIPT))
spec = importlib.util.spec_from_loader("check_realtime", loader)
check = importlib.util.module_from_spec(spec)
loader.exec_module(check)


def run(files, known=None):
    """(exit code, printed lines) of the check on a tree holding files (path -> text)."""
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            path = pathlib.Path(root, rel)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        saved_known, saved_argv = check.KNOWN, sys.argv
        check.KNOWN, sys.argv = dict(known or {}), ["check-realtime", root]
        out = io.StringIO()
        try:
            with redirect_stdout(out):
                rc = check.main()
        finally:
            check.KNOWN, sys.argv = saved_known, saved_argv
        return rc, out.getvalue().splitlines()


class CheckRealtime(unittest.TestCase):
    def test_refused_and_allowed_code(self):
        # (file, code, line of the refusal or None when it passes)
        cases = [
            ("src/dsp/a.h", "struct A : private juce::AsyncUpdater {};", 1),
            ("src/dsp/a.h", "struct A : vezu::LockfreeAsyncUpdater {};", None),
            ("src/dsp/a.cpp", "void f()\n{\n    juce::MessageManager::callAsync ([] {});\n}", 3),
            ("src/radedodade/nodes/n.h", "void prepare() { startTimer (30); }", 1),
            ("src/engine/processing/p.cpp", "void g() { t.stopTimer(); }", 1),
            # Comments, strings, raw strings and digit separators are no code.
            ("src/dsp/a.h", "// juce::AsyncUpdater\n/* callAsync (f) */\nauto s = \"startTimer (1)\";", None),
            ("src/dsp/a.h", 'auto r = R"x(stopTimer ())x";\nauto n = 1\'000;\nstruct B : juce::AsyncUpdater {};', 3),
            # Elsewhere only the bodies of the process functions count, locks included.
            ("src/modules/m.cpp", "void M::setGain() { const juce::ScopedReadLock sl (l); startTimer (5); }", None),
            ("src/modules/m.cpp", "void M::processBlock (Buffer& b, int n) noexcept\n{\n    SimpleReadWriteLock::ScopedReadLock sl (l);\n}", 3),
            ("src/modules/m.cpp", "void M::process (Data& d) const override { if (x) lock.enterRead(); }", 1),
            ("src/modules/m.cpp", "void M::process (Data& d) { SimpleReadWriteLock::ScopedTryReadLock sl (l); }", None),
            ("src/streaming/s.h", "template <class T> void renderNextBlock (T& t) { const juce::SpinLock::ScopedLockType sl (l); }", 1),
            ("src/modules/m.cpp", "void M::process (Data& d);\nvoid M::other() { juce::MessageManager::callAsync (f); }", None),
            # Folders off the audio path are not looked at.
            ("src/ui/u.h", "struct U : juce::AsyncUpdater { void process() { startTimer (1); } };", None),
        ]
        for rel, code, line in cases:
            with self.subTest(rel=rel, code=code):
                rc, out = run({rel: code})
                if line is None:
                    self.assertEqual(rc, 0, out)
                else:
                    self.assertEqual(rc, 1, out)
                    self.assertTrue(out[0].startswith(f"{rel}:{line}: "), out)

    def test_known_counts_only_shrink(self):
        files = {"src/dsp/a.h": "struct A : juce::AsyncUpdater {};\nvoid f() { startTimer (1); }"}
        self.assertEqual(run(files, {"src/dsp/a.h": 2})[0], 0)

        rc, out = run(files, {"src/dsp/a.h": 1})
        self.assertEqual(rc, 1)
        self.assertEqual(len(out), 3, out)  # both lines of the file, then the total

        rc, out = run(files, {"src/dsp/a.h": 3})
        self.assertEqual(rc, 1)
        self.assertIn("KNOWN allows 3, 2 left", out[0])


if __name__ == "__main__":
    unittest.main()
