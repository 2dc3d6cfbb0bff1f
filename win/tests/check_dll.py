#!/usr/bin/env python3
"""Checks wendax.dll's export and import tables and its icon resources.

Usage: check_dll.py OBJDUMP DLL

Exports: exactly _IMessageProc@4 and the data pcre_malloc and pcre_free.
Imports: system DLLs only; none of the MinGW runtime DLLs (libstdc++,
libgcc, libwinpthread), whose absence on the host's machine would stop the
library from loading. Resources: the icon groups 17000, 17001 and 17002.
Prints "N passed, N failed" and exits non-zero on any failure.
"""
import re
import subprocess
import sys

SYSTEM_DLLS = {'kernel32.dll', 'user32.dll', 'gdi32.dll', 'comdlg32.dll', 'advapi32.dll',
               'shell32.dll', 'msvcrt.dll', 'ole32.dll', 'comctl32.dll'}


def exports(dump):
    """Export names from objdump -p's [Ordinal/Name Pointer] Table."""
    names = []
    section = re.search(r'\[Ordinal/Name Pointer\] Table\n(.*?)(?:\n\n|\Z)', dump, re.S)
    if section:
        for line in section.group(1).splitlines():
            m = re.match(r'\s*\[\s*\d+\]\s+(\S+)', line)
            if m:
                names.append(m.group(1))
    return sorted(names)


def imports(dump):
    return sorted({m.lower() for m in re.findall(r'^\s*DLL Name: (\S+)', dump, re.M)})


def icon_groups(dump):
    """Ids of the RT_GROUP_ICON (type 14) entries in the resource directory
    that objdump -p prints: type entries are the least indented, name
    entries the next level."""
    entries = [(len(m.group(1)), int(m.group(2), 16)) for m in
               re.finditer(r'^[0-9a-f]+(\s+)Entry: ID: (0x[0-9a-f]+)', dump, re.M | re.I)]
    depths = sorted({depth for depth, _ in entries})
    if len(depths) < 2:
        return set()
    groups = set()
    in_group = False
    for depth, value in entries:
        if depth == depths[0]:
            in_group = value == 14
        elif depth == depths[1] and in_group:
            groups.add(value)
    return groups


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    dump = subprocess.run([sys.argv[1], '-p', sys.argv[2]], check=True,
                          capture_output=True, text=True).stdout
    checks = []

    found = exports(dump)
    checks.append(('exports', found == sorted(['_IMessageProc@4', 'pcre_free', 'pcre_malloc']),
                   found))
    dlls = imports(dump)
    checks.append(('imports only system DLLs', bool(dlls) and set(dlls) <= SYSTEM_DLLS, dlls))
    runtime = [d for d in dlls if re.match(r'lib(stdc\+\+|gcc|winpthread)', d)]
    checks.append(('no runtime DLL imported', not runtime, runtime))
    groups = icon_groups(dump)
    checks.append(('icon groups 17000-17002', {17000, 17001, 17002} <= groups, sorted(groups)))

    failed = 0
    for name, ok, seen in checks:
        print('%s %s: %s' % ('ok  ' if ok else 'FAIL', name, seen))
        failed += not ok
    print('%d passed, %d failed' % (len(checks) - failed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
