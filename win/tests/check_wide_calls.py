#!/usr/bin/env python3
"""Checks that no path of wendax.exe or wendax.dll goes through the ANSI code
page: their import tables (objdump -p) name none of the system's ANSI calls
that take a file name, a directory, a module's or a variable's name or
value, or that show a text the user reads, and none of the C runtime's
narrow calls that open, look at, remove or rename a file by its name.

Usage: check_wide_calls.py OBJDUMP BINARY...

Prints each binary's verdict, with the calls it should not import, and exits
non-zero when any binary imports one.
"""
import re
import subprocess
import sys

# Calls of the system whose "A" form reads its strings in the ANSI code page
# and has a "W" form to call instead.
ANSI_CALLS = {
    'CreateFile', 'OpenFile', 'MoveFile', 'MoveFileEx', 'MoveFileWithProgress', 'ReplaceFile', 'CopyFile',
    'CopyFileEx', 'DeleteFile', 'CreateHardLink', 'CreateSymbolicLink', 'FindFirstFile', 'FindFirstFileEx',
    'FindNextFile', 'GetFileAttributes', 'GetFileAttributesEx', 'SetFileAttributes', 'CreateDirectory',
    'CreateDirectoryEx', 'RemoveDirectory', 'GetTempPath', 'GetTempFileName', 'GetFullPathName',
    'GetLongPathName', 'GetShortPathName', 'GetCurrentDirectory', 'SetCurrentDirectory', 'SearchPath',
    'GetModuleFileName', 'LoadLibraryEx', 'GetEnvironmentVariable', 'SetEnvironmentVariable',
    'ExpandEnvironmentStrings', 'GetFileSecurity', 'SetFileSecurity', 'GetOpenFileName', 'GetSaveFileName',
    'CreateProcess', 'ShellExecute', 'ShellExecuteEx', 'MessageBox', 'WriteConsole', 'ReadConsole',
    'GetCommandLine', 'CommandLineToArgv',
}
# LoadLibraryA is not among them: GCC's start-up code (crtbegin.o) imports it
# to look for its own runtime library by a constant ASCII name. The import
# table cannot tell that caller from another; the plug-in and the tool load
# no library themselves.

# The C runtime's calls that take a file's name in the ANSI code page.
NARROW_CRT = {
    'fopen', 'freopen', '_fsopen', '_open', '_sopen', '_sopen_s', '_creat', 'open', '_stat', '_stat32', '_stat64',
    '_stati64', '_stat32i64', '_stat64i32', 'stat', '_access', 'access', '_access_s', '_unlink', 'unlink',
    'remove', '_rename', 'rename', '_mkdir', 'mkdir', '_rmdir', 'rmdir', '_chdir', '_chmod', '_utime', '_findfirst',
    '_findfirst64', '_findnext', '_findnext64', '_fullpath', '_getcwd', '_tempnam', 'tmpnam', '_mktemp',
    '_popen', '_spawnv', '_spawnvp', '_execv', '_execvp', 'system',
}


def imported(dump):
    """(dll, name) of every call in objdump -p's import tables."""
    calls = []
    dll = None
    for line in dump.splitlines():
        m = re.match(r'\s*DLL Name: (\S+)', line)
        if m:
            dll = m.group(1).lower()
            continue
        m = re.match(r'\s*[0-9a-f]+\s+\d+\s+([A-Za-z_][A-Za-z0-9_]*)\s*$', line)
        if m and dll:
            calls.append((dll, m.group(1)))
    return calls


def forbidden(dll, name):
    if dll.startswith('msvcr') or dll.startswith('ucrt') or dll.startswith('api-ms-win-crt'):
        return name in NARROW_CRT
    return name.endswith('A') and name[:-1] in ANSI_CALLS


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    failed = 0
    for binary in sys.argv[2:]:
        dump = subprocess.run([sys.argv[1], '-p', binary], check=True, capture_output=True, text=True).stdout
        calls = imported(dump)
        bad = sorted('%s:%s' % call for call in calls if forbidden(*call))
        # An empty table would pass anything: the reading itself is checked.
        ok = bool(calls) and not bad
        print('%s %s: %d calls imported%s' % ('ok  ' if ok else 'FAIL', binary, len(calls),
                                                '; ANSI or narrow: ' + ', '.join(bad) if bad else ''))
        failed += not ok
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
