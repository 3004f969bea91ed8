#include "game/host_link.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "host/standin_host.h"
#include "world/world.h"

namespace kmap::standin {

namespace {

// What the plug-in logged and notified, kept for the scenario's expectations and written to
// the log file as it arrives.
struct Collected {
    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<std::string> notifications;
    std::ofstream file;
};

// Never destroyed: at the process's end the plug-in's threads may still log (a tick that outlived
// the scenario's quit, a scan batch), after the static destructors have run.
Collected& collected() {
    static Collected* c = new Collected;
    return *c;
}

// A tick that runs longer than this (a teleport's ground search is about 2.2 s) lets the game
// go on; the tick finishes by itself.
constexpr std::chrono::milliseconds kTickTimeout{3000};

}  // namespace

bool HostLink::start(const HostSetup& setup, std::string& error) {
    for (const std::string& name : setup.missingEntries) {
        if (!host::lackEntry(name)) {
            error = "the host has no entry point '" + name + "' to leave out";
            return false;
        }
    }
    Collected& c = collected();
    {
        std::lock_guard lock(c.mutex);
        c.lines.clear();
        c.notifications.clear();
        c.file.open(setup.logFile, std::ios::binary | std::ios::trunc);
        if (!c.file) {
            error = "cannot write " + setup.logFile.string();
            return false;
        }
    }
    host::setGameBase(setup.gameBase);
    host::setGameVersion(setup.gameBuild);
    host::setRecordNatives(false);
    host::setLogSink([](const std::string& line) {
        Collected& c = collected();
        std::lock_guard lock(c.mutex);
        c.lines.push_back(line);
        c.file << line << '\n';
        c.file.flush();
    });
    host::setNotificationSink([](const std::string& text) {
        Collected& c = collected();
        std::lock_guard lock(c.mutex);
        c.notifications.push_back(text);
        c.file << "(notification) " << text << '\n';
        c.file.flush();
    });
    World* world = setup.world;
    world_ = world;
    for (const kmap::native::Entry& native : kmap::native::all) {
        host::installNative(native.hash, [world](host::NativeCall& call) {
            std::array<std::uint8_t, 32> result{};
            if (!world->callNative(call.hash, call.words.data(), call.words.size(), result)) {
                call.nullResult = true;
                return;
            }
            std::memcpy(call.result, result.data(), result.size());
        });
    }
    host::setNativeExists([world](std::uint64_t hash) { return world->nativeExists(hash); });
    started_ = true;
    return true;
}

void HostLink::frame() {
    const host::ScriptState state = host::scriptState();
    if (state == host::ScriptState::Registered || state == host::ScriptState::Waiting) {
        host::runFrame(kTickTimeout);
    }
}

void HostLink::pressKey(std::uint32_t virtualKey) {
    host::pressKey(virtualKey);
}

void HostLink::keyEvent(std::uint32_t virtualKey, bool down) {
    host::keyEvent(virtualKey, down);
}

HostLink::Script HostLink::script() const {
    switch (host::scriptState()) {
        case host::ScriptState::None:
            return Script::None;
        case host::ScriptState::Registered:
            return Script::Registered;
        case host::ScriptState::Returned:
            return Script::Returned;
        default:
            return Script::Running;
    }
}

std::vector<std::string> HostLink::logLines() const {
    Collected& c = collected();
    std::lock_guard lock(c.mutex);
    return c.lines;
}

std::vector<std::string> HostLink::notifications() const {
    Collected& c = collected();
    std::lock_guard lock(c.mutex);
    return c.notifications;
}

std::uint64_t HostLink::pluginCalls() const {
    std::uint64_t calls = host::scriptWaitCount();
    for (const host::Record& record : host::records()) {
        calls += record.entry == "keyEvent" ? 0 : 1;
    }
    for (int i = 0; world_ != nullptr && i < static_cast<int>(std::size(kmap::native::all)); ++i) {
        calls += world_->nativeCalls(i);
    }
    return calls;
}

void HostLink::stop() {
    if (!started_) {
        return;
    }
    started_ = false;
    host::clearNatives();
    host::setNativeExists({});
    host::setLogSink({});
    host::setNotificationSink({});
    Collected& c = collected();
    std::lock_guard lock(c.mutex);
    c.file.close();
}

}  // namespace kmap::standin
