# Generates the sample installation from the sources in sample/ and the built programs:
#
#   <out>/torva2, <out>/launcher   the programs
#   <out>/python27.zip             the script library
#   <out>/lib/*.pyc                the library files the client looks for at start
#   <out>/pack/index               the pack list (sample/index)
#   <out>/pack/root.velmarix       sample/root/ (system.py and the locale's atlas of map origins),
#                                  the ground items' empty effect, the mini map's images and the
#                                  slot windows' digits
#   <out>/pack/ui.velmarix         sample/ui/ as the entries "ui/...", and the images of the first
#                                  screen drawn here as "ui/images/*.tga"
#   <out>/pack/world.velmarix      the sample world written by the sampleworld tool: the map, its
#                                  races, items, tables, effect and sound, and the object
#                                  properties (the client reads them by name through the pack list)
#   <out>/pack/property.velmarix   the map's object properties, from the same tool (their names)
#   <out>/locale.cfg, torva2.cfg   the locale and the settings (windowed 800x600)
#   <out>/lumo.manifest(.sig)      signed with the given private key, when there is one
#
# The packs are built from the folder given as --work (<work>/root, <work>/ui, <work>/world: the
# sources and the generated files, left there for the tests). Both folders are made anew each time. Run
# with the system's Python 2.7 (the .pyc files are its).
#
# Usage: make_sample.py --out DIR --work DIR --source DIR --client FILE --launcher FILE
#                       --python-zip FILE --packbuilder FILE --manifest FILE --sampleworld FILE
#                       [--private-key FILE]
#                       [--stamp FILE]
import math
import optparse
import os
import py_compile
import shutil
import struct
import subprocess
import sys

# What the client checks for in lib/ at start, from the system library (names in normal form).
LIBRARY_FILES = ['UserDict', '__future__', 'copy_reg', 'linecache', 'ntpath', 'os', 'site', 'stat',
                 'string', 'traceback', 'types']
SYSTEM_LIBRARY = '/usr/lib/python2.7'
PACKS = [('root', 'root', ''), ('ui', 'ui', 'ui/')]

# The first screen's colours (red, green, blue); sample/tests/SampleTest.cpp probes them.
PANEL_BODY = (38, 54, 92)
PANEL_HEADER = (56, 78, 128)
PANEL_RIM = (150, 130, 90)
PANEL_SHADOW = (16, 20, 30)
EMBLEM_RING = (232, 184, 48)
EMBLEM_CENTRE = (250, 222, 130)
BUTTONS = {'up': ((52, 112, 68), (120, 190, 130)),
           'over': ((70, 140, 88), (150, 214, 160)),
           'down': ((36, 84, 48), (20, 50, 28))}


def Fail(text):
    sys.stderr.write('make_sample.py: %s\n' % text)
    sys.exit(1)


def Run(command):
    if subprocess.call(command) != 0:
        Fail('%s failed' % ' '.join(command))


def WriteImage(path, header, width, height, pixel):
    # The header, then the pixels as blue, green, red, alpha bytes, rows from the top;
    # pixel(x, y) gives (red, green, blue, alpha).
    data = bytearray(header)
    for y in range(height):
        for x in range(width):
            red, green, blue, alpha = pixel(x, y)
            data.extend((blue, green, red, alpha))
    with open(path, 'wb') as image:
        image.write(data)


def WriteTga(path, width, height, pixel):
    # An uncompressed 32-bit TGA.
    WriteImage(path, struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28), width, height,
               pixel)


def Opaque(color):
    return color + (255,)


def PanelPixel(width, height, header):
    def Pixel(x, y):
        edge = min(x, y, width - 1 - x, height - 1 - y)
        if edge < 2:
            return Opaque(PANEL_RIM)
        if edge < 3:
            return Opaque(PANEL_SHADOW)
        return Opaque(PANEL_HEADER if y < header else PANEL_BODY)
    return Pixel


def EmblemPixel(size):
    # A ring around a lighter centre on a clear ground, its rim softened by the alpha.
    centre = (size - 1) / 2.0
    outer = size / 2.0 - 1

    def Pixel(x, y):
        distance = math.hypot(x - centre, y - centre)
        color = EMBLEM_CENTRE if distance < outer * 0.6 else EMBLEM_RING
        alpha = max(0.0, min(1.0, outer - distance + 0.5))
        return color + (int(alpha * 255),)
    return Pixel


def ButtonPixel(width, height, fill, edge):
    def Pixel(x, y):
        if min(x, y, width - 1 - x, height - 1 - y) < 1:
            return Opaque(edge)
        return Opaque(fill)
    return Pixel


def WriteImages(folder):
    os.makedirs(folder)
    WriteTga(os.path.join(folder, 'panel.tga'), 420, 300, PanelPixel(420, 300, 64))
    WriteTga(os.path.join(folder, 'emblem.tga'), 48, 48, EmblemPixel(48))
    for state, (fill, edge) in sorted(BUTTONS.items()):
        WriteTga(os.path.join(folder, 'button_%s.tga' % state), 104, 28, ButtonPixel(104, 28, fill, edge))


def WriteDropEffect(folder):
    # The effect the ground items load when the window is made, under the name the client asks
    # for: an empty effect (no items are dropped in the sample yet).
    path = os.path.join(folder, 'd:', 'dorn work', 'effect', 'etc', 'dropitem', 'dropitem.mse')
    os.makedirs(os.path.dirname(path))
    with open(path, 'w') as effect:
        effect.write('BoundingSphereRadius 0\n')


def WriteDds(path, width, height, pixel):
    # An uncompressed 32-bit DDS with alpha (a texture without mipmaps).
    header = bytearray(b'DDS ' + struct.pack('<7I', 124, 0x100F, height, width, width * 4, 0, 0))
    header.extend(b'\0' * (76 - len(header)))
    header.extend(struct.pack('<8I', 32, 0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000))
    header.extend(struct.pack('<I', 0x1000))
    header.extend(b'\0' * (128 - len(header)))
    WriteImage(path, header, width, height, pixel)


def DiscPixel(size, color, radius):
    # A disc of the colour on a clear ground, its rim softened by the alpha.
    centre = (size - 1) / 2.0

    def Pixel(x, y):
        alpha = max(0.0, min(1.0, radius - math.hypot(x - centre, y - centre) + 0.5))
        return color + (int(alpha * 255),)
    return Pixel


def CameraPixel(size):
    # A faint wedge from the centre upwards: the way the camera looks, turned by the mini map.
    centre = (size - 1) / 2.0

    def Pixel(x, y):
        dx, dy = x - centre, centre - y
        inside = dy > 0 and abs(dx) < dy * 0.5 and math.hypot(dx, dy) < size / 2.0 - 2
        return (255, 255, 255, 70 if inside else 0)
    return Pixel


def MarksPixel(x, y):
    # The marks' sheet: the player's mark (a yellow disc with a dark rim) in the left 8 x 8,
    # the white dot that the other characters' colours tint in the right 8 x 8.
    if x < 8:
        distance = math.hypot(x - 3.5, y - 3.5)
        if distance > 4:
            return (0, 0, 0, 0)
        return (250, 220, 60, 255) if distance < 2.8 else (40, 30, 10, 255)
    return DiscPixel(8, (255, 255, 255), 2.5)(x - 8, y)


def WriteMiniMapImages(folder):
    # The images the mini map looks for in the interface's folder: the filter whose alpha
    # shapes the map into a disc, the camera's wedge and the marks (sub-images of one sheet).
    ui = os.path.join(folder, 'd:', 'dorn work', 'ui')
    os.makedirs(os.path.join(ui, 'minimap'))
    WriteDds(os.path.join(ui, 'minimap_image_filter.dds'), 128, 128, DiscPixel(128, (255, 255, 255), 62))
    WriteDds(os.path.join(ui, 'minimap_camera.dds'), 64, 64, CameraPixel(64))
    WriteDds(os.path.join(ui, 'minimap', 'marks.dds'), 16, 8, MarksPixel)
    for name, left in (('playermark', 0), ('whitemark', 8)):
        with open(os.path.join(ui, 'minimap', name + '.sub'), 'w') as sub:
            sub.write('title subimage\nversion 2.0\nimage marks.dds\nleft %d\ntop 0\nright %d\nbottom 8\n'
                      % (left, left + 8))


# The digits 0 to 9, three pixels wide and five high, a row a string.
DIGITS = ['111 101 101 101 111', '010 110 010 010 111', '111 001 111 100 111', '111 001 111 001 111',
          '101 101 111 001 001', '111 100 111 001 111', '111 100 111 101 111', '111 001 001 001 001',
          '111 101 111 101 111', '111 101 111 001 111']
DIGIT_WIDTH, DIGIT_HEIGHT = 8, 12


def DigitsPixel(x, y):
    # The digits' sheet: each digit at twice its size in white, with a dark rim, in a cell of
    # DIGIT_WIDTH x DIGIT_HEIGHT pixels from the left.
    def Lit(x, y):
        digit, left, top = x // DIGIT_WIDTH, x % DIGIT_WIDTH - 1, y - 1
        if digit >= len(DIGITS) or not (0 <= left < 6 and 0 <= top < 10):
            return False
        return DIGITS[digit].split()[top // 2][left // 2] == '1'
    if Lit(x, y):
        return (255, 255, 255, 255)
    if any(Lit(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
        return (20, 20, 20, 255)
    return (0, 0, 0, 0)


def WriteNumberImages(folder):
    # The images of the digits the slot windows draw counts with (sub-images of one sheet).
    numbers = os.path.join(folder, 'd:', 'dorn work', 'ui', 'game', 'taskbar')
    os.makedirs(numbers)
    WriteDds(os.path.join(numbers, 'numbers.dds'), 128, 16, DigitsPixel)
    for digit in range(len(DIGITS)):
        with open(os.path.join(numbers, '%d.sub' % digit), 'w') as sub:
            sub.write('title subimage\nversion 2.0\nimage numbers.dds\nleft %d\ntop 0\nright %d\nbottom %d\n'
                      % (digit * DIGIT_WIDTH, (digit + 1) * DIGIT_WIDTH, DIGIT_HEIGHT))


# The programs go in without their debugging sections, as an installation ships them: both
# programs hash every byte of every listed file at each start, and the debugging sections are
# more than nine tenths of the client's bytes. The symbol table stays, so crash reports still
# name functions.
def CopyProgram(source, destination):
    subprocess.check_call(['objcopy', '--strip-debug', source, destination])
    os.chmod(destination, 0755)


def main():
    parser = optparse.OptionParser()
    for name in ('out', 'work', 'source', 'client', 'launcher', 'python-zip', 'packbuilder', 'manifest',
                 'sampleworld', 'private-key', 'stamp'):
        parser.add_option('--' + name, default='')
    options, arguments = parser.parse_args()
    if arguments:
        Fail('unexpected arguments: %s' % ' '.join(arguments))
    for name in ('out', 'work', 'source', 'client', 'launcher', 'python_zip', 'packbuilder', 'manifest',
                 'sampleworld'):
        if not getattr(options, name):
            Fail('--%s is missing' % name.replace('_', '-'))

    out = options.out
    work = options.work
    source = options.source
    for folder in (out, work):
        if os.path.exists(folder):
            shutil.rmtree(folder)
    os.makedirs(work)
    os.makedirs(os.path.join(out, 'lib'))
    os.makedirs(os.path.join(out, 'pack'))

    CopyProgram(options.client, os.path.join(out, 'torva2'))
    CopyProgram(options.launcher, os.path.join(out, 'launcher'))
    shutil.copyfile(options.python_zip, os.path.join(out, 'python27.zip'))
    for name in LIBRARY_FILES:
        py_compile.compile(os.path.join(SYSTEM_LIBRARY, name + '.py'),
                           os.path.join(out, 'lib', name.lower() + '.pyc'), name + '.py', True)

    shutil.copyfile(os.path.join(source, 'index'), os.path.join(out, 'pack', 'index'))
    # Each pack is built from a copy of its folder, the generated images added to the ui pack.
    for pack, folder, prefix in PACKS:
        files = os.path.join(work, pack)
        shutil.copytree(os.path.join(source, folder), files, ignore=shutil.ignore_patterns('*.pyc'))
        if pack == 'ui':
            WriteImages(os.path.join(files, 'images'))
        if pack == 'root':
            WriteDropEffect(files)
            WriteMiniMapImages(files)
            WriteNumberImages(files)
        command = [options.packbuilder, '--out', os.path.join(out, 'pack', pack + '.velmarix'), '--folder', files]
        if prefix:
            command += ['--prefix', prefix]
        Run(command + ['--verify'])
    world = os.path.join(work, 'world')
    Run([options.sampleworld, world, os.path.join(out, 'pack', 'property.velmarix')])
    Run([options.packbuilder, '--out', os.path.join(out, 'pack', 'world.velmarix'), '--folder', world, '--verify'])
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
