#include <fstream>

#include "game_window.h"

namespace kmap::standin {

struct GameWindow::Impl {
    GameWindowInfo info;
    MapPaint paint;
};

GameWindow::GameWindow() : impl_(std::make_unique<Impl>()) {}
GameWindow::~GameWindow() = default;

bool GameWindow::create(int clientWidth, int clientHeight, std::string&) {
    impl_->info = {true, false, true, clientWidth, clientHeight};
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
    return impl_->info;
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

bool GameWindow::click(double, double, std::string& error) {
    error = "no window to click in a headless run";
    return false;
}

bool GameWindow::moveMouse(double, double, std::string& error) {
    error = "no mouse in a headless run";
    return false;
}

bool GameWindow::wheel(double, double, double, std::string& error) {
    error = "no mouse in a headless run";
    return false;
}

bool GameWindow::pressKey(std::uint32_t, std::string& error) {
    error = "no physical keyboard in a headless run";
    return false;
}

bool GameWindow::typeText(const std::u16string&, std::string& error) {
    error = "no window to type into in a headless run";
    return false;
}

bool GameWindow::paste(const std::u16string&, std::string& error) {
    error = "no clipboard in a headless run";
    return false;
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
