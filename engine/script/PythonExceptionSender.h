#pragma once
// Collects the text of a failing script callback for whoever wants to send it on. The host
// empties the text before it reports a failing callback (the report itself may append to it,
// through dbg.RegisterExceptionString) and calls Send afterwards. The client's sender sends
// nothing.
#include <string>

class IPythonExceptionSender {
public:
    virtual void Send() = 0;
    virtual ~IPythonExceptionSender() = default;

    void Clear() { m_text.clear(); }
    void RegisterExceptionString(const char* text) { m_text += text; }
    const std::string& GetText() const { return m_text; }

protected:
    std::string m_text;
};

// The sender the host uses; null (the start) means none. The sender outlives its use.
void SetExceptionSender(IPythonExceptionSender* sender);
IPythonExceptionSender* GetExceptionSender();
