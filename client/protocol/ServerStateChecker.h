#pragma once
// Asks one status endpoint for the states of a list of channels in one short exchange (the
// byte 0xCE out; 0xD2, a count and that many {port, state} entries back) and reports each
// channel's state to a script object. A reply is read only once it is buffered whole; a reply
// that could never fit the 1,024-byte buffer is refused and the checker goes idle. Main thread
// only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/NetworkStream.h"
#include "engine/base/Singleton.h"
#include "engine/script/ScriptObject.h"

class CServerStateChecker : public CSingleton<CServerStateChecker> {
public:
    static constexpr size_t kBufferSize = 1024;

    CServerStateChecker();
    ~CServerStateChecker() override;

    void Create(ScriptHandler handler) { m_handler.Set(handler); }
    void AddChannel(int channel, const char* host, int port);
    // Connects to the first channel's endpoint and queues the request; a connect or send that
    // cannot start reports state 0 for every channel.
    void Request();
    // One frame: reads the reply when it is whole, reports it and goes idle.
    void Update();
    // Idle: no channels, no connection.
    void Initialize();

    size_t GetChannelCount() const { return m_channels.size(); }

protected:
    // Steps 2 on of Update: reads the reply when it is buffered whole.
    void ReadReply();
    CNetworkStream& Stream() { return m_stream; }

private:
    struct SChannel {
        int channel = 0;
        std::string host;
        int port = 0;
    };
    void Notify(int channel, int state);
    void NotifyAllUnreachable();

    CScriptHandlerObject m_handler;
    std::vector<SChannel> m_channels;
    CNetworkStream m_stream;
};
