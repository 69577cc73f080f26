#pragma once

struct ServerSettings;

// How the host and join screens start a network game: the host's server, a client's connection to
// a host and its download of the host's files, each waiting until it stands or fails.
class NetworkStart {
public:
    virtual void ConnectToServer() = 0;
    virtual void StartServer() = 0;
    virtual void FillServerSettingsFromOptions(ServerSettings* settings) = 0;
    // False when the wait ended without the files (the session has then ended).
    virtual bool ShowDownloadScreen() = 0;

protected:
    NetworkStart() = default;
    ~NetworkStart() = default;
};
