#include "engine/script/PythonExceptionSender.h"

namespace {
IPythonExceptionSender* g_sender = nullptr;
}

void SetExceptionSender(IPythonExceptionSender* sender) { g_sender = sender; }
IPythonExceptionSender* GetExceptionSender() { return g_sender; }
