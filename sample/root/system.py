# The sample installation's start-up script, run from the root pack. It teaches the
# interpreter to import modules from the packs ("a.b" is the entry "a/b.py", a package "a" the
# entry "a/__init__.py"), loads the locale's tables, then hands over to the sample's user
# interface.
#
# This file is read the way every start-up script is read: its backslash escapes are decoded
# once before it is compiled, so it holds none. The modules it imports are compiled as they are.
import sys
import imp
import pack


class PackImporter(object):
    def _Find(self, fullname):
        path = fullname.replace('.', '/')
        for name, isPackage in ((path + '/__init__.py', True), (path + '.py', False)):
            if pack.Exist(name):
                return name, isPackage
        return None, False

    def find_module(self, fullname, path=None):
        name, isPackage = self._Find(fullname)
        if name:
            return self
        return None

    def load_module(self, fullname):
        name, isPackage = self._Find(fullname)
        if not name:
            raise ImportError(fullname)
        module = sys.modules.setdefault(fullname, imp.new_module(fullname))
        module.__file__ = name
        module.__loader__ = self
        if isPackage:
            module.__path__ = [fullname.replace('.', '/')]
        source = pack.Get(name).replace(chr(13), '')
        try:
            exec compile(source, name, 'exec') in module.__dict__
        except:
            del sys.modules[fullname]
            raise
        return module


sys.meta_path.append(PackImporter())

# The locale's item, monster and skill tables, before any window asks for a name or an icon
# (a table that does not load says so in the error log).
import app
app.LoadLocaleData(app.GetLocalePath())

import ui.sample
ui.sample.Run()
