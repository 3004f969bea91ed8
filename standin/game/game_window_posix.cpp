#include <fstream>

#include "game/game_window.h"
#include "platform/clock.h"
#include "game/simulated_input.h"

namespace kmap::standin {

struct GameWindow::Impl {
    GameWindowInfo info;
    MapPaint paint;
};

GameWindow::GameWindow() : impl_(std::make_unique<Impl>()) {}
GameWindow::~GameWindow() = default;

bool GameWindow::create(int clientWidth, int clientHeight, std::string&) {
    impl_->info = {true, false, true, clientWidth, clientHeight};
    simulated::reset();
    simulated::setClientSize(clientWidth, clientHeight);
    return true;
}

bool GameWindow::headless() const {
    return true;
}

void GameWindow::pump() {}

bool GameWindow::closeRequested() const {
    return false;
}

void GameWindow::present(const MapPaint& paint) {
    impl_->paint = paint;
}

const MapPaint& GameWindow::lastPaint() const {
    return impl_->paint;
}

GameWindowInfo GameWindow::info() const {
    GameWindowInfo info = impl_->info;
    info.gameInFront = info.foreground;
    return info;
}

bool GameWindow::minimize(std::string&) {
    impl_->info.minimized = true;
    impl_->info.foreground = false;
    return true;
}

bool GameWindow::restore(std::string&) {
    impl_->info.minimized = false;
    impl_->info.foreground = true;
    return true;
}

bool GameWindow::resize(int clientWidth, int clientHeight, std::string&) {
    impl_->info.clientWidth = clientWidth;
    impl_->info.clientHeight = clientHeight;
    simulated::setClientSize(clientWidth, clientHeight);
    return true;
}

bool GameWindow::defocus(std::string&) {
    impl_->info.foreground = false;
    return true;
}

bool GameWindow::focus(std::string&) {
    impl_->info.foreground = !impl_->info.minimized;
    return true;
}

// The simulated input (simulated_input.h) that the plug-in reads as its headless display.
bool GameWindow::click(double x, double y, std::string&) {
    simulated::moveMouse(int(x), int(y));
    simulated::mouseButton(true);
    simulated::mouseButton(false);
    return true;
}

bool GameWindow::moveMouse(double x, double y, std::string&) {
    simulated::moveMouse(int(x), int(y));
    return true;
}

bool GameWindow::wheel(double x, double y, double notches, std::string&) {
    simulated::wheel(int(x), int(y), notches);
    return true;
}

bool GameWindow::pressKey(std::uint32_t virtualKey, std::string&) {
    simulated::setKey(virtualKey, true);
    simulated::keyPress(virtualKey);
    simulated::setKey(virtualKey, false);
    return true;
}

bool GameWindow::setKey(std::uint32_t virtualKey, bool down, std::string&) {
    simulated::setKey(virtualKey, down);
    if (down) {
        simulated::keyPress(virtualKey);
    }
    return true;
}

bool GameWindow::drag(double x1, double y1, double x2, double y2, std::string&) {
    simulated::moveMouse(int(x1), int(y1));
    simulated::mouseButton(true);
    // Paced as on Windows, so that the overlay's frames see a series of moves, then the last
    // point held, and not only the end.
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i) {
        platform::sleepMilliseconds(30);
        const double t = double(i) / kSteps;
        simulated::moveMouse(int(x1 + (x2 - x1) * t), int(y1 + (y2 - y1) * t));
    }
    platform::sleepMilliseconds(300);
    simulated::mouseButton(false);
    return true;
}

bool GameWindow::typeText(const std::u16string& text, std::string&) {
    simulated::typeText(text);
    return true;
}

bool GameWindow::paste(const std::u16string& text, std::string&) {
    simulated::setClipboard(text);
    simulated::keyPress('V', true);
    return true;
}

void GameWindow::beginOverlayWait() {}

bool GameWindow::overlayWaitDone() {
    return true;  // a headless overlay shows nothing, and the text account does not hold it
}

bool GameWindow::screenshot(const std::filesystem::path& pngPath, std::filesystem::path& written,
                            std::string& error) {
    std::filesystem::path text = pngPath;
    text.replace_extension(".txt");
    std::ofstream out(text, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot write " + text.string();
        return false;
    }
    out << describePaint(impl_->paint);
    written = text;
    return static_cast<bool>(out);
}

bool GameWindow::openDecoy(const std::string&, const std::string&, std::string& error) {
    error = "no decoy windows in a headless run";
    return false;
}

void GameWindow::endHelpers() {}

void GameWindow::destroy() {
    impl_->info.exists = false;
}

int runOtherWindow(unsigned long, double) {
    return 0;
}

int runDecoyWindow(const std::string&, unsigned long, double) {
    return 0;
}

}  // namespace kmap::standin
