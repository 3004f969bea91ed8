#include "test_game_window.h"

namespace kmap::test {

bool TestGameWindow::create(int, int) {
    return false;
}

void TestGameWindow::destroy() {}

}  // namespace kmap::test
