#pragma once

#include "core/board.h"
#include "core/guide.h"
#include "guide/measurement_table.h"

#include <QAction>
#include <QWidget>

#include <vector>

namespace harnvik::testing {

// The guide as a feature sees it, without the guide's window: a plain widget for the dialogs and
// windows to stand over, and a pin selected on the board as a click on its field would select it. It
// keeps the pins it was asked to select. Features made with it as their parent go with it.
class StandInGuide final : public Guide {
public:
    explicit StandInGuide(Board& board)
        : board_(board) {
        window.setGeometry(100, 100, 801, 690);
    }

    void selectPin(const MeasurementPoint& point) override {
        asked.push_back(&point);
        board_.select(&point);
    }
    void moveOnFrom(const MeasurementPoint& point) override {
        if (point.index() + 1 < measurementPoints.size())
            selectPin(measurementPoints[point.index() + 1]);
    }
    QWidget* dialogParent() override { return &window; }
    QRect frameGeometry() const override { return window.frameGeometry(); }
    QMargins frameMargins() const override { return {}; }
    QRect availableScreenArea() const override { return {0, 0, 1920, 1200}; }
    void addAction(QAction* action) override { window.addAction(action); }
    QList<QAction*> actions() const override { return window.actions(); }

    // The guide closes, as by its title bar.
    void close() { emit closing(); }

    QWidget window;
    std::vector<const MeasurementPoint*> asked;

private:
    Board& board_;
};

} // namespace harnvik::testing
