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

// Each tone plays through an effect of its own, made from the loaded sample: Qt 6.4's effect keeps
// its audio sink from one play to the next, and that sink asks the server for a smaller buffer each
// time until it writes nothing at all; a play() on an effect still in its silent tail plays nothing
// either. The previous tone, if it is still sounding, gives way.
void CaptureTones::play(CaptureTone tone) {
    if (silent_)
        return;
    delete sounding_;
    auto* effect = new QSoundEffect(this);
    connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying())
            effect->deleteLater();
    });
    connect(effect, &QSoundEffect::statusChanged, this, [this, effect] {
        if (effect->status() == QSoundEffect::Error)
            fallSilent();
    });
    effect->setSource(effects_[static_cast<std::size_t>(tone)]->source());
    effect->play();
    sounding_ = effect;
}

void CaptureTones::fallSilent() {
    if (silent_)
        return;
    silent_ = true;
    emit noSound();
}

} // namespace harnvik::meter

#include "moc_capture_tones.cpp"
