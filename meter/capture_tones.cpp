#include "meter/capture_tones.h"

#include "core/text.h"
#include "meter/tone_player.h"
#include "meter/tone_shapes.h"

#include <QFile>
#include <QtEndian>

#include <utility>
#include <vector>

namespace harnvik::meter {

namespace {

// The samples of one of the build's WAV files, 16-bit mono PCM at the tones' rate; none from a
// file of any other kind.
TonePlayer::Samples samplesOf(const ToneShape& shape) {
    QFile file(QStringLiteral(":/tones/") + latin1(shape.file));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray wav = file.readAll();
    const auto field = [&wav](qsizetype at, int width) -> quint32 {
        if (at + width > wav.size())
            return 0;
        return width == 2 ? qFromLittleEndian<quint16>(wav.constData() + at)
                          : qFromLittleEndian<quint32>(wav.constData() + at);
    };
    if (!wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return {};
    bool pcm = false;
    for (qsizetype chunk = 12; chunk + 8 <= wav.size();) {
        const QByteArray id = wav.mid(chunk, 4);
        const qsizetype size = field(chunk + 4, 4);
        const qsizetype body = chunk + 8;
        if (id == "fmt ")
            pcm = field(body, 2) == 1 && field(body + 2, 2) == 1 &&
                  field(body + 4, 4) == static_cast<quint32>(toneSampleRate) && field(body + 14, 2) == 16;
        if (id == "data" && pcm && size <= wav.size() - body) {
            TonePlayer::Samples samples(static_cast<std::size_t>(size) / sizeof(std::int16_t));
            for (std::size_t index = 0; index < samples.size(); ++index)
                samples[index] =
                    qFromLittleEndian<qint16>(wav.constData() + body + 2 * static_cast<qsizetype>(index));
            return samples;
        }
        chunk = body + size + (size % 2);
    }
    return {};
}

} // namespace

CaptureTones::CaptureTones(QObject* parent)
    : QObject(parent) {
    std::vector<TonePlayer::Samples> tones;
    tones.reserve(toneShapes.size());
    for (const ToneShape& shape : toneShapes)
        tones.push_back(samplesOf(shape));
    // Called on the player's thread: the answer goes to this object's thread as an event, which Qt
    // drops if this is gone by then.
    player_ = std::make_unique<TonePlayer>(std::move(tones), [this](bool hasSound) {
        QMetaObject::invokeMethod(
            this, [this, hasSound] { emit soundChanged(hasSound); }, Qt::QueuedConnection);
    });
}

// The player ends its thread first: nothing calls back into this once it is gone.
CaptureTones::~CaptureTones() = default;

void CaptureTones::play(CaptureTone tone) {
    player_->play(static_cast<std::size_t>(tone));
}

} // namespace harnvik::meter

#include "moc_capture_tones.cpp"
