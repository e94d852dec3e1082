#pragma once

#include "meter/capture.h"
#include "meter/tone_shapes.h"

#include <QObject>
#include <QPointer>

#include <array>

class QSoundEffect;

namespace harnvik::meter {

// Plays the tone of each capture through the system's sound server. The tones are loaded when this
// is made, so that the first capture does not wait for them. Without a sound server nothing plays,
// nothing waits, and noSound() says so once.
class CaptureTones : public QObject {
    Q_OBJECT
public:
    explicit CaptureTones(QObject* parent = nullptr);
    ~CaptureTones() override;
    CaptureTones(const CaptureTones&) = delete;
    CaptureTones& operator=(const CaptureTones&) = delete;

    void play(CaptureTone tone);
    // False from the start without a sound server, or once a tone has failed to load or to play.
    bool hasSound() const { return !silent_; }

signals:
    // When a tone fails after all; without a server hasSound() is false from the start instead.
    void noSound();

private:
    void fallSilent();

    // Loaded when this is made and kept, so that each play finds its sample ready in Qt's cache.
    std::array<QSoundEffect*, toneShapes.size()> effects_{};
    QPointer<QSoundEffect> sounding_;
    bool silent_ = false;
};

} // namespace harnvik::meter
