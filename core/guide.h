#pragma once

#include <QList>
#include <QMargins>
#include <QObject>
#include <QRect>

class QAction;
class QWidget;

namespace harnvik {

struct MeasurementPoint;

// What the meter, the board table, the reports and the recovery see of the guide's window: they
// select pins through it, stand their windows and dialogs over it, give it their shortcuts and end
// with it. The window implements it; a test gives a stand-in, and no main window is needed.
class Guide : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Guide() override;
    Guide(const Guide&) = delete;
    Guide& operator=(const Guide&) = delete;

    // Selects the pin as a click on its field would, without bringing the guide to the front.
    virtual void selectPin(const MeasurementPoint& point) = 0;
    // Selects the pin after this one in tab order, as a capture does; the last pin stays.
    virtual void moveOnFrom(const MeasurementPoint& point) = 0;

    // The guide's window, over which the features' dialogs and windows stand, and with which those
    // windows close and end.
    virtual QWidget* dialogParent() = 0;

    // Where the guide stands: its frame on the screen, the window manager's frame around its inside,
    // and the area its screen leaves for windows.
    virtual QRect frameGeometry() const = 0;
    virtual QMargins frameMargins() const = 0;
    virtual QRect availableScreenArea() const = 0;

    // A feature's action, whose shortcut then works in the guide's window; and all it has so far.
    virtual void addAction(QAction* action) = 0;
    virtual QList<QAction*> actions() const = 0;

signals:
    // The guide's window is about to close: an end chosen.
    void closing();
};

} // namespace harnvik
