#!/usr/bin/env python3
"""Tests of pe_rules.py: every rule passes on a small program linked as ours are, and each
one, alone, fails on a copy of it broken in just that respect.

  python3 -m unittest discover -s e2e -p 'test_*.py'

The small programs are built here with the mingw-w64 GCC (and Clang with lld for a
SafeSEH table) in a temporary folder; the broken copies are made by changing header
fields or bytes of the built file.
"""

import contextlib
import io
import os
import shutil
import subprocess
import tempfile
import unittest

import pe_rules
from pe_rules import pefile

GCC = "i686-w64-mingw32-gcc"
WINDRES = "i686-w64-mingw32-windres"
STACK_PROTECTOR = "-fstack-protector-strong"
WINDOWS_7_FLAGS = ["-Wl,--major-subsystem-version,6", "-Wl,--minor-subsystem-version,1", "-Wl,--major-os-version,6",
                   "-Wl,--minor-os-version,1"]
LINK_FLAGS = ["-mwindows", "-static", "-s", "-Wl,--no-insert-timestamp", "-Wl,--tsaware", "-Wl,--no-seh"] + WINDOWS_7_FLAGS
MANIFEST = b"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">
    <security>
      <requestedPrivileges>
        <requestedExecutionLevel level="asInvoker" uiAccess="false"/>
      </requestedPrivileges>
    </security>
  </trustInfo>
</assembly>
"""
# Calls into every required DLL, never made: the program is only read, never run. With
# the stack protector, the array on the stack gets a stack cookie.
PROGRAM = r"""
#include <windows.h>
#include <d3d11.h>
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR line, int show) {
    char text[64];
    (void)instance; (void)previous; (void)show;
    lstrcpynA(text, line, sizeof text);
    if (text[0] == '?')
        return (int)(INT_PTR)GetStockObject(BLACK_BRUSH) + MessageBoxA(NULL, text, "", 0) +
               (int)D3D11CreateDevice(NULL, D3D_DRIVER_TYPE_HARDWARE, NULL, 0, NULL, 0, 0, NULL, NULL, NULL);
    return 0;
}
"""
EXTRA_IMPORT = PROGRAM.replace("return 0;", "return (int)(INT_PTR)ShellExecuteA(NULL, NULL, line, NULL, NULL, 0);").replace(
    "#include <d3d11.h>", "#include <d3d11.h>\n#include <shellapi.h>")
# A callback of the program's own, run by the loader before the entry point.
OWN_TLS_CALLBACK = PROGRAM + r"""
static void NTAPI early(PVOID module, DWORD reason, PVOID reserved) { (void)module; (void)reason; (void)reserved; }
__attribute__((section(".CRT$XLB"), used)) const PIMAGE_TLS_CALLBACK early_callback = early;
"""
# A load configuration with a SafeSEH table of one handler (and no NO_SEH).
SAFE_SEH = PROGRAM + r"""
int __cdecl own_handler(void) { return 1; }
__asm__(".section .rdata,\"dr\"\n.globl _handler_table\n_handler_table: .rva _own_handler\n.text\n");
extern const DWORD handler_table[];
const IMAGE_LOAD_CONFIG_DIRECTORY32 _load_config_used = {
    .Size = sizeof(IMAGE_LOAD_CONFIG_DIRECTORY32),
    .SEHandlerTable = (DWORD)handler_table,
    .SEHandlerCount = 1,
};
"""
MANIFEST_RC = '1 24 "program.manifest"\n'
TWO_RESOURCES_RC = MANIFEST_RC + "2 RCDATA { 1, 2, 3 }\n"
LIBRARIES = ["-luser32", "-lgdi32", "-ld3d11"]


def run(command, cwd):
    result = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed ({result.returncode}):\n{result.stderr}")


def build(folder, name, source, rc=MANIFEST_RC, libraries=LIBRARIES, clang=False, flags=LINK_FLAGS):
    """Links source and rc into folder/name.exe; returns its bytes."""
    with open(os.path.join(folder, name + ".c"), "w") as file:
        file.write(source)
    with open(os.path.join(folder, name + ".rc"), "w") as file:
        file.write(rc)
    run([WINDRES, name + ".rc", "-O", "coff", "-o", name + ".res"], folder)
    if clang:
        libgcc = subprocess.run([GCC, "-print-libgcc-file-name"], capture_output=True, text=True, check=True).stdout
        compiler = ["clang", "--target=i686-w64-mingw32", "-fuse-ld=lld", "-L" + os.path.dirname(libgcc.strip())]
        flags = [f for f in flags if f != "-Wl,--no-seh"]
    else:
        compiler = [GCC]
    run(compiler + ["-O2", name + ".c", name + ".res", "-o", name + ".exe"] + flags + libraries, folder)
    with open(os.path.join(folder, name + ".exe"), "rb") as file:
        return file.read()


def failing(data):
    return {rule for rule, row in pe_rules.check(pefile.PE(data=data)) if not row.ok}


def edited(data, change):
    """A copy of data with change(pe) applied through pefile."""
    pe = pefile.PE(data=data)
    change(pe)
    return bytes(pe.write())


def replaced(data, old, new):
    assert len(old) == len(new) and data.count(old) == 1, (old, new)
    return data.replace(old, new)


def clear_bit(name):
    def change(pe):
        pe.OPTIONAL_HEADER.DllCharacteristics &= ~pefile.DLL_CHARACTERISTICS[name]

    return change


def set_bit(name):
    def change(pe):
        pe.OPTIONAL_HEADER.DllCharacteristics |= pefile.DLL_CHARACTERISTICS[name]

    return change


def set_field(structure, field, value):
    def change(pe):
        setattr(structure(pe), field, value)

    return change


def versions(subsystem=None, system=None):
    def change(pe):
        header = pe.OPTIONAL_HEADER
        if subsystem:
            header.MajorSubsystemVersion, header.MinorSubsystemVersion = subsystem
        if system:
            header.MajorOperatingSystemVersion, header.MinorOperatingSystemVersion = system

    return change


def no_relocation_directory(pe):
    directory = pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]]
    directory.VirtualAddress = directory.Size = 0


def relocs_stripped(pe):
    pe.FILE_HEADER.Characteristics |= pe_rules.IMAGE_FILE_RELOCS_STRIPPED


def executable_data(pe):
    (data,) = [s for s in pe.sections if s.Name.rstrip(b"\0") == b".data"]
    data.Characteristics |= pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_MEM_EXECUTE"]


def manifest_type(value):
    def change(pe):
        pe.DIRECTORY_ENTRY_RESOURCE.entries[0].struct.Name = value

    return change


def dll_renamed(data, old, new):
    """The import table's DLL name old (bytes) spelled new, of the same length."""
    pe = pefile.PE(data=data)
    (entry,) = [e for e in pe.DIRECTORY_ENTRY_IMPORT if e.dll == old]
    pe.set_bytes_at_rva(entry.struct.Name, new)
    return bytes(pe.write())


class RulesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for tool in (GCC, WINDRES, "clang"):
            if shutil.which(tool) is None:
                raise RuntimeError(f"{tool} not found: install the packages (bash scripts/install-deps.sh, as root)")
        cls.folder = tempfile.mkdtemp(prefix="pe-rules-test.")
        with open(os.path.join(cls.folder, "program.manifest"), "wb") as file:
            file.write(MANIFEST)
        cls.good = build(cls.folder, "good", PROGRAM)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def test_a_program_linked_as_ours_keeps_every_rule(self):
        self.assertEqual(failing(self.good), set())

    def test_each_broken_header_field_fails_its_rule_alone(self):
        cases = [
            ("machine x64", set_field(lambda pe: pe.FILE_HEADER, "Machine", 0x8664), {"PE32 for i386"}),
            ("console subsystem", set_field(lambda pe: pe.OPTIONAL_HEADER, "Subsystem", 3), {"GUI subsystem"}),
            ("subsystem version 4.0", versions(subsystem=(4, 0)), {"subsystem and OS version 6.1"}),
            ("OS version 4.0", versions(system=(4, 0)), {"subsystem and OS version 6.1"}),
            ("subsystem 6.2, which Windows 7 refuses", versions(subsystem=(6, 2)), {"subsystem and OS version 6.1"}),
            ("subsystem 6.0", versions(subsystem=(6, 0)), {"subsystem and OS version 6.1"}),
            ("no DYNAMIC_BASE", clear_bit("IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE"), {"DYNAMIC_BASE"}),
            ("no NX_COMPAT", clear_bit("IMAGE_DLLCHARACTERISTICS_NX_COMPAT"), {"NX_COMPAT"}),
            ("no TERMINAL_SERVER_AWARE", clear_bit("IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE"),
             {"TERMINAL_SERVER_AWARE"}),
            ("no NO_SEH, no load configuration", clear_bit("IMAGE_DLLCHARACTERISTICS_NO_SEH"),
             {"NO_SEH or a SafeSEH table"}),
            ("GUARD_CF without a load configuration", set_bit("IMAGE_DLLCHARACTERISTICS_GUARD_CF"),
             {"GUARD_CF only with its tables"}),
            ("no relocation directory", no_relocation_directory, {"relocations present"}),
            ("RELOCS_STRIPPED set", relocs_stripped, {"relocations present"}),
            (".data executable too", executable_data, {"no section writable and executable"}),
            # Type 16 is RT_VERSION: still one resource, but not the manifest.
            ("the manifest's type changed", manifest_type(16),
             {"one resource, the manifest", "manifest asInvoker, uiAccess false"}),
        ]
        for label, change, rules in cases:
            with self.subTest(label):
                self.assertEqual(failing(edited(self.good, change)), rules)

    def test_each_broken_manifest_fails_the_manifest_rule(self):
        cases = [
            ("uiAccess true", b'uiAccess="false"', b'uiAccess="true" '),
            ("requireAdministrator", b'level="asInvoker" uiAccess="false"', b'level="requireAdministrator"      '),
            ("no requestedExecutionLevel", b"<requestedExecutionLevel", b"<requestedExecutionLeveX"),
            ("not XML", b"</assembly>", b"</assembly<"),
        ]
        for label, old, new in cases:
            with self.subTest(label):
                self.assertEqual(failing(replaced(self.good, old, new)), {"manifest asInvoker, uiAccess false"})

    def test_each_wrong_import_fails_the_import_rules(self):
        cases = [
            # A compiler runtime DLL is also not an allowed one.
            ("msvcrt.dll spelled libgcc.dll", b"msvcrt.dll", b"libgcc.dll",
             {"imports only the allowed DLLs", "no compiler runtime DLL"}),
            ("USER32 missing, USER33 unexpected", b"USER32.dll", b"USER33.dll", {"imports only the allowed DLLs"}),
        ]
        for label, old, new, rules in cases:
            with self.subTest(label):
                self.assertEqual(failing(dll_renamed(self.good, old, new)), rules)

    def test_programs_built_with_a_fault_fail_its_rule_alone(self):
        cases = [
            ("a second resource", PROGRAM, TWO_RESOURCES_RC, LIBRARIES, {"one resource, the manifest"}),
            ("SHELL32 imported", EXTRA_IMPORT, MANIFEST_RC, LIBRARIES + ["-lshell32"], {"imports only the allowed DLLs"}),
            ("a TLS callback of its own", OWN_TLS_CALLBACK, MANIFEST_RC, LIBRARIES, {"TLS callbacks only the C runtime's"}),
        ]
        for label, source, rc, libraries, rules in cases:
            with self.subTest(label):
                name = label.replace(" ", "_")
                self.assertEqual(failing(build(self.folder, name, source, rc, libraries)), rules)
        # Linked without the version options: binutils' 4.0 in both fields.
        with self.subTest("binutils' default versions"):
            data = build(self.folder, "default_versions", PROGRAM,
                         flags=[f for f in LINK_FLAGS if f not in WINDOWS_7_FLAGS])
            header = pefile.PE(data=data).OPTIONAL_HEADER
            self.assertEqual((header.MajorSubsystemVersion, header.MajorOperatingSystemVersion), (4, 4))
            self.assertEqual(failing(data), {"subsystem and OS version 6.1"})
        # libssp brings ADVAPI32, where it draws its guard value.
        with self.subTest("the stack protector"):
            data = build(self.folder, "protected", PROGRAM, flags=LINK_FLAGS + [STACK_PROTECTOR])
            self.assertIn("advapi32.dll", pe_rules.imported_dlls(pefile.PE(data=data)))
            self.assertEqual(failing(data), {"imports only the allowed DLLs", "stack protector"})

    def test_a_safe_seh_table_stands_for_no_seh(self):
        data = build(self.folder, "safe_seh", SAFE_SEH, clang=True)
        pe = pefile.PE(data=data)
        self.assertFalse(pe_rules.has_bit(pe, "IMAGE_DLLCHARACTERISTICS_NO_SEH"))
        self.assertEqual(pe_rules.safe_seh_table(pe)[1], 1)
        self.assertEqual(failing(data), set())

    def test_the_report_names_the_rule_and_the_file(self):
        broken = os.path.join(self.folder, "broken.exe")
        with open(broken, "wb") as file:
            file.write(edited(self.good, clear_bit("IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE")))
        good = os.path.join(self.folder, "good.exe")
        for paths, status in (([good], 0), ([good, broken], 1)):
            output = io.StringIO()
            with contextlib.redirect_stdout(output):
                self.assertEqual(pe_rules.main(paths), status)
            fails = [line for line in output.getvalue().splitlines() if line.startswith("FAIL")]
            expected = [f"FAIL {broken}: TERMINAL_SERVER_AWARE: expected IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE set;"
                        " seen clear (0x0540)"] if status else []
            self.assertEqual(fails, expected)


if __name__ == "__main__":
    unittest.main()
