#pragma once
// The client's sender of failing script callbacks.
#include "engine/script/PythonExceptionSender.h"

// Collects nothing and sends nothing: the client reports failing scripts in its error log only.
class CPythonExceptionSender : public IPythonExceptionSender {
public:
    void Send() override {}
};
