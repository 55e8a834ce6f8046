"""The zelph command-line host as a user meets it: script errors with line and
column, the commands and their exit status, the export table against the
header, the error-bit table against the Python package, and the demo's
results by property (its keys and IVs are random)."""
import os
import re
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.join(ROOT, "bindings", "python"))
import hostgen  # noqa: E402
import zelph  # noqa: E402  (only its tables; the library is not loaded here)

ZELPH = os.environ.get("ZELPH_CLI", os.path.join(ROOT, "build", "zelph"))
HEADER = os.path.join(ROOT, "include", "zelph.h")
DECLARED = {name for name, _, _ in hostgen.prototypes(HEADER)}


def read_terminal(master, until=None, seconds=20):
    """What the program wrote to a pseudo-terminal: up to its end, or until
    `until` has been seen."""
    import select
    import time
    seen = b""
    deadline = time.monotonic() + seconds
    while (until is None or until not in seen) and time.monotonic() < deadline:
        if not select.select([master], [], [], 0.2)[0]:
            continue
        try:
            chunk = os.read(master, 4096)
        except OSError:  # the other side is closed
            break
        if not chunk:
            break
        seen += chunk
    return seen


def zelph_cli(*args, stdin=None):
    run = subprocess.run([ZELPH, *args], input=stdin, capture_output=True, text=True, timeout=600)
    return run.returncode, run.stdout, run.stderr


class HostTables(unittest.TestCase):
    """tools/hostgen.py on small headers: what a colleague's new declaration
    can look like, and the ones it must refuse rather than leave out."""

    def tables(self, declarations):
        import tempfile
        with tempfile.NamedTemporaryFile("w", suffix=".h", delete=False) as f:
            f.write(declarations)
        try:
            return hostgen.prototypes(f.name)
        finally:
            os.remove(f.name)

    def test_kinds_and_declarations_over_lines(self):
        protos = self.tables(
            "ZP_DECL int32_t ZP_API ZP_A(void);\n"
            "ZP_DECL int32_t ZP_API ZP_B(int32_t* bits, const int32_t* rounds,\n"
            "                            const int32_t* e);\n"
            "ZP_DECL ZP_BSTR ZP_API ZP_C(const ZP_BSTR* s, const intptr_t *p, intptr_t* q, const char* t, char* b);\n"
            "ZP_DECL intptr_t ZP_API ZP_D(const int32_t* r);\n")
        self.assertEqual(protos, [
            ("ZP_A", "i32", []),
            ("ZP_B", "i32", [("bits", "i32_io"), ("rounds", "i32"), ("e", "i32")]),
            ("ZP_C", "handle", [("s", "handle"), ("p", "addr"), ("q", "addr_out"), ("t", "text"), ("b", "buffer")]),
            ("ZP_D", "addr", [("r", "i32")]),
        ])

    def test_what_the_hosts_cannot_call_stops_the_build(self):
        for declaration, message in [
            ("ZP_DECL int32_t ZP_API ZP_E(const uint8_t* k);", "argument 'const uint8_t* k' has no host kind"),
            ("ZP_DECL double ZP_API ZP_F(void);", "result type 'double' has no host kind"),
            ("ZP_DECL int32_t ZP_G(const int32_t* a);", "declarations the host tables cannot read: ['ZP_G']"),
        ]:
            with self.subTest(declaration=declaration):
                with self.assertRaises(SystemExit) as caught:
                    self.tables(declaration + "\n")
                self.assertIn(message, str(caught.exception))


class ScriptErrors(unittest.TestCase):
    # (script, line:column, message start): each form of error once.
    CASES = [
        ("FROB 1", "1:1", "unknown export 'FROB'"),
        ("ADD 1 2", "1:1", "ZP_ADD takes 3 arguments (a, b, r), not 2"),
        ("VERSION 1", "1:1", "ZP_VERSION takes 0 arguments, not 1"),
        ("ADD 1 2x 3", "1:7", "malformed integer '2x'"),
        ("ADD 1 2 4294967296", "1:9", "integer 4294967296 is outside the 32-bit range"),
        ("ADD 1 2 -2147483649", "1:9", "integer -2147483649 is outside the 32-bit range"),
        ('PUTREGASCIIZ "abc 0', "1:14", "unterminated string"),
        ('PUTREGASCIIZ "a\\q" 0', "1:16", "unknown escape '\\q'"),
        ('PUTREGASCIIZ "\\xg" 0', "1:15", "\\x needs one or two hex digits"),
        ('PUTREGASCIIZ "\\400" 0', "1:15", "octal escape above \\377"),
        ("PUTREG 0x123 0", "1:8", "malformed hex literal '0x123'"),
        ("PUTREG 0xzz 0", "1:8", "malformed hex literal '0xzz'"),
        ('ADD "1" 2 3', "1:5", "argument 1 (a) of ZP_ADD is an integer, not a literal"),
        ("PUTREGASCIIZ 5 0", "1:14", "argument 1 (t) of ZP_PUTREGASCIIZ takes a quoted string"),
        ("ADD _ 1 2", "1:5", "argument 1 (a) of ZP_ADD is read by the export"),
        ("GETREGASCIIZ2 0 5", "1:17", "argument 2 (t) of ZP_GETREGASCIIZ2 is a buffer"),
        ('PUTREGADD "ab" 3 0', "1:16", "count 3 reaches past the 2 bytes of the literal"),
        ("ADD 1 @ 2", "1:7", "unexpected character '@'"),
        ("AD-D 1", "1:1", "malformed name 'AD-D'"),
        ("5 ADD", "1:1", "expected an export name, not '5'"),
        ("ADD 1 2 SUB", "1:9", "expected an argument, not 'SUB'"),
        ("ADD 1 (2) 3", "1:7", "unexpected '('"),
        ("ADD 1 2 3)", "1:10", "unexpected ')'"),
        ("ADD(1, 2, 3", "1:12", "missing ')'"),
        ("ADD(1, 2) 3", "1:11", "unexpected '3' after ')'"),
        # Later lines and statements after ';' are located too.
        ("VERSION\n# fine\nVERSION; ADD 1", "3:10", "ZP_ADD takes 3 arguments"),
    ]

    def test_each_form_is_reported_with_its_place_and_nothing_runs(self):
        for script, place, message in self.CASES:
            with self.subTest(script=script):
                rc, out, err = zelph_cli("-e", script)
                self.assertEqual(rc, 2)
                self.assertEqual(out, "", "a script with an error runs no call")
                self.assertTrue(err.startswith(f"-e:{place}: error: {message}"), err)

    def test_file_and_standard_input_name_the_source(self):
        path = os.path.join(HERE, "primes.zp")
        rc, out, _ = zelph_cli("run", path)
        self.assertEqual(rc, 0)
        self.assertIn("ZP_READPRIMES(25) = 1500  n := 25", out)
        rc, out, err = zelph_cli("run", "-", stdin="VERSION\nFROB\n")
        self.assertEqual((rc, out), (2, ""))
        self.assertTrue(err.startswith("-:2:1: error: unknown export 'FROB'"), err)
        rc, out, _ = zelph_cli(stdin="version; GetOption(2, _)\n")  # no command: run standard input
        self.assertEqual((rc, out), (0, "ZP_VERSION() = 103\nZP_GETOPTION(2, _) = 0  value := 19\n"))
        rc, _, err = zelph_cli("run", os.path.join(HERE, "no-such-file.zp"))
        self.assertEqual(rc, 2)
        self.assertIn("cannot read", err)


class Commands(unittest.TestCase):
    def test_help_and_version(self):
        for args in [("--help",), ("run", "--help"), ("demo", "--help"), ("selftest", "--help"),
                     ("list", "--help"), ("-e", "VERSION", "--help")]:
            with self.subTest(args=args):
                rc, out, _ = zelph_cli(*args)
                self.assertEqual(rc, 0)
                self.assertTrue(out.startswith("usage: zelph"), out)
        rc, out, _ = zelph_cli("--version")
        self.assertEqual(rc, 0)
        self.assertRegex(out, r"^zelph \d+\.\d+ \(library version 103\)\n$")

    def test_usage_errors(self):
        for args in [("frobnicate",), ("demo", "--bits", "5"), ("demo", "--bits"), ("demo", "--rounds", "0"),
                     ("list", "extra"), ("run", "a", "b"), ("-e",), ("-e", "VERSION", "demo")]:
            with self.subTest(args=args):
                rc, out, err = zelph_cli(*args)
                self.assertEqual((rc, out), (2, ""))
                self.assertTrue(err.startswith("zelph: "), err)

    def test_list_is_the_header(self):
        rc, out, _ = zelph_cli("list")
        self.assertEqual(rc, 0)
        self.assertEqual([line.split("(")[0] for line in out.splitlines()],
                         [n for n, _, _ in hostgen.prototypes(HEADER)])

    def test_error_bits_agree_with_the_package(self):
        rc, out, _ = zelph_cli("errors")
        self.assertEqual(rc, 0)
        rows = [re.match(r"^0x([0-9A-F]+)\s+(\w+)\s+(.*)$", line).groups() for line in out.splitlines()]
        self.assertEqual([(int(b, 16), name) for b, name, _ in rows],
                         [(b.value, b.name) for b in zelph.ErrorBits if b.value])
        self.assertEqual({int(b, 16): text for b, _, text in rows}, zelph._MEANINGS)

    def test_trace_shows_changed_registers(self):
        rc, out, _ = zelph_cli("--trace", "-e", 'PUTREG 0x01 3; COPYREG 3 3; SETOPTION(2, 20)')
        self.assertEqual(rc, 0)
        self.assertEqual(out, "ZP_PUTREG(0x01, 3) = 0\n    r3 := [1] 0x01\nZP_COPYREG(3, 3) = 0\n"
                              "ZP_SETOPTION(2, 20) = 0  value := 20\n    r20 := [0]\n    registers 0 to 20\n")

    def test_selftest(self):
        rc, out, _ = zelph_cli("selftest")
        names = [f"ZP_CHECKTESTVECTORS_{t}" for t in ("AES", "ARC4", "MD5", "SHA_1", "SHA_256")]
        present = [n for n in names if n in DECLARED]
        for n in names:
            self.assertIn(f"{n}() = 0" if n in present else f"{n}: skipped", out)
        self.assertEqual(rc, 0 if len(present) == 5 else 77, out)


@unittest.skipUnless(os.name == "posix", "pseudo-terminals and signals")
class Terminal(unittest.TestCase):
    # 3^(2^28) runs for many seconds: long enough to watch and interrupt.
    LONG = "PUTREG 0x03000000 0; PUTREG 0x00000010 1; POW 0 1 2"

    def interrupt(self, stderr_terminal):
        import pty
        import signal
        import time
        master = slave = None
        if stderr_terminal:
            master, slave = pty.openpty()
        proc = subprocess.Popen([ZELPH, "-e", self.LONG], stdout=subprocess.PIPE,
                                stderr=slave if stderr_terminal else subprocess.PIPE)
        time.sleep(1.5)
        proc.send_signal(signal.SIGINT)
        out, err = proc.communicate(timeout=30)
        if stderr_terminal:
            os.close(slave)
            err = read_terminal(master)
            os.close(master)
        return proc.returncode, out.decode(), err.decode()

    def test_ctrl_c_ends_the_call_and_keeps_what_was_printed(self):
        for terminal in (False, True):
            with self.subTest(stderr_terminal=terminal):
                rc, out, err = self.interrupt(terminal)
                self.assertEqual(rc, 130)
                self.assertEqual(out, "ZP_PUTREG(0x03000000, 0) = 0\nZP_PUTREG(0x00000010, 1) = 0\n")
                self.assertIn("zelph: interrupted; ZP_POW was abandoned", err)
                # The spinner with the elapsed time, only on a terminal.
                self.assertEqual(bool(re.search(r"[|/\\-] ZP_POW  \d+\.\d s", err)), terminal, err)


    def test_prompt_on_a_terminal(self):
        import pty
        master, slave = pty.openpty()
        proc = subprocess.Popen([ZELPH], stdin=slave, stdout=slave, stderr=slave)
        os.close(slave)
        try:
            # Typing before the line editor has taken the terminal may be
            # flushed away when it does: wait for the first prompt.
            seen = read_terminal(master, until=b"zelph> ")
            os.write(master, b"VERSION\rADD 1\rgetoption 2 _\r")
            seen += read_terminal(master, until=b"value := 19\r\nzelph> ")
            os.write(master, b"\x04")  # Ctrl-D at an empty prompt ends the session
            seen += read_terminal(master)
            self.assertEqual(proc.wait(timeout=20), 0)
        finally:
            if proc.poll() is None:
                proc.kill()
            os.close(master)
        text = seen.decode().replace("\r\n", "\n")
        self.assertIn("zelph> ", text)
        self.assertIn("ZP_VERSION() = 103\n", text)
        # An error is shown under the line and the session goes on.
        self.assertIn("       ^\ninput:2:1: error: ZP_ADD takes 3 arguments (a, b, r), not 1\n", text)
        self.assertIn("ZP_GETOPTION(2, _) = 0  value := 19\n", text)


    def test_ctrl_c_at_the_prompt_ends_the_session_and_restores_the_terminal(self):
        import fcntl
        import pty
        import termios
        import time
        master, slave = pty.openpty()
        cooked = termios.tcgetattr(slave)[3] & (termios.ICANON | termios.ECHO)

        def controlling_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        proc = subprocess.Popen([ZELPH], stdin=slave, stdout=slave, stderr=slave, preexec_fn=controlling_terminal)
        try:
            read_terminal(master, until=b"zelph> ")
            time.sleep(0.2)
            os.write(master, b"\x03")
            self.assertEqual(proc.wait(timeout=20), 130)
            self.assertIn(b"zelph: interrupted", read_terminal(master, seconds=2))
            self.assertEqual(termios.tcgetattr(slave)[3] & (termios.ICANON | termios.ECHO), cooked)
        finally:
            if proc.poll() is None:
                proc.kill()
            os.close(slave)
            os.close(master)


class Demo(unittest.TestCase):
    def run_demo(self, *args):
        rc, out, err = zelph_cli("demo", *args)
        self.assertEqual(rc, 0, out + err)
        return out

    def test_steps_run_or_say_why_not(self):
        out = self.run_demo("--bits", "256")
        self.assertIn('ZP_PUTREGASCIIZ("3141592653589793238462643383279502884197", 0) = 0', out)
        self.assertIn("ZP_DEC2HUGE(0, 1) = 0", out)
        for name in ("ZP_GENERATERSAKEYS", "ZP_ENCRYPT_AES_CBC", "ZP_HASH_SHA_256"):
            self.assertEqual(f"skipped: {name} is not in this build yet" in out, name not in DECLARED)
        self.assertRegex(out, r"ZP_GETGLOBALERROR\(\) = 0\n$")
        if {"ZP_GENERATERSAKEYS", "ZP_ENCRYPT_RSA", "ZP_DECRYPT_RSA"} <= DECLARED:
            self.assertIn("RSA round trip: register 8 equals register 0", out)
            hex_text = re.search(r"ZP_GETREG\(6\) -> \[(\d+)\] \"([0-9A-F]+)\"", out)
            self.assertIsNotNone(hex_text, out)
            self.assertEqual(int(hex_text.group(1)) % 8, 0)
        if {"ZP_ENCRYPT_AES_CBC", "ZP_DECRYPT_AES_CBC"} <= DECLARED:
            self.assertIn("AES round trip: register 12 equals register 0", out)
            # 40 bytes of text: 48 of padded ciphertext and the 16 of the IV.
            self.assertIn("r11 := [64]", out)
        if "ZP_HASH_SHA_256" in DECLARED:
            import hashlib
            digest = hashlib.sha256(b"3141592653589793238462643383279502884197").hexdigest()
            self.assertIn(f"r13 := [32] 0x{digest}", out)

    @unittest.skipUnless("ZP_GENERATERSAKEYS" in DECLARED, "no RSA key generation in this build")
    def test_key_size_is_adjusted_and_reported(self):
        out = self.run_demo("--bits", "260")
        self.assertRegex(out, r"ZP_GENERATERSAKEYS\(260, 10, 2, 3, 4\) = 1  \w+ := 256  \[error 0x4 RSA_KEY_SIZE\]")
        self.assertRegex(out, r"ZP_GETGLOBALERROR\(\) = 4  \[0x4 RSA_KEY_SIZE\]\n$")


if __name__ == "__main__":
    unittest.main()
