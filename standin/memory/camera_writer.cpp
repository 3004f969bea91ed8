// The camera's frames: what the game stores each frame (torn on purpose or not), the writer
// thread, and the frame log from which paintedPosition answers where the game shows a point.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "memory/module_image.h"
#include "memory/module_image_state.h"

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
#include <immintrin.h>
#endif

namespace kmap::standin {

namespace {

using L = ImageLayout;

uint32_t bitsOf(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A pause of a few tens of nanoseconds between two pieces of a torn write: long enough that a
// reader copying at the same time sees a mix, far shorter than one guarded copy.
void spinBriefly() {
#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
    _mm_pause();
    _mm_pause();
#else
    std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
}

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

WrittenFrame ModuleImage::State::frameFor(const CameraPose& pose) const {
    WrittenFrame frame;
    frame.pose = pose;
    frame.projectionWidth = width;
    frame.projectionHeight = height;
    const CameraMatrices m = cameraMatrices(pose, width, height);
    for (int i = 0; i < 4; ++i) {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                frame.matrices[i][r * 4 + c] = static_cast<float>(m.m[i][r][c]);
            }
        }
    }
    frame.centerAndZ[0] = static_cast<float>(pose.centerX);
    frame.centerAndZ[1] = static_cast<float>(pose.centerY);
    frame.centerAndZ[2] = static_cast<float>(pose.z);
    return frame;
}

void ModuleImage::State::writePose(const CameraPose& pose, WrittenFrame* record) {
    WrittenFrame frame = frameFor(pose);
    const uint64_t camera = cameraObject();
    uint64_t addresses[image::kBlockFloats];
    float values[image::kBlockFloats];
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 16; ++k) {
            addresses[i * 16 + k] = viewport + L::kMatrix[i] + 4 * k;
            values[i * 16 + k] = frame.matrices[i][k];
        }
    }
    for (int k = 0; k < 3; ++k) {
        addresses[64 + k] = camera + L::kCameraCenterX + 4 * k;
        values[64 + k] = frame.centerAndZ[k];
    }
    auto writable = [&](int index) { return index < 64 ? viewportWritable : cameraWritable; };
    for (int k = 0; k < image::kBlockFloats; ++k) {
        if (writable(k)) {
            ensureWritable(addresses[k], 4);
        }
    }
    if (tear == TearMode::Pieces && tornWritesAllowed && storedValid) {
        // Only changed pieces are stored, as a game copying a matrix over an equal one
        // changes nothing: the torn states are the ones between two pieces that change.
        // What changed is decided first, so that the stores of one frame follow each other
        // closely and a torn state stands only for the spin between two pieces.
        bool changed[WrittenFrame::kPieces] = {};
        for (int k = 0; k < image::kBlockFloats; ++k) {
            changed[k / 4] = changed[k / 4] || bitsOf(values[k]) != bitsOf(stored[k]);
        }
        for (int piece = WrittenFrame::kPieces - 1; piece >= 0; --piece) {
            if (!changed[piece]) {
                continue;
            }
            for (int k = piece * 4; k < std::min(piece * 4 + 4, image::kBlockFloats); ++k) {
                if (writable(k)) {
                    image::relaxedStoreFloat(addresses[k], values[k]);
                }
            }
            spinBriefly();
        }
    } else {
        for (int k = 0; k < image::kBlockFloats; ++k) {
            if (writable(k)) {
                image::relaxedStoreFloat(addresses[k], values[k]);
            }
        }
    }
    std::memcpy(stored, values, sizeof stored);
    storedValid = true;
    if (cameraWritable) {
        liveFloat(camera + L::kCameraZoom, static_cast<float>(pose.zoom));
    }
    if (managerWritable) {
        liveFloat(manager + L::kManagerCursorX,
                  cursorSet ? cursorX : static_cast<float>(pose.centerX));
        liveFloat(manager + L::kManagerCursorY,
                  cursorSet ? cursorY : static_cast<float>(pose.centerY));
    }
    lastPose = pose;
    lastPoseValid = true;
    if (record != nullptr) {
        *record = frame;
    }
}

void ModuleImage::setMotion(CameraMotion motion) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->motion = std::move(motion);
}

void ModuleImage::setPose(CameraPose pose) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->motion = [pose](double) { return pose; };
}

void ModuleImage::setTearMode(TearMode mode) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->tear = mode;
}

WrittenFrame ModuleImage::writeFrame(double time) {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    const CameraPose pose = s.motion ? s.motion(time) : s.lastPose;
    WrittenFrame frame;
    s.writeStatic();
    s.writePose(pose, &frame);
    frame.time = time;
    s.log[s.logCount % image::kFrameLogSize] = frame;
    ++s.logCount;
    return frame;
}

WrittenFrame ModuleImage::frameFor(CameraPose pose) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->frameFor(pose);
}

void ModuleImage::startWriter(double periodSeconds) {
    State& s = *state_;
    stopWriter();
    {
        std::lock_guard<std::mutex> lock(s.writerMutex);
        s.writerStop = false;
    }
    s.writer = std::thread([this, periodSeconds] {
        State& st = *state_;
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(periodSeconds));
        auto next = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(st.writerMutex);
        while (!st.writerStop) {
            lock.unlock();
            bool open = false;
            {
                std::lock_guard<std::mutex> guard(st.mutex);
                open = st.mapOpen;
            }
            if (open) {
                writeFrame(nowSeconds());
            }
            next += period;
            lock.lock();
            st.writerWake.wait_until(lock, next, [&] { return st.writerStop; });
        }
    });
}

void ModuleImage::stopWriter() {
    State& s = *state_;
    if (!s.writer.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(s.writerMutex);
        s.writerStop = true;
    }
    s.writerWake.notify_all();
    s.writer.join();
}

void ModuleImage::setPresentationLag(double seconds) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->lag = seconds;
}

double ModuleImage::presentationLag() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->lag;
}

bool ModuleImage::project(const WrittenFrame& frame, double x, double y, double z,
                          PaintedPoint& out) {
    return projectThrough(cameraMatrices(frame.pose, frame.projectionWidth, frame.projectionHeight),
                          x, y, z, out);
}

bool ModuleImage::paintedPosition(double x, double y, double time, PaintedPoint& out) const {
    const State& s = *state_;
    WrittenFrame shown;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        const size_t available = std::min(s.logCount, image::kFrameLogSize);
        bool found = false;
        for (size_t i = 0; i < available && !found; ++i) {
            const WrittenFrame& frame = s.log[(s.logCount - 1 - i) % image::kFrameLogSize];
            if (frame.time + s.lag <= time) {
                shown = frame;
                found = true;
            }
        }
        if (!found) {
            return false;
        }
    }
    return project(shown, x, y, shown.pose.z, out);
}

}  // namespace kmap::standin
