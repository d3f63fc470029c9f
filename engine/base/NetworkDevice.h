#pragma once
// Start-up of the network layer, done once while the application creates its devices.
// Linux sockets need no library start-up and hold nothing to clean up, so the device only
// records that it was started; sends never raise SIGPIPE (the socket layer asks the kernel
// not to), so no signal set-up is needed either.
class CNetworkDevice {
public:
    CNetworkDevice() = default;
    ~CNetworkDevice() { Destroy(); }
    CNetworkDevice(const CNetworkDevice&) = delete;
    CNetworkDevice& operator=(const CNetworkDevice&) = delete;

    bool Create() {
        Destroy();
        m_isStarted = true;
        return true;
    }
    void Destroy() { m_isStarted = false; }
    bool IsStarted() const { return m_isStarted; }

private:
    bool m_isStarted = false;
};
