#pragma once

// The stand-in game's side of the host: sets the host up (game base and build, entry points
// left out, the natives answered by the world), drives one host frame per game frame, hands
// keyboard events to the plug-in's callback and reads back what the plug-in logged and
// notified. A thin layer over the host's control API (standin/host).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kmap::standin {

class World;

struct HostSetup {
    std::uint64_t gameBase = 0;
    std::uint32_t gameBuild = 0;
    std::vector<std::string> missingEntries;  // export names the host shall lack
    std::filesystem::path logFile;            // log lines and notifications, one per line
    World* world = nullptr;                   // answers every native
};

class HostLink {
public:
    // False with a reason when the host cannot be set up (an unknown entry name, ...).
    bool start(const HostSetup& setup, std::string& error);
    // One host frame: the script thread runs until its next scriptWait(0).
    void frame();
    // A fresh key press and its release, to the registered keyboard callbacks.
    void pressKey(std::uint32_t virtualKey);
    // One key event; a down event for a key already down is delivered as a repeat.
    void keyEvent(std::uint32_t virtualKey, bool down);
    enum class Script { None, Registered, Running, Returned };
    Script script() const;  // Running: the script thread has started and ticks
    std::vector<std::string> logLines() const;
    std::vector<std::string> notifications() const;
    // The plug-in's calls into the host so far: recorded entries (not the keys the game
    // delivers), script waits and the natives the world answered.
    std::uint64_t pluginCalls() const;
    void stop();

private:
    bool started_ = false;
    World* world_ = nullptr;
};

}  // namespace kmap::standin
