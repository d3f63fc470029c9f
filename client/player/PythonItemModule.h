#pragma once
// Registers the script module "item": the item table through the item manager's selected
// record, the ground items, the use and drop sound tables, and the item constants.
#include "engine/script/PythonFwd.h"

void inititem();

// item.DeleteIconInstance(handle): gives an icon image instance back to its pool. The skill
// module answers its own DeleteIconInstance with it.
PyObject* itemDeleteIconInstance(PyObject* self, PyObject* args);
