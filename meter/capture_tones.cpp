#include "meter/capture_tones.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace harnvik::meter {

CaptureTones::CaptureTones(QObject* parent)
    : QObject(parent) {
    // Without a server Qt finds no output device at once: the socket it tries does not answer.
    if (QMediaDevices::audioOutputs().isEmpty()) {
        silent_ = true;
        return;
    }
    for (const ToneShape& shape : toneShapes) {
        auto* effect = new QSoundEffect(this);
        connect(effect, &QSoundEffect::statusChanged, this, [this, effect] {
            if (effect->status() == QSoundEffect::Error)
                fallSilent();
        });
        effect->setSource(QUrl(QStringLiteral("qrc:/tones/") + QLatin1StringView(shape.file)));
        effects_[static_cast<std::size_t>(shape.tone)] = effect;
    }
}

CaptureTones::~CaptureTones() = default;

void CaptureTones::play(CaptureTone tone) {
    if (silent_)
        return;
    effects_[static_cast<std::size_t>(tone)]->play();
}

void CaptureTones::fallSilent() {
    if (silent_)
        return;
    silent_ = true;
    emit noSound();
}

} // namespace harnvik::meter

#include "moc_capture_tones.cpp"
