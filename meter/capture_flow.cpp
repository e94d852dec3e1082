#include "meter/capture_flow.h"

#include "core/board.h"
#include "core/text.h"
#include "guide/board_model.h"
#include "meter/latest_value_meters.h"
#include "meter/meter_session.h"

#include <QScopedValueRollback>
#include <QTimer>

namespace harnvik::meter {

namespace {

// How often a waiting capture looks whether to give up; readings themselves wake it at once.
constexpr int waitTickMs = 25;

} // namespace

bool expectsGround(const MeasurementPoint& point) {
    return point.rule.kind == RangeRule::Kind::Below;
}

CaptureFlow::CaptureFlow(Board& board, MeterSession& session, QObject* parent)
    : QObject(parent)
    , board_(board)
    , session_(session)
    , waitTimer_(new QTimer(this)) {
    waitTimer_->setInterval(waitTickMs);
    connect(waitTimer_, &QTimer::timeout, this, &CaptureFlow::evaluate);
    connect(&session_, &MeterSession::readingReceived, this, &CaptureFlow::evaluate);
    connect(&session_, &MeterSession::readingsConfirmed, this, &CaptureFlow::evaluate);
    connect(&board_, &Board::selectionChanged, this, &CaptureFlow::pinSelected);
    connect(&board_, &Board::readingChanged, this, [this](const MeasurementPoint&, ReadingChange change) {
        if (change == ReadingChange::Typed)
            cancel();
    });
    selected_ = board_.model().selected();
}

void CaptureFlow::captureKeyPressed() {
    const MeasurementPoint* point = board_.model().selected();
    stopWaiting();
    if (point == nullptr) {
        refuse(Refusal::NoPin);
        return;
    }
    if (session_.state() == MeterSession::State::Disconnected) {
        refuse(Refusal::NoMeter);
        return;
    }
    // What sigrok-cli wrote before the key arrived before it, however busy the event loop was.
    {
        const QScopedValueRollback dating(datingKey_, true);
        session_.readWaitingOutput();
    }
    const std::int64_t keyAtMs = session_.nowMs();
    const ModeCapture now = captureByMode(session_.latest(), session_.hasFreshReading());
    // A meter still moving is waited for; anything else the technician must change at the meter.
    if (now.refusal && now.refusal != Refusal::Unstable) {
        refuse(*now.refusal);
        return;
    }
    wait_.emplace(keyAtMs,
                  latestValueWaitMs(session_.device().toStdString(), session_.model().toStdString()));
    waitingPin_ = point;
    waitTimer_->start();
    emit said(QStringLiteral("Settling… hold the probe on the pin."));
    emit waitingChanged(true);
}

void CaptureFlow::cancel() {
    if (!isWaiting())
        return;
    stopWaiting();
    emit said(QStringLiteral("Capture cancelled: nothing was entered."));
}

void CaptureFlow::stopWaiting() {
    if (!isWaiting())
        return;
    wait_.reset();
    waitingPin_ = nullptr;
    waitTimer_->stop();
    emit waitingChanged(false);
}

void CaptureFlow::pinSelected() {
    noteSelection();
    if (isWaiting() && board_.model().selected() != waitingPin_)
        cancel();
}

// Another pin than the one last seen, and not by a capture: the pin was chosen by hand. The prompt
// written again for the same pin, as every pointer movement over a field does, is no choice.
void CaptureFlow::noteSelection() {
    const MeasurementPoint* point = board_.model().selected();
    if (point == selected_)
        return;
    selected_ = point;
    const TimedReading* newest = session_.history().newest();
    selectedThrough_ = newest != nullptr ? newest->sequence : 0;
    if (!entering_)
        session_.history().pinChosenByHand();
}

void CaptureFlow::setHandsFree(bool on) {
    handsFree_ = on;
    evaluate();
}

void CaptureFlow::evaluate() {
    if (datingKey_)
        return;
    noteSelection();
    if (isWaiting()) {
        if (board_.model().selected() != waitingPin_) {
            cancel();
            return;
        }
        const CaptureWait::Step step = wait_->check(session_.history(), session_.nowMs());
        const MeasurementPoint* point = waitingPin_;
        if (step.outcome == CaptureWait::Outcome::Captured) {
            stopWaiting();
            write(*point, *step.run);
        } else if (step.outcome == CaptureWait::Outcome::GaveUp) {
            stopWaiting();
            // A meter switched to HOLD, AC… while waiting is named; otherwise it did not settle.
            const TimedReading* newest = session_.history().newest();
            const bool named = newest != nullptr && newest->refusal && newest->refusal != Refusal::Unstable;
            refuse(named ? *newest->refusal : Refusal::NotSettled);
        }
        return;
    }
    if (!handsFree_ || session_.state() != MeterSession::State::Measuring)
        return;
    const MeasurementPoint* point = board_.model().selected();
    if (point == nullptr)
        return;
    if (const std::optional<SteadyRun> run =
            session_.history().handsFreeRun(session_.nowMs(), expectsGround(*point)))
        write(*point, *run);
}

// A DC voltage goes into the field, a diode or resistance reading into the pin's reading of that kind;
// either way the next pin in tab order is selected, as the field's capture does: a technician probes
// the pins in order in one mode before turning the switch to the next.
void CaptureFlow::write(const MeasurementPoint& point, const SteadyRun& run) {
    session_.history().capturedThrough(run.lastSequence);
    const QString text = fromUtf8(run.text);
    const bool field = run.kind == ReadingKind::DcVolts;
    {
        const QScopedValueRollback entering(entering_, true); // the next pin is chosen by the capture
        if (field) {
            board_.capture(point, text, session_.model());
        } else {
            board_.captureUnpowered(point, run.kind, text, session_.model());
            emit unpoweredCaptured(point);
        }
        noteSelection();
    }
    const QString pin = latin1(point.pinName());
    if (field) {
        emit said(QStringLiteral("%1 V entered for %2.").arg(text, pin));
        const Verdict verdict = board_.model().verdictOf(point);
        emit captureEnded(verdict == Verdict::InRange ? CaptureTone::InRange : CaptureTone::OutOfRange);
        return;
    }
    QString kindName = fromUtf8(rowOf(run.kind).name);
    kindName[0] = kindName[0].toUpper();
    const QString value = run.open ? text : QStringLiteral("%1 %2").arg(text, fromUtf8(rowOf(run.kind).unit));
    emit said(QStringLiteral("%1 %2 entered for %3.").arg(kindName, value, pin));
    // Without known-good boards nothing judges an unpowered reading: it sounds as entered, in range.
    const std::optional<Comparison> comparison = board_.model().comparisonOf(point, run.kind);
    emit captureEnded(comparison && !comparison->agrees ? CaptureTone::OutOfRange : CaptureTone::InRange);
}

void CaptureFlow::refuse(Refusal refusal) {
    emit said(fromUtf8(explain(refusal)));
    emit captureEnded(CaptureTone::Refused);
}

QString CaptureFlow::steadiness() const {
    if (!session_.hasFreshReading())
        return {};
    const TimedReading* newest = session_.history().newest();
    if (newest == nullptr || newest->refusal)
        return {};
    return steadyAfter(0) ? QStringLiteral("steady") : QStringLiteral("settling");
}

bool CaptureFlow::steadyOnSelectedPin() const {
    const TimedReading* newest = session_.history().newest();
    return session_.hasFreshReading() && newest != nullptr && !newest->refusal &&
           steadyAfter(selectedThrough_);
}

// The newest reading may still wait for its confirmation: then it must agree with the run's end.
bool CaptureFlow::steadyAfter(std::uint64_t sequence) const {
    const TimedReading* newest = session_.history().newest();
    const std::optional<SteadyRun> run = session_.history().steadyRun(session_.nowMs(), sequence);
    const std::deque<TimedReading>& readings = session_.history().readings();
    return run && (run->lastSequence == newest->sequence ||
                   (run->lastSequence + 1 == newest->sequence && readings.size() >= 2 &&
                    agree(*newest, readings[readings.size() - 2])));
}

QString CaptureFlow::handsFreeHint(const QString& keyName) const {
    if (!handsFree_)
        return {};
    const MeasurementPoint* point = board_.model().selected();
    // A diode or resistance reading of a ground pin is taken hands-free as any other.
    const std::optional<MeterLine>& latest = session_.latest();
    const bool dcVolts = !latest || !latest->kind || *latest->kind == ReadingKind::DcVolts;
    if (point != nullptr && expectsGround(*point) && dcVolts)
        return QStringLiteral("Ground pin: press %1").arg(keyName);
    return {};
}

} // namespace harnvik::meter

// moc's code for the classes above, compiled here rather than in a file of its own.
#include "moc_capture_flow.cpp"
