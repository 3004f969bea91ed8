// The camera writer moves and tears the camera on one thread while the reader reads on another.
// Every accepted snapshot must be a frame the writer wrote. The one torn state a double read
// cannot see is one that stands still for longer than a copy (the writer preempted between two
// pieces that change, say): both copies then agree on the same mix. The writer stamps every
// piece it stores, so a torn snapshot is excused only when it is frame k's values over frame
// k - 1 and that very mix can have stood in memory for at least half a copy.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

// Counts the reader's copies of the first matrices: two per attempt.
struct AttemptCounter {
    uint64_t matrixAddress = 0;
    int copies = 0;
    static void onCopy(uint64_t source, size_t, void* context) {
        auto* self = static_cast<AttemptCounter*>(context);
        if (source == self->matrixAddress) {
            ++self->copies;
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
    std::unordered_map<uint32_t, int> byCenterX;
    for (int k = 0; k < kMaxFrames; ++k) {
        expected[k] = bytesOf(image.frameFor(poseAt(start, k * kFrameStep)));
        byHash.emplace(hashOf(expected[k]), k);
        uint32_t centerX = 0;
        std::memcpy(&centerX, expected[k].bytes + 256, 4);
        byCenterX.emplace(centerX, k);
    }
    image.writeFrame(0.0);
    const double copySeconds = shortestCopySeconds(image);

    struct PieceTimes {
        std::array<double, WrittenFrame::kPieces> start, end;
    };
    std::vector<PieceTimes> pieceTimes(kMaxFrames);
    std::atomic<int> framesWritten{1};
    std::atomic<bool> writerDone{false};
    std::thread writer([&] {
        const double end = seconds() + kWriterSeconds;
        for (int k = 1; k < kMaxFrames && seconds() < end; ++k) {
            const WrittenFrame frame = image.writeFrame(k * kFrameStep);
            std::copy(std::begin(frame.pieceStart), std::end(frame.pieceStart),
                      pieceTimes[k].start.begin());
            std::copy(std::begin(frame.pieceEnd), std::end(frame.pieceEnd),
                      pieceTimes[k].end.begin());
            framesWritten.store(k + 1, std::memory_order_release);
            // A rest between frames well above a copy, so that most double reads see a still
            // camera (copies cost 2 us natively, a few hundred under Wine).
            const double resume = seconds() + std::max(20e-6, 10 * copySeconds);
            while (seconds() < resume) {
                std::this_thread::yield();
            }
        }
        writerDone.store(true, std::memory_order_release);
    });

    AttemptCounter counter;
    counter.matrixAddress = image.viewportContext() + ImageLayout::kMatrix[0];
    platform::setGuardedCopyObserver(&AttemptCounter::onCopy, &counter);
    NativeMapCam cam;
    long reads = 0, failedReads = 0, accepted = 0, retried = 0, givenUp = 0;
    std::vector<FrameBytes> unknown;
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
        if (found == byHash.end() ||
            std::memcmp(expected[found->second].bytes, got.bytes, kFrameBytes) != 0) {
            if (unknown.size() < 20000) {
                unknown.push_back(got);
            }
        }
    }
    writer.join();
    platform::setGuardedCopyObserver(nullptr, nullptr);

    // The longest the mix `got` of frames k - 1 and k can have stood in memory: from the start
    // of the last piece holding a new value to the end of the first piece still holding an old
    // one. Negative when `got` is no such mix.
    auto standingTime = [&](const FrameBytes& got, int k) {
        double lastNewStart = -1e300;
        double firstOldEnd = 1e300;
        for (size_t offset = 0; offset < kFrameBytes; offset += 4) {
            const int piece = static_cast<int>(offset / 16);
            const bool isNew = std::memcmp(got.bytes + offset, expected[k].bytes + offset, 4) == 0;
            const bool isOld =
                std::memcmp(got.bytes + offset, expected[k - 1].bytes + offset, 4) == 0;
            if (!isNew && !isOld) {
                return -1.0;
            }
            if (isNew && !isOld) {
                lastNewStart = std::max(lastNewStart, pieceTimes[k].start[piece]);
            } else if (isOld && !isNew) {
                firstOldEnd = std::min(firstOldEnd, pieceTimes[k].end[piece]);
            }
        }
        return lastNewStart > -1e300 && firstOldEnd < 1e300 ? firstOldEnd - lastNewStart : -1.0;
    };
    const int frames = framesWritten.load();
    int excused = 0;
    int unexplained = 0;
    double shortestStanding = 1.0;
    for (const FrameBytes& got : unknown) {
        // The centre is one piece: it is frame k's or frame k - 1's.
        uint32_t centerX = 0;
        std::memcpy(&centerX, got.bytes + 256, 4);
        const auto found = byCenterX.find(centerX);
        double standing = -1.0;
        for (int k = found == byCenterX.end() ? frames : std::max(found->second, 1);
             k < frames && k <= found->second + 1 && standing < 0; ++k) {
            standing = standingTime(got, k);
        }
        shortestStanding = standing >= 0 ? std::min(shortestStanding, standing) : shortestStanding;
        if (standing >= copySeconds / 2.0) {
            ++excused;
        } else {
            ++unexplained;
            std::printf("torn snapshot accepted that stood %.3f us\n", standing * 1e6);
        }
    }

    std::printf(
        "camera stress: %d frames written, %ld reads, %ld accepted, %ld needed retries "
        "(%.2f%%), %ld gave up after 8 attempts; %d torn snapshots accepted, each a mix "
        "that can have stood still longer than half a copy (copy %.2f us; shortest such "
        "standing %.2f us)\n",
        frames, reads, accepted, retried, reads ? 100.0 * retried / reads : 0.0, givenUp, excused,
        copySeconds * 1e6, excused > 0 ? shortestStanding * 1e6 : 0.0);
    EXPECT_EQ(failedReads, 0);
    EXPECT_GT(accepted, 0);
    EXPECT_GT(frames, 100);
    EXPECT_EQ(unexplained, 0);
}

}  // namespace
}  // namespace kmap
