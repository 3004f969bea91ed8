#pragma once
// Shared pieces of the map camera tests: a ready module image whose tests capture log lines.

#include <gtest/gtest.h>

#include "log_capture.h"
#include "memory/module_image.h"

namespace kmap::test {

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
