#include "platform/module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/utf.h"
#include "scratch_folder.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace kmap::platform {
namespace {

// The system loader, for the test alone: the plug-in itself never loads a library.
ModuleHandle loadLibrary(const std::filesystem::path& path) {
#if defined(_WIN32)
    // The "\\?\" form takes a path beyond MAX_PATH.
    const std::wstring name =
        L"\\\\?\\" + std::filesystem::absolute(path).make_preferred().wstring();
    return LoadLibraryW(name.c_str());
#else
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

void freeLibrary(ModuleHandle module) {
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(module));
#else
    dlclose(module);
#endif
}

std::filesystem::path longPath(const std::filesystem::path& path) {
#if defined(_WIN32)
    return L"\\\\?\\" + std::filesystem::absolute(path).make_preferred().wstring();
#else
    return path;
#endif
}

// A plug-in installed below a folder whose path is longer than any fixed buffer: its whole
// file name comes back, so the plug-in folder beside it is the right one.
TEST(Module, TheFileNameOfAModuleBelowALongPathIsWhole) {
    std::filesystem::path folder = test::freshScratchFolder("module");
    for (char part : {'a', 'b', 'c'}) {
        folder /= std::string(200, part);
    }
    std::error_code ec;
    std::filesystem::create_directories(longPath(folder), ec);
    ASSERT_FALSE(ec) << ec.message();
    const auto copy = folder / "KarvonaNativeMap.dll";
    std::filesystem::copy_file(KMAP_TEST_MODULE, longPath(copy), ec);
    ASSERT_FALSE(ec) << ec.message();

    ModuleHandle library = loadLibrary(copy);
    ASSERT_NE(library, nullptr);
    // As the plug-in finds itself: the module that holds one of its functions.
    const std::u16string name =
        moduleFileName(moduleContaining(findSymbol(library, "kmapTestModuleAnswer")));
    freeLibrary(library);
    std::filesystem::remove_all(longPath(folder.parent_path().parent_path().parent_path()), ec);

    const std::u16string expected = std::filesystem::absolute(copy).make_preferred().u16string();
    EXPECT_GT(expected.size(), 620u);
    // The loader may answer the "\\?\" form it was given.
    std::u16string_view got = name;
    if (got.starts_with(u"\\\\?\\")) {
        got.remove_prefix(4);
    }
    EXPECT_EQ(toNarrow(got), toNarrow(expected));
}

}  // namespace
}  // namespace kmap::platform
