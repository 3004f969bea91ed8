// The camera writer moves and tears the camera on one thread while the reader reads on another.
// A double read cannot tell a torn state that stands in memory across both of its copies from a
// frame, so the one thing it promises is that every snapshot it accepts is what memory held at
// one instant: each value stood from the first copy's read of it to the second's (the motion
// never brings a value back), so the test takes its own look at memory between the two copies and
// the accepted snapshot must equal it. How long such a mix has to stand follows no fixed share
// of a copy (a new piece late in the span and an old one early in it need stand only from the
// first copy's read of the one to the second copy's read of the other), and under load neither
// thread's clock tells when the other's stores were seen, so the check uses no times at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unordered_map>
#include <vector>

#include "mapcam/native_map_cam.h"
#include "memory/module_image.h"
#include "platform/guarded_memory.h"

namespace kmap {
namespace {

using standin::ImageLayout;
using standin::WrittenFrame;

constexpr size_t kFrameBytes = 268;
constexpr double kFrameStep = 0.001;  // motion time between two frames
constexpr double kWriterSeconds = 2.0;
constexpr int kMaxFrames = 60000;

struct FrameBytes {
    uint8_t bytes[kFrameBytes];
};

FrameBytes bytesOf(const WrittenFrame& frame) {
    FrameBytes out;
    std::memcpy(out.bytes, frame.matrices, 256);
    std::memcpy(out.bytes + 256, frame.centerAndZ, 12);
    return out;
}

FrameBytes bytesOf(const CameraSnapshot& s) {
    FrameBytes out;
    std::memcpy(out.bytes, s.matrices, 256);
    std::memcpy(out.bytes + 256, &s.centerX, 4);
    std::memcpy(out.bytes + 260, &s.centerY, 4);
    std::memcpy(out.bytes + 264, &s.z, 4);
    return out;
}

uint64_t hashOf(const FrameBytes& frame) {
    uint64_t hash = 1469598103934665603ull;
    for (uint8_t byte : frame.bytes) {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    return hash;
}

double seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The matrices and the centre as they are in memory now, word by word as the writer stores them.
FrameBytes lookAt(uint64_t viewport, uint64_t camera) {
    FrameBytes out;
    auto word = [](uint64_t address) {
        return std::atomic_ref<uint32_t>(
                   *reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(address)))
            .load(std::memory_order_relaxed);
    };
    for (size_t i = 0; i < 64; ++i) {
        const uint32_t bits = word(viewport + ImageLayout::kMatrix[i / 16] + 4 * (i % 16));
        std::memcpy(out.bytes + 4 * i, &bits, 4);
    }
    for (size_t i = 0; i < 3; ++i) {
        const uint32_t bits = word(camera + ImageLayout::kCameraCenterX + 4 * i);
        std::memcpy(out.bytes + 256 + 4 * i, &bits, 4);
    }
    return out;
}

// Counts the reader's copies of the first matrices (two per attempt) and, as each one finishes
// (the observer runs before the reader starts its next copy), looks at memory itself.
struct AttemptCounter {
    uint64_t viewport = 0;
    uint64_t camera = 0;
    int copies = 0;
    FrameBytes afterLast{};
    FrameBytes afterSecondLast{};
    static void onCopy(uint64_t source, size_t, void* context) {
        auto* self = static_cast<AttemptCounter*>(context);
        if (source == self->viewport + ImageLayout::kMatrix[0]) {
            ++self->copies;
            self->afterSecondLast = self->afterLast;
            self->afterLast = lookAt(self->viewport, self->camera);
        }
    }
};

// The shortest time the first copy of the tear-free read takes in this process (the matrices
// as one block, then centre x, y and z, as the reader copies them).
double shortestCopySeconds(const standin::ModuleImage& image) {
    uint8_t buffer[0x240 + 12];
    const uint64_t viewport = image.viewportContext();
    const platform::MemoryRange ranges[] = {
        {viewport + ImageLayout::kMatrix[0], buffer, 0x240},
        {image.camera() + ImageLayout::kCameraCenterX, buffer + 0x240, 12},
    };
    double shortest = 1.0;
    for (int i = 0; i < 500; ++i) {
        const double start = seconds();
        EXPECT_TRUE(platform::guardedMemoryGather(ranges, 2));
        shortest = std::min(shortest, seconds() - start);
    }
    return shortest;
}

// Motion time is the frame number times kFrameStep, so frame k is known in advance.
standin::CameraPose poseAt(const standin::CameraPose& start, double time) {
    standin::CameraPose pose = start;
    pose.centerX += 700.0 * time;
    pose.centerY -= 300.0 * time;
    pose.zoom = 1.0 + 0.25 * time;
    return pose;
}

TEST(CameraStress, NoTornSnapshotIsAcceptedWhileTheWriterTears) {
    standin::ModuleImage image;
    const standin::CameraPose start{-3000.0, 2000.0, 1.0, 25.0};
    ASSERT_TRUE(image.create(start));
    image.setMotion([start](double time) { return poseAt(start, time); });
    image.setTearMode(standin::TearMode::Pieces);

    std::vector<FrameBytes> expected(kMaxFrames);
    std::unordered_map<uint64_t, int> byHash;
    for (int k = 0; k < kMaxFrames; ++k) {
        expected[k] = bytesOf(image.frameFor(poseAt(start, k * kFrameStep)));
        byHash.emplace(hashOf(expected[k]), k);
    }
    image.writeFrame(0.0);
    const double copySeconds = shortestCopySeconds(image);

    std::atomic<int> framesWritten{1};
    std::atomic<bool> writerDone{false};
    std::thread writer([&] {
        const double end = seconds() + kWriterSeconds;
        for (int k = 1; k < kMaxFrames && seconds() < end; ++k) {
            image.writeFrame(k * kFrameStep);
            framesWritten.store(k + 1, std::memory_order_release);
            // A rest between frames well above a copy, so that most double reads see a still
            // camera (copies cost 2 us natively, a few hundred under Wine). Spent spinning:
            // a yield on a loaded machine gives the core away for a whole time slice, and the
            // writer then managed fewer than a hundred frames in its two seconds.
            const double resume = seconds() + std::max(20e-6, 10 * copySeconds);
            while (seconds() < resume) {
            }
        }
        writerDone.store(true, std::memory_order_release);
    });

    AttemptCounter counter;
    counter.viewport = image.viewportContext();
    counter.camera = image.camera();
    platform::setGuardedCopyObserver(&AttemptCounter::onCopy, &counter);
    NativeMapCam cam;
    long reads = 0, failedReads = 0, accepted = 0, retried = 0, givenUp = 0;
    long torn = 0, unexplained = 0;
    while (!writerDone.load(std::memory_order_acquire)) {
        CameraSnapshot s;
        counter.copies = 0;
        const bool read = cam.readCamera(image.base(), s);
        ++reads;
        failedReads += read ? 0 : 1;
        retried += counter.copies > 2 ? 1 : 0;
        if (!s.cameraFound) {
            givenUp += read ? 1 : 0;
            continue;
        }
        ++accepted;
        const FrameBytes got = bytesOf(s);
        const auto found = byHash.find(hashOf(got));
        const bool isFrame = found != byHash.end() && std::memcmp(expected[found->second].bytes,
                                                                  got.bytes, kFrameBytes) == 0;
        torn += isFrame ? 0 : 1;
        const bool heldBetweenCopies =
            counter.copies >= 2 &&
            std::memcmp(counter.afterSecondLast.bytes, got.bytes, kFrameBytes) == 0;
        if (!heldBetweenCopies) {
            if (++unexplained <= 5) {
                std::printf("accepted a %s snapshot that %s\n", isFrame ? "whole" : "torn",
                            counter.copies < 2 ? "came from a single copy"
                                               : "memory did not hold between the two copies");
            }
        }
    }
    writer.join();
    platform::setGuardedCopyObserver(nullptr, nullptr);

    const int frames = framesWritten.load();
    std::printf(
        "camera stress: %d frames written, %ld reads, %ld accepted, %ld needed retries "
        "(%.2f%%), %ld gave up after 8 attempts; %ld torn snapshots accepted, each what memory "
        "held between the two copies (copy %.2f us)\n",
        frames, reads, accepted, retried, reads ? 100.0 * retried / reads : 0.0, givenUp, torn,
        copySeconds * 1e6);
    EXPECT_EQ(failedReads, 0);
    EXPECT_GT(accepted, 0);
    EXPECT_GT(frames, 100);
    EXPECT_EQ(unexplained, 0);
}

}  // namespace
}  // namespace kmap
