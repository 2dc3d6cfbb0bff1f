#!/usr/bin/env python3
"""wendax.exe on a console: under Wine, a program whose streams are a
terminal (a pseudo-terminal here) gets Wine's console, which shows what is
written with WriteConsoleW on that terminal in UTF-8. An import in a folder
named in Polish asks its question there; the person waits a moment and
answers with one Enter. The question and the reports must show the Polish
letters, and the one Enter must be enough: the import ends, saved.

Usage: console_test.py WENDAX_EXE [EMULATOR]
"""
import os
import pty
import select
import shutil
import sys
import tempfile
import time

ENV = dict(os.environ, LC_ALL='C.UTF-8', WENDAX_SCRAMBLE_KEY='console-test-16b')


def run(command, answer=None, wait=240):
    """Runs command on a terminal of its own; answers once when the question
    shows. Returns the exit status and all the terminal showed."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execvpe(command[0], command, ENV)
    shown = b''
    answered = False
    start = time.time()
    while time.time() - start < wait:
        ready, _, _ = select.select([fd], [], [], 1)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        shown += chunk
        if answer is not None and not answered and b'[t/y' in shown:
            time.sleep(1.0)  # a pause before the answer, as a person makes
            os.write(fd, answer)
            answered = True
    else:
        os.kill(pid, 9)
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status), shown.decode('utf-8', 'replace')


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    tool = os.path.realpath(sys.argv[1])
    emulator = sys.argv[2] if len(sys.argv) > 2 else 'wine'
    work = tempfile.mkdtemp(prefix='wendax-console.')
    failures = []
    try:
        os.chdir(work)
        for args in (['sample', 'Łukasz\\profil'],
                     ['export', 'contacts', '--profile', 'Łukasz\\profil', '-o', 'Łukasz\\kontakty.xml']):
            status, shown = run([emulator, tool] + args)
            if status != 0:
                failures.append('%s: status %d: %s' % (args[0], status, shown))
        with open('Łukasz/kontakty.xml', 'rb') as f:
            document = f.read()
        with open('Łukasz/zmiana.xml', 'wb') as f:
            f.write(document.replace(b'<cell name="Nick">Gosia</cell>', b'<cell name="Nick">Gosiek</cell>'))
        status, shown = run([emulator, tool, 'import', 'Łukasz\\zmiana.xml', '--profile', 'Łukasz\\profil',
                             '--no-pager'], answer=b't\r')
        checks = [
            ('the import ended well after one Enter', status == 0),
            ('the question was shown', '[t/y = yes, N = no]' in shown),
            ('the folder shown with its Ł', 'import of Łukasz\\zmiana.xml' in shown),
            ('the change shown', 'Nick: "Gosia" -> "Gosiek"' in shown),
            ('saved', 'saved Łukasz\\profil\\cnt.dtb' in shown),
            ('a backup made', any(name.startswith('cnt.dtb.') and name.endswith('.bak')
                                  for name in os.listdir('Łukasz/profil'))),
        ]
        for what, ok in checks:
            print('%s %s' % ('ok  ' if ok else 'FAIL', what))
            if not ok:
                failures.append(what)
        if failures:
            print('what the terminal showed:\n' + shown)
    finally:
        os.chdir('/')
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
