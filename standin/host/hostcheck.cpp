// karvona-hostcheck: loads the plug-in into the stand-in host and checks its shell end to end.
//
//   karvona-hostcheck bound <plug-in>
//       attach binds and registers the keyboard callback and the script entry; the script runs
//       one tick per frame; key events (fresh presses, a repeat, a release) reach the plug-in's
//       callback without stopping it; unloading removes the registrations and ends the script.
//       Everything is checked from the host's side: what the plug-in called, logged and
//       notified. What a key raises inside the plug-in is the keyboard tests' (unit_core).
//   karvona-hostcheck lacking <entry> <plug-in>
//       the host lacks one entry point: without a required one the plug-in stays inert (its
//       debugger line, nothing registered); without an optional one it still binds and never
//       calls it.
//
// Prints what it checks and "hostcheck: ok" at the end; exits 1 at the first failure.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/check_support.h"
#include "host/standin_host.h"

namespace host = kmap::standin::host;
namespace check = kmap::standin::check;

namespace {

const std::string kInactiveLine = "[KarvonaNativeMap] ViceHook.dll not found; plugin inactive.\n";

int failures = 0;

void expect(bool condition, const std::string& what) {
    std::printf("%s: %s\n", condition ? "ok  " : "FAIL", what.c_str());
    if (!condition) {
        ++failures;
    }
}

// The registration calls among the records; the plug-in may log or ask natives in between.
std::vector<host::Record> registrations() {
    std::vector<host::Record> selected;
    for (host::Record& r : host::records()) {
        if (r.entry == "scriptRegister" || r.entry == "scriptUnregister" ||
            r.entry == "keyboardHandlerRegister" || r.entry == "keyboardHandlerUnregister") {
            selected.push_back(std::move(r));
        }
    }
    return selected;
}

void* loadPlugin(const std::string& path, std::string& debugOutput) {
    check::startDebugCapture();
    void* plugin = check::loadLibrary(path);
    debugOutput = check::stopDebugCapture();
    if (plugin == nullptr) {
        std::printf("cannot load %s: %s\n", path.c_str(), check::loadError().c_str());
    }
    return plugin;
}

bool anyLineContains(const std::vector<host::Record>& lines, const std::string& text) {
    for (const host::Record& line : lines) {
        if (line.text.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

int checkBound(const std::string& path) {
    host::setLogSink([](const std::string& line) { std::printf("host log: %s\n", line.c_str()); });
    std::string debugOutput;
    void* plugin = loadPlugin(path, debugOutput);
    if (plugin == nullptr) {
        return 1;
    }
    const uintptr_t base = check::libraryBase(plugin);
    expect(debugOutput.empty(), "attach writes nothing to the debugger output");

    const std::vector<host::Record> all = registrations();
    expect(all.size() == 2 && all[0].entry == "keyboardHandlerRegister" &&
               all[1].entry == "scriptRegister",
           "attach registers the keyboard callback, then the script entry");
    expect(host::keyboardHandlerCount() == 1, "one keyboard callback registered");
    expect(reinterpret_cast<uintptr_t>(host::scriptModule()) == base,
           "the script is registered with the plug-in's module handle");
    expect(host::scriptState() == host::ScriptState::Registered, "the script waits for a frame");

    bool framesRan = true;
    for (uint64_t frame = 1; frame <= 5; ++frame) {
        framesRan = framesRan && host::runFrame() && host::scriptWaitCount() == frame;
    }
    expect(framesRan, "the script runs one tick per host frame (5 frames, 5 waits)");
    expect(host::scriptState() == host::ScriptState::Waiting, "the script waits for frame 6");
    expect(host::recordCount("nativeCall") > 0, "the ticks call natives through the host");

    host::clearRecords();
    host::keyEvent('N', true);
    host::keyEvent('N', true);
    host::keyEvent('N', false);
    host::pressKey('C');
    host::pressKey('O');
    expect(host::recordCount("keyEvent") == 7, "the host delivered 7 key events");
    bool ticked = true;
    for (uint64_t frame = 6; frame <= 8; ++frame) {
        ticked = ticked && host::runFrame() && host::scriptWaitCount() == frame;
    }
    expect(ticked, "the script ticks on after the key events (3 more frames)");
    const std::vector<host::Record> lines = host::records("logLine");
    expect(!anyLineContains(lines, "Stopped by an error"),
           "no key event stopped the plug-in (no error line)");
    expect(host::recordCount("showNotification") == 0, "a key event shows no notification");

    host::clearRecords();
    expect(check::unloadLibrary(plugin), "the plug-in unloads");
    const std::vector<host::Record> detach = registrations();
    expect(detach.size() == 2 && detach[0].entry == "keyboardHandlerUnregister" &&
               detach[1].entry == "scriptUnregister" &&
               detach[1].value == static_cast<uint64_t>(base),
           "detach unregisters the keyboard callback, then the script");
    expect(host::keyboardHandlerCount() == 0, "no keyboard callback left");
    expect(host::scriptState() == host::ScriptState::Returned,
           "the script saw the quit flag and returned");
    expect(!host::runFrame(), "no script runs after the unload");
    return failures == 0 ? 0 : 1;
}

bool isRequired(const std::string& entry) {
    return entry == "scriptRegister" || entry == "scriptWait" || entry == "nativeInit" ||
           entry == "nativeCall";
}

int checkLacking(const std::string& entry, const std::string& path) {
    expect(host::lackEntry(entry), "the host lacks " + entry);
    std::string debugOutput;
    void* plugin = loadPlugin(path, debugOutput);
    if (plugin == nullptr) {
        return 1;
    }
    if (isRequired(entry)) {
        expect(debugOutput == kInactiveLine, "the plug-in writes its inactive line");
        expect(host::records().empty(), "nothing is registered, nothing else is called");
        expect(!host::runFrame(), "no script to run");
    } else {
        expect(debugOutput.empty(), "the plug-in binds without the optional entry");
        expect(host::recordCount("scriptRegister") == 1, "the script entry is registered");
        expect(host::recordCount("keyboardHandlerRegister") ==
                   (entry == "keyboardHandlerRegister" ? 0u : 1u),
               "the keyboard callback is registered where the host offers it");
        expect(host::runFrame() && host::runFrame(), "the script runs frames");
    }
    expect(check::unloadLibrary(plugin), "the plug-in unloads");
    if (isRequired(entry)) {
        expect(host::records().empty(), "the inert plug-in calls nothing, not even at unload");
    } else {
        if (entry == "nativePush64") {
            // Pushed words are recorded with their call: without the entry no call is made.
            expect(host::recordCount("nativeCall") == 0,
                   "without nativePush64 the plug-in calls no native at all");
        } else {
            expect(host::recordCount(entry) == 0, "the plug-in never called " + entry);
        }
        expect(entry == "scriptUnregister" || host::recordCount("scriptUnregister") == 1,
               "the script is unregistered where the host offers it");
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    int result = 2;
    if (argc == 3 && std::strcmp(argv[1], "bound") == 0) {
        result = checkBound(argv[2]);
    } else if (argc == 4 && std::strcmp(argv[1], "lacking") == 0) {
        result = checkLacking(argv[2], argv[3]);
    } else {
        std::fprintf(stderr,
                     "usage: karvona-hostcheck bound <plug-in>\n"
                     "       karvona-hostcheck lacking <entry> <plug-in>\n");
        return 2;
    }
    std::printf("hostcheck: %s\n", result == 0 ? "ok" : "FAILED");
    return result;
}
