#!/usr/bin/env python3
"""Reads back the version resources of wendax.exe and wendax.dll.

Usage: check_version_info.py [--emulator PROGRAM] WENDAX_EXE FILE...

Runs WENDAX_EXE --version (through the emulator, Wine, when given) and checks
that each FILE (wendax.exe, wendax.dll) carries a version resource: the fixed
file and product version equal to the tool's version, the type of file (a
program or a library), and every string of the table as Windows shows it in
Properties -> Details. Needs Debian's python3-pefile. Prints one line per
check and exits non-zero on any failure.
"""
import os
import re
import subprocess
import sys

import pefile

VFT_APP, VFT_DLL = 1, 2
COMMON = {
    'ProductName': 'Wendax',
    'CompanyName': 'Wendax',
    'LegalCopyright': 'Copyright (C) 2026 the Wendax developers',
}
EXPECTED = {
    'wendax.exe': dict(COMMON, OriginalFilename='wendax.exe', InternalName='wendax',
                       FileDescription='Wendax command-line tool: settings and contacts'
                                       ' to and from exchange documents'),
    'wendax.dll': dict(COMMON, OriginalFilename='wendax.dll', InternalName='wendax',
                       FileDescription='Wendax plug-in: settings and contacts'
                                       ' to and from exchange documents'),
}
FILE_TYPES = {'wendax.exe': VFT_APP, 'wendax.dll': VFT_DLL}


def tool_version(command):
    out = subprocess.run(command + ['--version'], check=True, capture_output=True,
                         timeout=300).stdout.decode('utf-8', 'replace')
    m = re.fullmatch(r'wendax (\d+)\.(\d+)\.(\d+)\r?\n', out)
    if not m:
        sys.exit('unexpected --version output: %r' % out)
    return tuple(int(part) for part in m.groups())


def version_resource(path):
    """The fixed part and the strings of the file's version resource."""
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY['IMAGE_DIRECTORY_ENTRY_RESOURCE']])
    if not getattr(pe, 'VS_FIXEDFILEINFO', None):
        return None, {}
    strings = {}
    for group in getattr(pe, 'FileInfo', []):
        for info in group:
            if getattr(info, 'Key', b'') == b'StringFileInfo':
                for table in info.StringTable:
                    strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    return pe.VS_FIXEDFILEINFO[0], strings


def main():
    args = sys.argv[1:]
    emulator = []
    if args[:1] == ['--emulator']:
        emulator, args = [args[1]], args[2:]
    if len(args) < 2:
        sys.exit(__doc__)
    version = tool_version(emulator + [args[0]])
    text = '%d.%d.%d' % version
    checks = []
    for path in args[1:]:
        name = os.path.basename(path).lower()
        fixed, strings = version_resource(path)
        checks.append((name, 'has a version resource', fixed is not None, ''))
        if fixed is None:
            continue
        numbers = lambda ms, ls: (ms >> 16, ms & 0xffff, ls >> 16, ls & 0xffff)
        want = version + (0,)
        got = numbers(fixed.FileVersionMS, fixed.FileVersionLS)
        checks.append((name, 'fixed file version', got == want, got))
        got = numbers(fixed.ProductVersionMS, fixed.ProductVersionLS)
        checks.append((name, 'fixed product version', got == want, got))
        checks.append((name, 'file type', fixed.FileType == FILE_TYPES[name], fixed.FileType))
        expected = dict(EXPECTED[name], FileVersion=text, ProductVersion=text)
        for key, value in sorted(expected.items()):
            seen = strings.get(key)
            checks.append((name, key, seen == value, repr(seen)))

    failed = 0
    for name, what, ok, seen in checks:
        print('%s %s %s: %s' % ('ok  ' if ok else 'FAIL', name, what, seen))
        failed += not ok
    print('version %s; %d failed' % (text, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
