#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "core/host_module.h"
#include "core/plugin.h"
#include "platform/module.h"
#include "host/standin_host.h"

namespace host = kmap::standin::host;

namespace {

kmap::platform::ModuleHandle loadedHost() {
    for (const char16_t* name : kmap::hostModuleNames()) {
        if (kmap::platform::ModuleHandle module = kmap::platform::findLoadedModule(name)) {
            return module;
        }
    }
    return nullptr;
}

// The host keeps its own list of entry names. Each must be an export of the host library,
// found the way the plug-in finds it, so that the list cannot name an entry the host lacks.
TEST(StandinHostExports, EveryNameOfTheHostsListIsExported) {
    const kmap::platform::ModuleHandle module = loadedHost();
    ASSERT_NE(module, nullptr) << "the test program links the host library";
    ASSERT_EQ(host::entryNames().size(), 17u);
    for (const std::string& name : host::entryNames()) {
        EXPECT_NE(kmap::platform::findSymbol(module, name.c_str()), nullptr) << name;
    }
    EXPECT_EQ(kmap::platform::findSymbol(module, "scriptregister"), nullptr) << "names are exact";
}

// The host's list and the plug-in's are written apart: a name misspelt on either side, or
// bound out of order, shows up here as a difference.
TEST(StandinHostExports, TheHostsListAndThePluginsAgree) {
    const std::vector<std::string>& names = host::entryNames();
    ASSERT_EQ(names.size(), std::size(kmap::kHostEntryNames));
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i], kmap::kHostEntryNames[i]) << "entry " << i + 1;
    }
}

}  // namespace
