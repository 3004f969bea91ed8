#pragma once
// Shared pieces of the map camera tests: captured log lines and a ready module image.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/host_api.h"
#include "module_image.h"

namespace kmap::test {

inline std::vector<std::string>& capturedLines() {
    static std::vector<std::string> lines;
    return lines;
}

// Routes the plug-in's log lines into capturedLines() for the lifetime of the object.
class LogCapture {
public:
    LogCapture() {
        capturedLines().clear();
        hostApi().logLine = [](const char* line) { capturedLines().emplace_back(line); };
    }
    ~LogCapture() { hostApi().logLine = nullptr; }
    const std::vector<std::string>& lines() const { return capturedLines(); }
    size_t countContaining(const std::string& text) const {
        size_t count = 0;
        for (const std::string& line : capturedLines()) {
            count += line.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }
};

// A stand-in image with the map open and the camera at a known pose.
class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(image.create(pose));
        frame = image.writeFrame(0.0);
    }

    standin::CameraPose pose{1234.5, -876.3, 1.5, 42.0};
    standin::ModuleImage image;
    standin::WrittenFrame frame;
    LogCapture log;
};

}  // namespace kmap::test
