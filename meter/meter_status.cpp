#include "meter/meter_status.h"

#include "core/board.h"
#include "core/colours.h"
#include "core/fitted_label.h"
#include "core/text.h"
#include "guide/board_model.h"
#include "guide/known_good.h"
#include "guide/reading_check.h"
#include "meter/capture.h"
#include "meter/meter_session.h"

#include <optional>
#include <string>

namespace harnvik::meter {

namespace {

// Which of the pin's readings the next capture fills, by the kind of the meter's latest line: the
// field's DC voltage, "IC503 pin 7, expected between 2.8 V and 4.3 V", or beside it "diode → IC503
// pin 7", "resistance → IC503 pin 7", which have no expected range.
QString describeTarget(const MeasurementPoint& point, ReadingKind kind) {
    const QString pin = latin1(point.pinName());
    if (kind != ReadingKind::DcVolts)
        return QStringLiteral("%1 \u2192 %2").arg(fromUtf8(rowOf(kind).name), pin);
    return QStringLiteral("%1, expected %2").arg(pin, fromUtf8(rangeInWords(point.rule)));
}

// "live" exactly when a capture would look at the reading.
QString ageText(qint64 ageMs, bool live, qint64 liveForMs) {
    if (ageMs < 0)
        return QStringLiteral("no reading yet");
    if (live)
        return QStringLiteral("live");
    if (ageMs < liveForMs)
        return QStringLiteral("no longer live");
    return QStringLiteral("no reading for %1 s").arg(ageMs / 1000);
}

FittedLabel* namedLabel(int lines, const char* name, QWidget& window) {
    auto* label = new FittedLabel(lines, &window);
    label->setObjectName(latin1(name));
    return label;
}

} // namespace

MeterStatus::MeterStatus(Board& board, MeterSession& session, const QString& practiceDevice, QWidget& window)
    : QObject(&window)
    , board_(board)
    , session_(session)
    , practiceDevice_(practiceDevice)
    , model_(namedLabel(1, "model", window)) // the meter names itself: never markup
    , status_(namedLabel(3, "status", window))
    , reading_(namedLabel(1, "reading", window))
    , age_(namedLabel(1, "age", window))
    , steadiness_(namedLabel(1, "steadiness", window))
    , target_(namedLabel(2, "target", window))
    , message_(namedLabel(2, "message", window)) {
    QFont large = reading_->font();
    large.setPixelSize(32);
    large.setBold(true);
    reading_->setFont(large);
    reading_->setFullText(QStringLiteral("–"));
    target_->setAutoFillBackground(true);
    target_->setMargin(4);
    target_->keepHeight();
    steadiness_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The comparison on the target's line changes with the known-good boards, not only the reading.
    connect(&board_, &Board::knownGoodChanged, this, &MeterStatus::refresh);
}

void MeterStatus::showSession() {
    model_->setFullText(session_.model().isEmpty() ? QString()
                                                   : QStringLiteral("Meter: ") + session_.model());
    const bool practising =
        session_.state() != MeterSession::State::Disconnected && session_.device() == practiceDevice_;
    QString status;
    switch (session_.state()) {
    case MeterSession::State::Disconnected:
        status = QStringLiteral("Not connected.");
        break;
    case MeterSession::State::Connecting:
        status = session_.problem().isEmpty() ? QStringLiteral("Connecting to %1…").arg(session_.device())
                                              : session_.problem() + QStringLiteral("\nReconnecting…");
        break;
    case MeterSession::State::Measuring:
        status = practising ? QStringLiteral("A practice meter, not an instrument: it measures nothing. "
                                             "Its probe follows the selected pin.")
                            : QStringLiteral("Connected to %1.").arg(session_.device());
        break;
    case MeterSession::State::Reconnecting:
        status = session_.problem() + QStringLiteral("\nReconnecting…");
        break;
    }
    status_->setFullText(status);
}

// The latest reading, greyed once it is no longer live: in black digits an old value would pass
// for what the probe touches now.
void MeterStatus::showReading() {
    const std::optional<MeterLine>& latest = session_.latest();
    const bool live = session_.hasFreshReading();
    reading_->setFullText(latest ? fromUtf8(latest->display) : QStringLiteral("–"));
    reading_->setEnabled(live);
    age_->setFullText(ageText(session_.readingAgeMs(), live, session_.liveForMs()));
}

void MeterStatus::refresh() {
    showReading();
    const std::optional<MeterLine>& latest = session_.latest();

    const MeasurementPoint* point = board_.model().selected();
    const ReadingKind kind = latest && latest->kind ? *latest->kind : ReadingKind::DcVolts;
    QString target = point != nullptr ? describeTarget(*point, kind) : QStringLiteral("No pin selected");
    ReadingStatus verdict = ReadingStatus::Blank;
    // What a capture would take now, and nothing that it would refuse: a held, recorded or relative
    // value is no measurement of the pin, to be judged or compared.
    const ModeCapture capture = captureByMode(latest, session_.hasFreshReading());
    if (point != nullptr && !capture.refusal) {
        const std::u16string text = fromUtf8(capture.text).toStdU16String();
        if (capture.kind == ReadingKind::DcVolts)
            verdict = statusOf(verdictOf(*point, text));
        // How the reading compares with the known-good boards, where they give the pin a value.
        const std::string words = comparisonInWords(board_.model().knownGood(), *point, capture.kind, text);
        if (!words.empty())
            target += QStringLiteral("; ") + fromUtf8(words);
    }
    target_->setFullText(target);
    verdict_ = verdict;
    paintVerdict();
}

void MeterStatus::paintVerdict() {
    QPalette palette = target_->palette();
    palette.setColor(QPalette::Window,
                     displayedColour(colourOf(steadyOnSelectedPin_ ? verdict_ : ReadingStatus::Blank)));
    target_->setPalette(palette);
}

void MeterStatus::showSteadiness(const QString& steadiness, bool steadyOnSelectedPin) {
    steadiness_->setFullText(steadiness);
    if (std::exchange(steadyOnSelectedPin_, steadyOnSelectedPin) != steadyOnSelectedPin)
        paintVerdict();
}

void MeterStatus::say(const QString& message) {
    message_->setFullText(message);
}

} // namespace harnvik::meter

#include "moc_meter_status.cpp"
