#!/usr/bin/env python3
"""Checks the Windows package that scripts/package-windows.sh writes.

Usage: check_package.py ZIP DIR

The package holds exactly wendax.dll, wendax.exe, CZYTAJ.txt and README.txt,
which are unpacked into DIR. The guides are UTF-8 with a byte order mark
(what Notepad reads as UTF-8), with CR LF at every line end, tell what they
must in their own language and end with the licence texts; the DLL is at
most 1.5 MB and the program at most 5 MB (MB as Windows counts them, 2^20
bytes). Prints one line per check and exits non-zero on any failure.
"""
import os
import re
import sys
import zipfile

FILES = {'wendax.dll', 'wendax.exe', 'CZYTAJ.txt', 'README.txt'}
MB = 1 << 20
LIMITS = {'wendax.dll': 1.5 * MB, 'wendax.exe': 5 * MB}

# What each guide must say, as a person would look for it.
BOTH = [
    'WENDAX_SCRAMBLE_KEY',
    'setx WENDAX_SCRAMBLE_KEY "',
    '$env:WENDAX_SCRAMBLE_KEY = "',
    'set WENDAX_SCRAMBLE_KEY=',
    'wendax.exe --version',
    '.\\wendax.exe export settings --profile "C:\\Users\\Łukasz\\profil"',
    'wendax.exe show "C:\\Users\\Łukasz\\profil"',
    'cnt.dtb.20261215-031500.bak',
    'Exportuj kontakty zaznaczone',
    'PCRE LICENCE',
    'GCC RUNTIME LIBRARY EXCEPTION',
    'License: ZPL-2.1',
    'Copyright: 2017-2020 University of Cincinnati',
    'Copyright: 2013-2022 Niels Lohmann',
]
SAYS = {
    'CZYTAJ.txt': BOTH + [
        'Instalacja wtyczki',
        '„Importuj”',
        'Skopiuj wendax.dll do folderu wtyczek komunikatora.',
        'Usuwanie wtyczki',
        'Zmienne środowiskowe',
        'Gdzie trafiają kopie zapasowe',
        'Licencje',
    ],
    'README.txt': BOTH + [
        'Installing the plug-in',
        'Copy wendax.dll into the messenger\'s plug-in folder.',
        'Removing the plug-in',
        'Environment Variables',
        'Where the backups go',
        'Licences',
    ],
}


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    package, where = sys.argv[1:]
    version = re.fullmatch(r'wendax-(\d+\.\d+\.\d+)-win32\.zip', os.path.basename(package))
    checks = [('package name', version is not None, os.path.basename(package))]
    with zipfile.ZipFile(package) as z:
        names = set(z.namelist())
        checks.append(('files', names == FILES, sorted(names)))
        z.extractall(where)

    for name, limit in sorted(LIMITS.items()):
        if name not in names:
            continue
        size = os.path.getsize(os.path.join(where, name))
        checks.append(('%s at most %.1f MB' % (name, limit / MB), size <= limit,
                       '%d bytes (%.2f MB)' % (size, size / MB)))

    for name, phrases in sorted(SAYS.items()):
        if name not in names:
            continue
        with open(os.path.join(where, name), 'rb') as f:
            data = f.read()
        checks.append((name + ' starts with the UTF-8 byte order mark',
                       data.startswith(b'\xef\xbb\xbf'), data[:3]))
        try:
            text = data[3:].decode('utf-8')
        except UnicodeDecodeError as e:
            checks.append((name + ' is UTF-8', False, e))
            continue
        bare = len(re.findall(r'(?<!\r)\n|\r(?!\n)', text))
        checks.append((name + ' has CR LF at every line end',
                       bare == 0 and text.endswith('\r\n'), '%d bare line ends' % bare))
        left = re.findall(r'@[A-Z_]+@', text)
        checks.append((name + ' has its marks filled', not left, left))
        if version:
            checks.append((name + ' names the version', 'Wendax %s' % version.group(1) in text,
                           version.group(1)))
        missing = [p for p in phrases if p not in text]
        checks.append((name + ' says what it must', not missing, missing))

    failed = 0
    for what, ok, seen in checks:
        print('%s %s: %s' % ('ok  ' if ok else 'FAIL', what, seen))
        failed += not ok
    print('%d failed' % failed)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
