#pragma once

class NetworkClient;
class NetworkServer;

// The game's network client and server as the screens use them: the program hands in the ones
// its network owns. Either is null while the program has no network (before it is made, after it
// ends, and in a test that makes none).
class ScreenNetwork {
public:
    virtual NetworkClient* Client() = 0;
    virtual NetworkServer* Server() = 0;

protected:
    ScreenNetwork() = default;
    ~ScreenNetwork() = default;
};
