/*
 * Keeps the one exception sender pointer, which stays null until SetExceptionSender stores one.
 */
#include "engine/script/ExceptionSender.h"

namespace {
IPythonExceptionSender* g_sender = nullptr;
}

void SetExceptionSender(IPythonExceptionSender* sender) { g_sender = sender; }
IPythonExceptionSender* GetExceptionSender() { return g_sender; }
