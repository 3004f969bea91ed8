#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/plugin.h"
#include "platform/utf.h"

namespace kmap {
namespace {

// The host's export names in the order of the HostApi record.
const char* const kExpectedNames[17] = {
    "scriptRegister",
    "scriptUnregister",
    "scriptWait",
    "nativeInit",
    "nativePush64",
    "nativeCall",
    "nativeExists",
    "keyboardHandlerRegister",
    "keyboardHandlerUnregister",
    "blockGameInput",
    "getPadState",
    "gameInView",
    "showNotification",
    "logLine",
    "getHookVersion",
    "getGameVersion",
    "getGameBase",
};

// A symbol table with one distinct address per export name, lacking the names in `missing`.
struct FakeExports {
    char marks[17] = {};
    std::vector<std::string> missing;
    std::vector<std::string> asked;

    static void* lookup(void* context, const char* name) {
        auto* self = static_cast<FakeExports*>(context);
        self->asked.emplace_back(name);
        for (const std::string& m : self->missing) {
            if (m == name) {
                return nullptr;
            }
        }
        for (int i = 0; i < 17; ++i) {
            if (std::strcmp(kExpectedNames[i], name) == 0) {
                return &self->marks[i];
            }
        }
        return nullptr;
    }
};

std::vector<const void*> entriesOf(const HostApi& api) {
    return {
        reinterpret_cast<const void*>(api.scriptRegister),
        reinterpret_cast<const void*>(api.scriptUnregister),
        reinterpret_cast<const void*>(api.scriptWait),
        reinterpret_cast<const void*>(api.nativeInit),
        reinterpret_cast<const void*>(api.nativePush64),
        reinterpret_cast<const void*>(api.nativeCall),
        reinterpret_cast<const void*>(api.nativeExists),
        reinterpret_cast<const void*>(api.keyboardHandlerRegister),
        reinterpret_cast<const void*>(api.keyboardHandlerUnregister),
        reinterpret_cast<const void*>(api.blockGameInput),
        reinterpret_cast<const void*>(api.getPadState),
        reinterpret_cast<const void*>(api.gameInView),
        reinterpret_cast<const void*>(api.showNotification),
        reinterpret_cast<const void*>(api.logLine),
        reinterpret_cast<const void*>(api.getHookVersion),
        reinterpret_cast<const void*>(api.getGameVersion),
        reinterpret_cast<const void*>(api.getGameBase),
    };
}

TEST(HostBinding, EveryEntryIsLookedUpByItsExportNameInOrder) {
    FakeExports exports;
    const HostApi api = resolveHostApi(FakeExports::lookup, &exports);
    EXPECT_EQ(exports.asked, std::vector<std::string>(kExpectedNames, kExpectedNames + 17));
    const std::vector<const void*> entries = entriesOf(api);
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(entries[i], &exports.marks[i]) << kExpectedNames[i];
    }
    EXPECT_TRUE(hasRequiredEntries(api));
}

TEST(HostBinding, OnlyTheFourRequiredEntriesDecide) {
    for (const char* name : kExpectedNames) {
        SCOPED_TRACE(name);
        FakeExports exports;
        exports.missing = {name};
        const HostApi api = resolveHostApi(FakeExports::lookup, &exports);
        const bool required =
            std::strcmp(name, "scriptRegister") == 0 || std::strcmp(name, "scriptWait") == 0 ||
            std::strcmp(name, "nativeInit") == 0 || std::strcmp(name, "nativeCall") == 0;
        EXPECT_EQ(hasRequiredEntries(api), !required);
    }
    FakeExports onlyRequired;
    for (const char* name : kExpectedNames) {
        onlyRequired.missing.emplace_back(name);
    }
    std::erase(onlyRequired.missing, "scriptRegister");
    std::erase(onlyRequired.missing, "scriptWait");
    std::erase(onlyRequired.missing, "nativeInit");
    std::erase(onlyRequired.missing, "nativeCall");
    const HostApi api = resolveHostApi(FakeExports::lookup, &onlyRequired);
    EXPECT_TRUE(hasRequiredEntries(api));
    EXPECT_EQ(api.nativePush64, nullptr);
    EXPECT_EQ(api.logLine, nullptr);
}

TEST(PluginFolder, IsTheKarvonaMapFolderBesideTheModule) {
    const struct {
        const char* moduleFileName;
        const char* folder;
    } cases[] = {
        {"C:\\Games\\Vice\\KarvonaNativeMap.dll", "C:\\Games\\Vice\\KarvonaMap"},
        {"C:\\Games\\Vice\\\\KarvonaNativeMap.dll", "C:\\Games\\Vice\\KarvonaMap"},
        {"C:/Games/Vice/KarvonaNativeMap.dll", "C:/Games/Vice/KarvonaMap"},
        {"C:\\KarvonaNativeMap.dll", "C:\\KarvonaMap"},
        {"/opt/game/libKarvonaNativeMap.so", "/opt/game/KarvonaMap"},
        {"/libKarvonaNativeMap.so", "/KarvonaMap"},
        {"/home/user/build", "/home/user/KarvonaMap"},  // a current directory standing in
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moduleFileName);
        EXPECT_EQ(toNarrow(pluginFolderBeside(toWide(c.moduleFileName))), c.folder);
    }
}

}  // namespace
}  // namespace kmap
