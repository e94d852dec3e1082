#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace harnvik::meter {

// A meter that runs inside this program instead of through sigrok-cli. It writes its readings as
// sigrok-cli's analog output prints them, and the session reads them exactly as it reads
// sigrok-cli's: the same parser, the same steady rules, the same captures.
class InProgramMeter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // What the session connects to instead of a sigrok-cli DEVICE: "practice".
    virtual QString device() const = 0;
    // The model, as a scan would name it; it becomes the reading's source.
    virtual QString model() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

signals:
    // Bytes as sigrok-cli would write them on its standard output: whole lines.
    void output(const QByteArray& bytes);
};

} // namespace harnvik::meter
