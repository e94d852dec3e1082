#pragma once

#include "core/guide.h"

namespace harnvik {

class MainWindow;

// The guide's window as the features see it. A child of the window, it says that the window closes.
class WindowGuide final : public Guide {
public:
    explicit WindowGuide(MainWindow& window);

    void selectPin(const MeasurementPoint& point) override;
    void moveOnFrom(const MeasurementPoint& point) override;
    QWidget* dialogParent() override;
    QRect frameGeometry() const override;
    QMargins frameMargins() const override;
    QRect availableScreenArea() const override;
    void addAction(QAction* action) override;
    QList<QAction*> actions() const override;

private:
    MainWindow& window_;
};

} // namespace harnvik
