"""The zelph package's own layer: where it finds the library, the version
check, the conversions of its methods (against Python's int and bytes), the
error bits, and misuse of the binding raising while the library's refusals
stay results."""
import ctypes
import os
import shutil
import subprocess
import tempfile
import unittest

import zelphlib as z
import zelph


class Lookup(unittest.TestCase):
    def test_order_explicit_environment_package_build(self):
        with tempfile.TemporaryDirectory() as tmp:
            pkg = os.path.join(tmp, "bindings", "python", "zelph")
            build = os.path.join(tmp, "build")
            os.makedirs(pkg)
            os.makedirs(build)
            name = "ZELPH.dll" if os.name == "nt" else "libzelph.so"
            in_build = os.path.join(build, name)
            in_pkg = os.path.join(pkg, name)
            open(in_build, "w").close()
            saved_file, saved_env = zelph.__file__, os.environ.pop("ZELPH_LIBRARY", None)
            try:
                zelph.__file__ = os.path.join(pkg, "__init__.py")
                self.assertEqual(zelph.find_library(), os.path.normpath(in_build))
                open(in_pkg, "w").close()
                self.assertEqual(zelph.find_library(), in_pkg)
                os.environ["ZELPH_LIBRARY"] = "/from/environment"
                self.assertEqual(zelph.find_library(), "/from/environment")
                self.assertEqual(zelph.find_library("/given"), "/given")
                del os.environ["ZELPH_LIBRARY"]
                os.remove(in_pkg)
                os.remove(in_build)
                with self.assertRaises(zelph.LibraryNotFound):
                    zelph.find_library()
            finally:
                zelph.__file__ = saved_file
                if saved_env is not None:
                    os.environ["ZELPH_LIBRARY"] = saved_env

    @unittest.skipUnless(shutil.which("cc") and os.name != "nt", "needs a C compiler")
    def test_a_library_of_another_version_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            src = os.path.join(tmp, "v.c")
            lib = os.path.join(tmp, "libother.so")
            with open(src, "w") as f:
                f.write("int ZP_VERSION(void) { return 102; }\n")
            subprocess.run(["cc", "-shared", "-fPIC", src, "-o", lib], check=True)
            with self.assertRaisesRegex(zelph.ZelphError, "version 102; this binding needs 103"):
                zelph.Zelph(lib)
        with self.assertRaises(zelph.LibraryNotFound):
            zelph.Zelph("/no/such/libzelph.so")


class Methods(unittest.TestCase):
    def setUp(self):
        self.z = zelph.load()
        self.z.error_word()

    def test_huge_integers_against_python_ints(self):
        rng = z.seeded_random()
        for _ in range(50):
            a, b = rng.getrandbits(rng.randint(1, 2000)), rng.getrandbits(rng.randint(1, 2000)) | 1
            self.z.put_int(0, a)
            self.z.put_int(1, b)
            self.assertEqual(self.z.mul(0, 1, 2), 0)
            self.assertEqual(self.z.get_int(2), a * b)
            self.assertEqual(self.z.div(0, 1, 3, 4), 0)
            self.assertEqual((self.z.get_int(3), self.z.get_int(4)), divmod(a, b))
            self.assertEqual(self.z.huge2dec(0, 5), 0)
            self.assertEqual(self.z.get(5), str(a).encode())
        self.z.put_int(0, 5, limbs=3)
        self.assertEqual(self.z.get(0), (5).to_bytes(12, "little"))

    def test_each_argument_kind(self):
        zz = self.z
        self.assertEqual(zz.putreg(b"A\0B", 0), 0)                      # handle in
        self.assertEqual(zz.getreg(0), b"A\0B")                           # handle out, freed
        zz.regclear(19)
        self.assertIsNone(zz.getreg(19))                                  # null handle
        self.assertEqual(zz.getregasciiz2(0), (0, b"A"))                  # buffer sized by the binding
        rc, addr, n = zz.getregadd(0)                                     # address and length written back
        self.assertEqual((rc, ctypes.string_at(addr, n)), (0, b"A\0B"))
        self.assertEqual(ctypes.string_at(zz.getregasciiz1(0), 1), b"A")  # address result
        self.assertEqual(zz.putregasciiz("zé", 1), 0)                     # text: str as UTF-8
        self.assertEqual(zz.get(1), "zé".encode())
        self.assertEqual(zz.putregasciiz(None, 1), 0)                     # null text empties
        self.assertEqual(zz.get(1), b"")
        self.assertEqual(zz.putregadd(b"xyz", 2, 2), 0)                   # address of bytes
        self.assertEqual(zz.get(2), b"xy")
        self.assertEqual(zz.readprimes(30), (1500, 30))                   # int written back
        self.assertEqual(zz.getoption(2), (0, 19))                        # trailing out-value left out
        self.assertEqual(zz.call("ZP_VERSION"), zelph.VERSION)
        self.assertIn("add", dir(zz))
        self.assertEqual(zz.add.__doc__, "ZP_ADD(a, b, r)")

    def test_refusals_are_results_and_error_bits(self):
        zz = self.z
        zz.put_int(0, 5)
        zz.put_int(1, 7)
        self.assertEqual(zz.sub(0, 1, 2), 1)
        self.assertEqual(zz.regconcatbyte(0, 256), 1)
        self.assertEqual(zz.getreg(10**6), None)  # bad index: the library's own -1 / null
        self.assertEqual(zz.regclear(-1), -1)
        bits = zz.error_word()
        self.assertEqual(bits, zelph.ErrorBits.SUB_NEGATIVE | zelph.ErrorBits.BYTE_RANGE)
        self.assertEqual(bits.describe(), "0x8 SUB_NEGATIVE: ZP_SUB: the first operand is less than the second; "
                                          "0x4000 BYTE_RANGE: ZP_REGCONCATBYTE: the byte value is outside 0..255")
        self.assertEqual(zz.error_word().describe(), "no error")
        self.assertEqual(zelph.ErrorBits(0x10000).describe(), "0x10000: bits no export sets")

    def test_misuse_of_the_binding_raises(self):
        zz = self.z
        for call, error in [
            (lambda: zz.add(0, 1), TypeError),
            (lambda: zz.add(0, 1, 2, 3), TypeError),
            (lambda: zz.add("0", 1, 2), TypeError),
            (lambda: zz.add(0, 1.0, 2), TypeError),
            (lambda: zz.add(True, 1, 2), TypeError),
            (lambda: zz.add(2**31, 1, 2), ValueError),
            (lambda: zz.putreg(42, 0), TypeError),
            (lambda: zz.putregadd(1.5, 1, 0), TypeError),
            (lambda: zz.put_int(0, -1), ValueError),
            (lambda: zz.call("ZP_NOSUCH"), zelph.ZelphError),
            (lambda: zz.nosuch, AttributeError),
        ]:
            with self.subTest(call=call):
                with self.assertRaises(error):
                    call()


if __name__ == "__main__":
    unittest.main()
