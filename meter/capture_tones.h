#pragma once

#include "meter/capture.h"

#include <QObject>

#include <memory>

namespace harnvik::meter {

class TonePlayer;

// Plays the tone of each capture through the desktop's sound server. Everything that talks to the
// server runs on the player's own thread, so that a server that is slow, silent or gone never holds
// up the window: play() only hands the tone over. The server is looked for as soon as this is made;
// soundChanged() says whether tones can be heard, first when the server answers or fails to within
// a second, then whenever that changes: a server that ends is noticed, and one that comes is found.
class CaptureTones : public QObject {
    Q_OBJECT
public:
    explicit CaptureTones(QObject* parent = nullptr);
    ~CaptureTones() override;
    CaptureTones(const CaptureTones&) = delete;
    CaptureTones& operator=(const CaptureTones&) = delete;

    void play(CaptureTone tone);

signals:
    void soundChanged(bool hasSound);

private:
    std::unique_ptr<TonePlayer> player_;
};

} // namespace harnvik::meter
