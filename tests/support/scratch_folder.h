#pragma once
// A scratch folder for one test or benchmark: below a folder of this process alone under the
// system temporary folder, so that test programs of several build trees (and several people)
// running at once never meet. The folder goes with the object; the process's folder goes at
// exit.

#include <filesystem>
#include <string>
#include <string_view>

namespace kmap::test {

// "<temp>/kmap-tests-<process id>-<random>", made on first use, removed with everything left in
// it when the process ends.
const std::filesystem::path& processScratchRoot();

// An empty folder of that name below processScratchRoot(), for tests that want a plain path:
// it stays until the process ends (or the next call with the name).
std::filesystem::path freshScratchFolder(std::string_view name);

class ScratchFolder {
public:
    // `name` only helps a reader find the folder while the program runs; a counter keeps two
    // folders of the same name apart.
    explicit ScratchFolder(std::string_view name = "scratch");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
    // Empties the folder and makes it again.
    void reset() const;

private:
    std::filesystem::path path_;
};

}  // namespace kmap::test
