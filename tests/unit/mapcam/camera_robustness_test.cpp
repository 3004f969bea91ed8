// Thousands of random object graphs behind the module's two globals: broken pointers, cycles,
// misaligned objects, out-of-range sizes and unreadable pages. Every read must end with a
// defined result, and a camera is only ever reported when it passed every check.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "mapcam/native_map_cam.h"
#include "memory/module_image.h"

namespace kmap {
namespace {

using standin::ImageLayout;
using L = ImageLayout;

constexpr size_t kArenaSize = 3u << 20;
constexpr int kIterations = 3000;

class RandomGraph {
public:
    RandomGraph(standin::ModuleImage& image, uint64_t arena, uint64_t seed)
        : image_(image), arena_(arena), rng_(seed) {}

    // Lays out one graph and makes a few of its pages unreadable; returns the camera nodes.
    std::vector<uint64_t> build() {
        for (uint64_t page : unreadable_) {
            image_.setReadable(page, 4096, true);
        }
        unreadable_.clear();
        objects_.clear();

        const uint64_t manager = object(L::kManagerSize);
        image_.store8(manager + L::kManagerActive, chance(0.9) ? 1 : byte());
        image_.store32(manager + L::kManagerCursorX, floatBits(anyFloat()));
        const uint64_t registry = object(0x30);
        image_.store64(image_.base() + L::kMapManagerGlobal, chance(0.9) ? manager : pointer());
        image_.store64(image_.base() + L::kRegistryGlobal, chance(0.9) ? registry : pointer());

        const uint32_t counts[] = {0, 1, 2, 35, 36, 64, 65536, 65537, 0xFFFFFFFFu};
        const uint32_t count = chance(0.2) ? static_cast<uint32_t>(rng_())
                                           : counts[rng_() % (sizeof counts / sizeof counts[0])];
        const uint64_t buckets = chance(0.9) ? object(8 * 64) : pointer();
        image_.store32(registry + L::kRegistryCount, count);
        image_.store64(registry + L::kRegistryBuckets, buckets);

        // The camera list: nodes inside camera objects, ending, looping or running wild.
        const int cameraCount = 1 + static_cast<int>(rng_() % 20);
        std::vector<uint64_t> cameras(cameraCount);
        const uint64_t viewports[2] = {object(L::kViewportSize), object(L::kViewportSize)};
        for (uint64_t viewport : viewports) {
            const float sizes[] = {99.0f,
                                   100.0f,
                                   1920.0f,
                                   16384.0f,
                                   16385.0f,
                                   -1.0f,
                                   std::numeric_limits<float>::quiet_NaN()};
            image_.store8(viewport + L::kViewportActive, chance(0.8) ? 1 : byte());
            image_.store32(viewport + L::kViewportWidth, floatBits(sizes[rng_() % 7]));
            image_.store32(viewport + L::kViewportHeight,
                           floatBits(chance(0.7) ? 1080.0f : sizes[rng_() % 7]));
        }
        for (uint64_t& camera : cameras) {
            camera = object(L::kCameraSize) + (chance(0.1) ? 8 : 0);
            image_.store64(camera, chance(0.9) ? image_.base() : pointer());
            image_.store32(camera + L::kCameraStateBits,
                           chance(0.3) ? 0x400u : static_cast<uint32_t>(rng_() & ~0x400ull));
            image_.store8(camera + L::kCameraFlagA, chance(0.9) ? 1 : byte());
            image_.store8(camera + L::kCameraFlagB, chance(0.9) ? 1 : byte());
            image_.store64(camera + L::kCameraViewport,
                           chance(0.85) ? viewports[rng_() % 2] : pointer());
        }
        for (int i = 0; i < cameraCount; ++i) {
            uint64_t next = i + 1 < cameraCount ? cameras[i + 1] + L::kCameraListNode : 0;
            if (chance(0.1)) {
                next = cameras[rng_() % cameraCount] + L::kCameraListNode;  // a cycle
            } else if (chance(0.1)) {
                next = pointer();
            }
            image_.store64(cameras[i] + L::kCameraListNode + L::kListNodeNext, next);
        }

        // Key 35's chain: other keys, maybe key 35, maybe a cycle or a wild pointer.
        const int chainLength = static_cast<int>(rng_() % 40);
        const int keyPosition = chance(0.8) ? static_cast<int>(rng_() % (chainLength + 1)) : -1;
        uint64_t head = 0;
        std::vector<uint64_t> chain;
        for (int i = 0; i <= chainLength; ++i) {
            chain.push_back(object(L::kNodeSize));
        }
        for (int i = 0; i <= chainLength; ++i) {
            const uint64_t node = chain[i];
            image_.store32(node + L::kNodeKey,
                           i == keyPosition ? 35u : 36u + static_cast<uint32_t>(rng_() % 1000));
            uint64_t value = cameras[0] + L::kCameraListNode;
            if (chance(0.1)) {
                value = pointer() + (chance(0.5) ? 2 : 0);
            }
            image_.store64(node + L::kNodeValue, value);
            uint64_t next = i < chainLength ? chain[i + 1] : 0;
            if (chance(0.05)) {
                next = chain[rng_() % chain.size()];
            } else if (chance(0.05)) {
                next = pointer();
            }
            image_.store64(node + L::kNodeNext, next);
            head = chain[0];
        }
        if (count >= 1 && count <= 65536 && buckets >= arena_ &&
            buckets + 8 * 64 <= arena_ + kArenaSize) {
            image_.store64(buckets + 8 * (35 % count % 64), chance(0.9) ? head : pointer());
        }

        // A few of the objects' pages go away.
        const int unreadableCount = chance(0.5) ? 0 : 1 + static_cast<int>(rng_() % 3);
        for (int i = 0; i < unreadableCount; ++i) {
            const uint64_t page = objects_[rng_() % objects_.size()] & ~4095ull;
            image_.setReadable(page, 4096, false);
            unreadable_.push_back(page);
        }
        std::vector<uint64_t> nodes;
        for (uint64_t camera : cameras) {
            nodes.push_back(camera + L::kCameraListNode);
        }
        return nodes;
    }

private:
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    uint8_t byte() { return static_cast<uint8_t>(rng_()); }

    static uint32_t floatBits(float value) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        return bits;
    }

    float anyFloat() {
        const float values[] = {0.0f, 1.0f, -1e30f, std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN()};
        return values[rng_() % 5];
    }

    // A 16-byte aligned block of the arena for an object of `size` bytes.
    uint64_t object(size_t size) {
        const uint64_t offset = (rng_() % (kArenaSize - size - 64)) & ~15ull;
        objects_.push_back(arena_ + offset);
        return arena_ + offset;
    }

    // Anything a broken game pointer may hold.
    uint64_t pointer() {
        switch (rng_() % 7) {
            case 0:
                return 0;
            case 1:
                return rng_() % 0x10000;
            case 2:
                return 0x800000000000ull + (rng_() % 0x1000) * 16;
            case 3:
                return image_.unmappedAddress() + (rng_() % 0x1000) * 16;
            case 4:
                return arena_ + (rng_() % kArenaSize);  // any alignment
            case 5:
                return image_.base() + (rng_() % 0x10000) * 4;
            default:
                return rng_();
        }
    }

    standin::ModuleImage& image_;
    uint64_t arena_;
    std::mt19937_64 rng_;
    std::vector<uint64_t> objects_;
    std::vector<uint64_t> unreadable_;
};

TEST(CameraRobustness, EveryReadOfARandomGraphEndsDefined) {
    standin::ModuleImage image;
    ASSERT_TRUE(image.create());
    const uint64_t arena = image.allocate(kArenaSize, 4096);
    ASSERT_NE(arena, 0u);
    RandomGraph graph(image, arena, 20261220);
    NativeMapCam cam;
    int failed = 0, inactive = 0, noCamera = 0, found = 0;
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        const std::vector<uint64_t> nodes = graph.build();
        CameraSnapshot s;
        const bool read = cam.readCamera(image.base(), s);
        if (!read) {
            ++failed;
            ASSERT_FALSE(s.cameraFound) << iteration;
            continue;
        }
        if (!s.managerActive) {
            ++inactive;
            ASSERT_FALSE(s.cameraFound) << iteration;
            continue;
        }
        if (!s.cameraFound) {
            ++noCamera;
            continue;
        }
        ++found;
        ASSERT_TRUE(isValidGameAddress(s.mapCamera)) << iteration;
        ASSERT_EQ(s.mapCamera & 15, 0u) << iteration;
        ASSERT_GE(s.viewportWidth, 100.0f) << iteration;
        ASSERT_LE(s.viewportWidth, 16384.0f) << iteration;
        ASSERT_GE(s.viewportHeight, 100.0f) << iteration;
        ASSERT_LE(s.viewportHeight, 16384.0f) << iteration;
        ASSERT_NE(std::find(nodes.begin(), nodes.end(), s.mapCamera + L::kCameraListNode),
                  nodes.end())
            << iteration;
    }
    std::printf(
        "random graphs: %d reads failed, %d manager inactive, %d without camera, %d with "
        "camera\n",
        failed, inactive, noCamera, found);
    // Every outcome was reached, so the walk was exercised to its end.
    EXPECT_GT(failed, 0);
    EXPECT_GT(inactive, 0);
    EXPECT_GT(noCamera, 0);
    EXPECT_GT(found, 0);
}

}  // namespace
}  // namespace kmap
