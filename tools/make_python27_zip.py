#!/usr/bin/env python2.7
# Builds "python27.zip", the standard library the client's interpreter imports from: the pure
# Python modules of this system's Python 2.7, each as source and as bytecode compiled here.
#
# Usage: python2.7 tools/make_python27_zip.py OUTPUT.zip
#
# Extension modules cannot be imported from a zip, so only .py and .pyc files go in; what the
# client needs must be pure Python or built into libpython2.7 (sys.builtin_module_names). The
# build fails when one of the modules the client's self-test imports is neither.
#
# The archive is reproducible: sorted entries, one fixed time stamp. The bytecode carries that
# stamp, so the zip importer takes it instead of compiling the source (when the reader's time
# zone differs from the builder's it compiles the source instead, which is only slower).
from __future__ import print_function

import imp
import marshal
import os
import struct
import sys
import time
import zipfile

# Folders of the library that are not part of the archive: test suites, installed packages,
# build settings, and packages whose core is an extension module that a zip cannot hold.
SKIPPED_FOLDERS = set([
    'test', 'tests', 'unittest/test', 'json/tests', 'ctypes/test', 'sqlite3/test', 'bsddb/test',
    'email/test', 'distutils/tests', 'lib2to3/tests',
    'lib-dynload', 'dist-packages', 'site-packages', 'lib-tk', 'idlelib', 'ensurepip',
    'bsddb', 'ctypes', 'curses', 'sqlite3', 'hotshot', 'multiprocessing', 'lib2to3',
])
# sitecustomize comes from the system's configuration, not from the library.
SKIPPED_FILES = set(['sitecustomize.py'])

# What the client's self-test imports; each must come from the archive or be built in.
REQUIRED = ['os', 'encodings', 'codecs', 'json', 'imp', 'math', 'random', 'struct', 'traceback',
            'zipimport', 'zlib']

STAMP = (2020, 1, 1, 0, 0, 0)


def library_folder():
    return os.path.dirname(os.__file__.replace('.pyc', '.py'))


def collect(root):
    """(name in the archive, path on disk) of every module file to ship."""
    files = {}
    for folder, subfolders, names in os.walk(root):
        relative = os.path.relpath(folder, root).replace(os.sep, '/')
        if relative == '.':
            relative = ''
        # Platform folders (plat-<machine>) are flattened into the top level, as they are
        # separate path entries in the system's own search path.
        prefix = '' if relative.startswith('plat-') else relative
        kept = []
        for sub in subfolders:
            path = (relative + '/' + sub) if relative else sub
            if path in SKIPPED_FOLDERS or sub in ('test', 'tests') or sub.startswith('config-'):
                continue
            kept.append(sub)
        subfolders[:] = sorted(kept)
        for name in names:
            if not name.endswith('.py') or name in SKIPPED_FILES:
                continue
            full = os.path.join(folder, name)
            if os.path.islink(full):
                continue
            inside = (prefix + '/' + name) if prefix else name
            files.setdefault(inside, full)
    return files


def bytecode(source, inside, mtime):
    code = compile(source, 'python27.zip/' + inside, 'exec', 0, True)
    return imp.get_magic() + struct.pack('<I', int(mtime) & 0xFFFFFFFF) + marshal.dumps(code)


def entry(name):
    info = zipfile.ZipInfo(name, STAMP)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.external_attr = 0o644 << 16
    return info


def main():
    if len(sys.argv) != 2:
        print('usage: make_python27_zip.py OUTPUT.zip', file=sys.stderr)
        return 2
    output = sys.argv[1]
    root = library_folder()
    files = collect(root)
    mtime = time.mktime(STAMP + (0, 0, -1))

    missing = [m for m in REQUIRED
               if m not in sys.builtin_module_names
               and m + '.py' not in files and m + '/__init__.py' not in files]
    if missing:
        print('make_python27_zip: neither built in nor pure Python: ' + ', '.join(missing),
              file=sys.stderr)
        return 1

    temporary = output + '.part'
    archive = zipfile.ZipFile(temporary, 'w', zipfile.ZIP_DEFLATED)
    try:
        for inside in sorted(files):
            with open(files[inside], 'rb') as f:
                source = f.read()
            try:
                compiled = bytecode(source.replace(b'\r\n', b'\n'), inside, mtime)
            except SyntaxError:
                # A few library files are templates or Python 3 only; they stay out.
                continue
            archive.writestr(entry(inside), source)
            archive.writestr(entry(inside[:-3] + '.pyc'), compiled)
    finally:
        archive.close()
    os.rename(temporary, output)
    return 0


if __name__ == '__main__':
    sys.exit(main())
