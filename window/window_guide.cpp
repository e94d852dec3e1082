/*
 * Passes each request the features make of their guide on to the main window it was built with,
 * held by reference and also its Qt parent, and relays the window's closing signal as the guide's
 * own.
 */
#include "window/window_guide.h"

#include "window/main_window.h"

#include <QScreen>

namespace harnvik {

WindowGuide::WindowGuide(MainWindow& window)
    : Guide(&window)
    , window_(window) {
    connect(&window, &MainWindow::closing, this, &Guide::closing);
}

void WindowGuide::selectPin(const MeasurementPoint& point) {
    window_.selectPin(point);
}

void WindowGuide::moveOnFrom(const MeasurementPoint& point) {
    window_.moveOnFrom(point);
}

QWidget* WindowGuide::dialogParent() {
    return &window_;
}

QRect WindowGuide::frameGeometry() const {
    return window_.frameGeometry();
}

QMargins WindowGuide::frameMargins() const {
    // Each margin is the gap between the outer frame and the client area on that side: a frame
    // left of 100 and an inside left of 108 give a left margin of 8.
    const QRect frame = window_.frameGeometry();
    const QRect inside = window_.geometry();
    return {inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
            frame.bottom() - inside.bottom()};
}

QRect WindowGuide::availableScreenArea() const {
    return window_.screen()->availableGeometry();
}

void WindowGuide::addAction(QAction* action) {
    window_.addAction(action);
}

QList<QAction*> WindowGuide::actions() const {
    return window_.actions();
}

} // namespace harnvik
