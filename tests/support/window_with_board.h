#pragma once

#include "core/board.h"
#include "window/main_window.h"

namespace harnvik::testing {

// The board of a window built without the program: made before the window, and gone after it.
struct BoardOfItsOwn {
    Board ownBoard;
};

// The guide's window on a board of its own, as a test or a benchmark builds it without the program,
// which otherwise owns the board.
class WindowWithBoard : private BoardOfItsOwn, public MainWindow {
public:
    WindowWithBoard()
        : MainWindow(ownBoard) {}
};

} // namespace harnvik::testing
