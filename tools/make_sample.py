# Generates the sample installation from the sources in sample/ and the built programs:
#
#   <out>/torva2, <out>/launcher   the programs
#   <out>/python27.zip             the script library
#   <out>/lib/*.pyc                the library files the client looks for at start
#   <out>/pack/index               the pack list (sample/index)
#   <out>/pack/root.velmarix       sample/root/ (system.py)
#   <out>/pack/ui.velmarix         sample/ui/ as the entries "ui/..."
#   <out>/locale.cfg, torva2.cfg   the locale and the settings (windowed 800x600)
#   <out>/lumo.manifest(.sig)      signed with the given private key, when there is one
#
# The folder is made anew each time. Run with the system's Python 2.7 (the .pyc files are its).
#
# Usage: make_sample.py --out DIR --source DIR --client FILE --launcher FILE --python-zip FILE
#                       --packbuilder FILE --manifest FILE [--private-key FILE] [--stamp FILE]
import optparse
import os
import py_compile
import shutil
import subprocess
import sys

# What the client checks for in lib/ at start, from the system library (names in normal form).
LIBRARY_FILES = ['UserDict', '__future__', 'copy_reg', 'linecache', 'ntpath', 'os', 'site', 'stat',
                 'string', 'traceback', 'types']
SYSTEM_LIBRARY = '/usr/lib/python2.7'
PACKS = [('root', 'root', ''), ('ui', 'ui', 'ui/')]


def Fail(text):
    sys.stderr.write('make_sample.py: %s\n' % text)
    sys.exit(1)


def Run(command):
    if subprocess.call(command) != 0:
        Fail('%s failed' % ' '.join(command))


def CopyProgram(source, destination):
    shutil.copyfile(source, destination)
    os.chmod(destination, 0755)


def main():
    parser = optparse.OptionParser()
    for name in ('out', 'source', 'client', 'launcher', 'python-zip', 'packbuilder', 'manifest', 'private-key',
                 'stamp'):
        parser.add_option('--' + name, default='')
    options, arguments = parser.parse_args()
    if arguments:
        Fail('unexpected arguments: %s' % ' '.join(arguments))
    for name in ('out', 'source', 'client', 'launcher', 'python_zip', 'packbuilder', 'manifest'):
        if not getattr(options, name):
            Fail('--%s is missing' % name.replace('_', '-'))

    out = options.out
    source = options.source
    if os.path.exists(out):
        shutil.rmtree(out)
    os.makedirs(os.path.join(out, 'lib'))
    os.makedirs(os.path.join(out, 'pack'))

    CopyProgram(options.client, os.path.join(out, 'torva2'))
    CopyProgram(options.launcher, os.path.join(out, 'launcher'))
    shutil.copyfile(options.python_zip, os.path.join(out, 'python27.zip'))
    for name in LIBRARY_FILES:
        py_compile.compile(os.path.join(SYSTEM_LIBRARY, name + '.py'),
                           os.path.join(out, 'lib', name.lower() + '.pyc'), name + '.py', True)

    shutil.copyfile(os.path.join(source, 'index'), os.path.join(out, 'pack', 'index'))
    for pack, folder, prefix in PACKS:
        command = [options.packbuilder, '--out', os.path.join(out, 'pack', pack + '.velmarix'),
                   '--folder', os.path.join(source, folder)]
        if prefix:
            command += ['--prefix', prefix]
        Run(command + ['--verify'])
    for name in ('locale.cfg', 'torva2.cfg'):
        shutil.copyfile(os.path.join(source, name), os.path.join(out, name))

    if options.private_key:
        Run([options.manifest, 'sign', out, options.private_key])
    else:
        sys.stderr.write('make_sample.py: the build was given its manifest key, so the sample installation is '
                         'not signed; sign it with: manifest sign %s <private key>\n' % out)
    if options.stamp:
        open(options.stamp, 'w').close()


if __name__ == '__main__':
    main()
