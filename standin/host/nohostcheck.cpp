// karvona-nohostcheck <plug-in>: loads the plug-in into a process without the host. Attach must
// succeed, write its inactive line to the debugger output and nothing else; unloading must
// succeed too. Prints "nohostcheck: ok" at the end; exits 1 on a failure.
#include <cstdio>
#include <string>

#include "host/check_support.h"

namespace check = kmap::standin::check;

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc != 2) {
        std::fprintf(stderr, "usage: karvona-nohostcheck <plug-in>\n");
        return 2;
    }
    const std::string expected = "[KarvonaNativeMap] ViceHook.dll not found; plugin inactive.\n";
    int failures = 0;
    auto expect = [&failures](bool condition, const char* what) {
        std::printf("%s: %s\n", condition ? "ok  " : "FAIL", what);
        failures += condition ? 0 : 1;
    };
    expect(!check::isModuleLoaded("ViceHook.dll") && !check::isModuleLoaded("libViceHook.so"),
           "no host module in the process");
    check::startDebugCapture();
    void* plugin = check::loadLibrary(argv[1]);
    const std::string output = check::stopDebugCapture();
    expect(plugin != nullptr, "attach succeeds without the host");
    expect(output == expected, "the debugger output holds exactly the inactive line");
    if (output != expected) {
        std::printf("debugger output: [%s]\n", output.c_str());
    }
    expect(!check::isModuleLoaded("ViceHook.dll") && !check::isModuleLoaded("libViceHook.so"),
           "the plug-in loaded no host");
    expect(plugin != nullptr && check::unloadLibrary(plugin), "the plug-in unloads");
    std::printf("nohostcheck: %s\n", failures == 0 ? "ok" : "FAILED");
    return failures == 0 ? 0 : 1;
}
