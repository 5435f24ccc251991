#!/usr/bin/env python3
"""The rules our Windows executables keep, read from their PE headers with pefile.

  python3 e2e/pe_rules.py FILE.exe...

Prints one row per rule with what each file has, then a line for every broken rule
naming the rule and the file, then each file's imports; exits 1 if any rule is broken.
"""

import argparse
import os
import sys
import xml.etree.ElementTree as ElementTree

try:
    import pefile
except ImportError:
    # Debian's python3-pefile installs for the system's Python; a Python of another
    # installation on the PATH (pyenv, a virtual environment) finds it there too.
    sys.path.append("/usr/lib/python3/dist-packages")
    import pefile

# The window manager's, graphics device's and Direct3D 11's DLLs, and the C runtime's
# (mingw-w64 links against msvcrt, whose start-up code needs KERNEL32).
ALLOWED_DLLS = {"kernel32.dll", "msvcrt.dll", "user32.dll", "gdi32.dll", "d3d11.dll"}
REQUIRED_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "d3d11.dll"}
COMPILER_RUNTIMES = ("libgcc", "libstdc++", "libwinpthread", "libc++", "libunwind", "libssp")

# mingw-w64's start-up code registers two TLS callbacks in every executable it starts
# (__dyn_tls_init and __dyn_tls_dtor, which run the thread-local initialisers and
# destructors); a third one would be code of ours or of a library run before WinMain.
RUNTIME_TLS_CALLBACKS = 2
MAX_TLS_CALLBACKS = 64  # a callback array longer than this is not read to its end

STACK_SMASHING_REPORT = b"*** stack smashing detected ***"

IMAGE_FILE_MACHINE_I386 = 0x014C
PE32_MAGIC = 0x010B
IMAGE_SUBSYSTEM_WINDOWS_GUI = 2
IMAGE_FILE_RELOCS_STRIPPED = 0x0001
DLL_CHARACTERISTICS = pefile.DLL_CHARACTERISTICS
SECTION_CHARACTERISTICS = pefile.SECTION_CHARACTERISTICS
RT_MANIFEST = 24
CREATEPROCESS_MANIFEST_RESOURCE_ID = 1


class Row:
    """What one rule found in one file: ok, and what was seen (and, if not ok, expected)."""

    def __init__(self, ok, seen, expected=""):
        self.ok, self.seen, self.expected = ok, seen, expected


def has_bit(pe, name):
    return bool(pe.OPTIONAL_HEADER.DllCharacteristics & DLL_CHARACTERISTICS[name])


def dll_bit_rule(name):
    def rule(pe):
        value = pe.OPTIONAL_HEADER.DllCharacteristics
        return Row(has_bit(pe, name), "set" if has_bit(pe, name) else f"clear (0x{value:04x})", f"{name} set")

    return rule


def pe32_i386(pe):
    machine, magic = pe.FILE_HEADER.Machine, pe.OPTIONAL_HEADER.Magic
    seen = f"machine 0x{machine:04x}, magic 0x{magic:03x}"
    ok = machine == IMAGE_FILE_MACHINE_I386 and magic == PE32_MAGIC
    return Row(ok, "PE32 i386" if ok else seen, "machine 0x014c (i386), magic 0x10b (PE32)")


def gui_subsystem(pe):
    subsystem = pe.OPTIONAL_HEADER.Subsystem
    name = pefile.SUBSYSTEM_TYPE.get(subsystem, "unknown")
    return Row(subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI, f"{subsystem} ({name})", "2 (IMAGE_SUBSYSTEM_WINDOWS_GUI)")


# Windows 7 (6.1) is the oldest Windows the programs are made for. binutils' default, 4.0,
# leaves the heap's termination on corruption off in a 32-bit process (it is on by default
# only for an executable of subsystem version 6 or more); a version above 6.1 would keep
# the programs off Windows 7, whose loader refuses an image made for a later Windows.
WINDOWS_7_VERSION = (6, 1)


def windows_7_versions(pe):
    header = pe.OPTIONAL_HEADER
    subsystem = (header.MajorSubsystemVersion, header.MinorSubsystemVersion)
    system = (header.MajorOperatingSystemVersion, header.MinorOperatingSystemVersion)
    ok = subsystem == system == WINDOWS_7_VERSION
    return Row(ok, "subsystem %d.%d, OS %d.%d" % (subsystem + system), "subsystem 6.1 and OS 6.1 (Windows 7)")


def data_directory(pe, name):
    return pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY[name]]


def load_config(pe):
    """The load configuration's structure, or None."""
    entry = getattr(pe, "DIRECTORY_ENTRY_LOAD_CONFIG", None)
    return entry.struct if entry is not None else None


def safe_seh_table(pe):
    """(table VA, handler count) from the load configuration, or None."""
    config = load_config(pe)
    table = getattr(config, "SEHandlerTable", 0) if config is not None else 0
    return (table, config.SEHandlerCount) if table else None


def no_seh_or_safe_seh(pe):
    # With NO_SEH the system calls no exception handler that lies in the image; with a
    # SafeSEH table it calls only those the table lists.
    if has_bit(pe, "IMAGE_DLLCHARACTERISTICS_NO_SEH"):
        return Row(True, "NO_SEH")
    table = safe_seh_table(pe)
    if table:
        return Row(True, f"SafeSEH table, {table[1]} handlers")
    return Row(False, "neither", "NO_SEH set, or a SafeSEH table in the load configuration")


def guard_cf_with_tables(pe):
    # The loader enforces Control Flow Guard from the load configuration's function table;
    # the flag alone (what lld makes of -mguard=cf-nochecks without the runtime's
    # _load_config_used) promises a protection the image does not have.
    if not has_bit(pe, "IMAGE_DLLCHARACTERISTICS_GUARD_CF"):
        return Row(True, "not claimed")
    config = load_config(pe)
    table = getattr(config, "GuardCFFunctionTable", 0) if config is not None else 0
    return Row(bool(table), "GUARD_CF with its function table" if table else "GUARD_CF without a function table",
               "GUARD_CF only with the load configuration's function table")


def relocations(pe):
    directory = data_directory(pe, "IMAGE_DIRECTORY_ENTRY_BASERELOC")
    stripped = pe.FILE_HEADER.Characteristics & IMAGE_FILE_RELOCS_STRIPPED
    blocks = getattr(pe, "DIRECTORY_ENTRY_BASERELOC", [])
    ok = directory.Size > 0 and bool(blocks) and not stripped
    seen = f"{directory.Size} bytes in {len(blocks)} blocks" + (", RELOCS_STRIPPED set" if stripped else "")
    return Row(ok, seen, "a relocation table, RELOCS_STRIPPED clear (so the image can move)")


def section_name(section):
    return section.Name.rstrip(b"\0").decode("ascii", "replace")


def no_writable_executable_section(pe):
    both = SECTION_CHARACTERISTICS["IMAGE_SCN_MEM_WRITE"] | SECTION_CHARACTERISTICS["IMAGE_SCN_MEM_EXECUTE"]
    offenders = [section_name(s) for s in pe.sections if s.Characteristics & both == both]
    return Row(not offenders, " ".join(offenders) or "none", "no section both writable and executable")


def resource_leaves(pe):
    """[(type id, name id, language id, bytes)] of every resource, ids None when named."""
    def entries(node):
        directory = getattr(node, "directory", None) or getattr(node, "DIRECTORY_ENTRY_RESOURCE", None)
        return directory.entries if directory is not None else []

    leaves = []
    for type_entry in entries(pe):
        for name_entry in entries(type_entry):
            for language in entries(name_entry):
                data = language.data.struct
                leaves.append((type_entry.id, name_entry.id, language.id, pe.get_data(data.OffsetToData, data.Size)))
    return leaves


def describe_leaves(leaves):
    return " ".join(f"type {t} id {n} language {lang}" for t, n, lang, _ in leaves) or "none"


def one_resource_the_manifest(pe):
    leaves = resource_leaves(pe)
    ok = len(leaves) == 1 and leaves[0][:2] == (RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID)
    return Row(ok, describe_leaves(leaves), "one resource: type 24 (RT_MANIFEST) id 1")


def manifest_execution_level(pe):
    manifests = [data for t, n, _, data in resource_leaves(pe) if (t, n) == (RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID)]
    expected = 'requestedExecutionLevel level="asInvoker" uiAccess="false"'
    if not manifests:
        return Row(False, "no manifest", expected)
    try:
        root = ElementTree.fromstring(manifests[0])
    except ElementTree.ParseError as error:
        return Row(False, f"not XML: {error}", expected)
    levels = [e for e in root.iter() if e.tag.rsplit("}", 1)[-1] == "requestedExecutionLevel"]
    if len(levels) != 1:
        return Row(False, f"{len(levels)} requestedExecutionLevel elements", expected)
    level, ui_access = levels[0].get("level"), levels[0].get("uiAccess")
    return Row(level == "asInvoker" and ui_access == "false", f"level={level} uiAccess={ui_access}", expected)


def imported_dlls(pe):
    """{dll name in lower case: [function names]}, delay-loaded DLLs included."""
    dlls = {}
    for attribute in ("DIRECTORY_ENTRY_IMPORT", "DIRECTORY_ENTRY_DELAY_IMPORT"):
        for entry in getattr(pe, attribute, []):
            names = dlls.setdefault(entry.dll.decode("ascii", "replace").lower(), [])
            names += [i.name.decode("ascii", "replace") if i.name else f"#{i.ordinal}" for i in entry.imports]
    return dlls


def allowed_imports(pe):
    dlls = set(imported_dlls(pe))
    unexpected, missing = sorted(dlls - ALLOWED_DLLS), sorted(REQUIRED_DLLS - dlls)
    seen = " ".join(sorted(dlls))
    if unexpected:
        seen += "; unexpected " + " ".join(unexpected)
    if missing:
        seen += "; missing " + " ".join(missing)
    expected = "all of " + " ".join(sorted(REQUIRED_DLLS)) + ", besides them only " + " ".join(sorted(ALLOWED_DLLS - REQUIRED_DLLS))
    return Row(not unexpected and not missing, seen, expected)


def no_compiler_runtime(pe):
    runtimes = sorted(d for d in imported_dlls(pe) if d.startswith(COMPILER_RUNTIMES))
    return Row(not runtimes, " ".join(runtimes) or "none", "no compiler runtime DLL (linked statically)")


def tls_callbacks(pe):
    """The VAs of the TLS callbacks, in order."""
    tls = getattr(pe, "DIRECTORY_ENTRY_TLS", None)
    if tls is None or not tls.struct.AddressOfCallBacks:
        return []
    rva = tls.struct.AddressOfCallBacks - pe.OPTIONAL_HEADER.ImageBase
    callbacks = []
    while len(callbacks) <= MAX_TLS_CALLBACKS:
        address = pe.get_dword_at_rva(rva + 4 * len(callbacks))
        if not address:
            break
        callbacks.append(address)
    return callbacks


def no_tls_callbacks_of_ours(pe):
    count = len(tls_callbacks(pe))
    return Row(count <= RUNTIME_TLS_CALLBACKS, f"{count}", f"at most the C runtime's {RUNTIME_TLS_CALLBACKS}")


def no_stack_protector(pe):
    # mingw-w64's libssp draws its guard value from ADVAPI32, outside the allowed imports.
    # The stripped image names no function, but libssp, which the compiler's stack checks
    # call on a smashed cookie, is linked in only if some function has them; its report
    # is then among the image's constants.
    found = any(STACK_SMASHING_REPORT in section.get_data() for section in pe.sections)
    return Row(not found, "libssp linked in" if found else "not used: libssp's guard needs ADVAPI32",
               "no libssp (its guard needs ADVAPI32)")


RULES = [
    ("PE32 for i386", pe32_i386),
    ("GUI subsystem", gui_subsystem),
    ("subsystem and OS version 6.1", windows_7_versions),
    ("DYNAMIC_BASE", dll_bit_rule("IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE")),
    ("NX_COMPAT", dll_bit_rule("IMAGE_DLLCHARACTERISTICS_NX_COMPAT")),
    ("TERMINAL_SERVER_AWARE", dll_bit_rule("IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE")),
    ("NO_SEH or a SafeSEH table", no_seh_or_safe_seh),
    ("GUARD_CF only with its tables", guard_cf_with_tables),
    ("relocations present", relocations),
    ("no section writable and executable", no_writable_executable_section),
    ("one resource, the manifest", one_resource_the_manifest),
    ("manifest asInvoker, uiAccess false", manifest_execution_level),
    ("imports only the allowed DLLs", allowed_imports),
    ("no compiler runtime DLL", no_compiler_runtime),
    ("TLS callbacks only the C runtime's", no_tls_callbacks_of_ours),
    ("stack protector", no_stack_protector),
]


def load_config_summary(pe):
    """For the table, not a rule: what the load configuration holds."""
    config = load_config(pe)
    if config is None:
        return "none"
    parts = [f"{config.Size} bytes"]
    if getattr(config, "SecurityCookie", 0):
        parts.append("stack cookie")
    if getattr(config, "SEHandlerTable", 0):
        parts.append("SafeSEH")
    if getattr(config, "GuardCFFunctionTable", 0):
        parts.append("CFG")
    return ", ".join(parts)


def check(pe):
    """[(rule name, Row)] for one parsed file."""
    return [(name, rule(pe)) for name, rule in RULES]


def table(columns):
    """The text table: a row per rule, a column per (file name, [(rule, Row)])."""
    header = ["rule"] + [name for name, _ in columns]
    rows = [header]
    for index, (rule, _) in enumerate(RULES):
        rows.append([rule] + [("ok  " if rows_[index][1].ok else "FAIL ") + rows_[index][1].seen for _, rows_ in columns])
    widths = [max(len(row[i]) for row in rows) for i in range(len(header))]
    return "\n".join("  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip() for row in rows)


def main(paths):
    parser = argparse.ArgumentParser(prog="pe_rules.py", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("paths", metavar="FILE.exe", nargs="+")
    paths = parser.parse_args(paths).paths
    columns, failures, details = [], [], []
    for path in paths:
        name = os.path.basename(path)
        try:
            pe = pefile.PE(path)
        except (OSError, pefile.PEFormatError) as error:
            print(f"FAIL {path}: not readable as a PE file: {error}")
            return 1
        rows = check(pe)
        columns.append((name, rows))
        failures += [(path, rule, row) for rule, row in rows if not row.ok]
        details.append((name, pe))
    print(table(columns))
    for name, pe in details:
        print(f"{name}: DllCharacteristics 0x{pe.OPTIONAL_HEADER.DllCharacteristics:04x}, load configuration {load_config_summary(pe)}")
    for name, pe in details:
        print(f"imports of {name}:")
        for dll, functions in imported_dlls(pe).items():
            print(f"  {dll}: {' '.join(functions)}")
    for path, rule, row in failures:
        print(f"FAIL {path}: {rule}: expected {row.expected}; seen {row.seen}")
    total = len(paths) * len(RULES)
    print(f"pe rules: {total - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
