#include "meter/practice_meter.h"

#include "core/board.h"
#include "core/text.h"
#include "guide/board_model.h"

#include <QTimer>

#include <algorithm>
#include <array>
#include <string_view>

namespace harnvik::meter {

namespace {

constexpr double groundMillivolts = 2.0;

// The faults the practice board has: a sagging rail, a dead output, a regulator a little high.
struct PracticeFault {
    std::string_view field;
    double volts;
};
constexpr std::array<PracticeFault, 3> practiceFaults{{
    {"IC503_8", 5.12},
    {"IC507_3", 0.41},
    {"Q304_2", 7.81},
}};
static_assert(practiceFaults.size() == 3);

// The number after '~' in a label such as "V ~3.98V to Pin 5", in volts; nullopt without one.
std::optional<double> labelledVolts(std::string_view label) {
    const std::size_t tilde = label.find('~');
    if (tilde == std::string_view::npos)
        return std::nullopt;
    std::string_view number = label.substr(tilde + 1);
    number = number.substr(0, number.find_first_not_of("0123456789."));
    if (number.empty())
        return std::nullopt;
    return static_cast<double>(millivolts(number)) / 1000.0;
}

} // namespace

double practiceVolts(const MeasurementPoint& point) {
    const auto* fault = std::ranges::find(practiceFaults, point.field(), &PracticeFault::field);
    if (fault != practiceFaults.end())
        return fault->volts;
    if (point.rule.kind == RangeRule::Kind::Below)
        return (groundMillivolts + static_cast<double>(point.index() % 4)) / 1000.0;
    if (const std::optional<double> labelled = labelledVolts(point.valueLabel))
        return *labelled;
    return static_cast<double>(point.rule.lowMillivolts + point.rule.highMillivolts) / 2000.0;
}

PracticeMeter::PracticeMeter(Board& board, QObject* parent)
    : InProgramMeter(parent)
    , board_(board)
    , timer_(new QTimer(this)) {
    timer_->setInterval(PracticeProbe::readingIntervalMs);
    connect(timer_, &QTimer::timeout, this, &PracticeMeter::read);
    // The probe leaves the moment another pin is chosen, not at the next reading.
    connect(&board_, &Board::selectionChanged, this, &PracticeMeter::followSelection);
}

QString PracticeMeter::device() const {
    return latin1(practiceDevice);
}

QString PracticeMeter::model() const {
    return fromUtf8(practiceMeterSource);
}

void PracticeMeter::start() {
    onPin_.reset();
    followSelection();
    timer_->start();
}

void PracticeMeter::stop() {
    timer_->stop();
}

bool PracticeMeter::isRunning() const {
    return timer_->isActive();
}

void PracticeMeter::followSelection() {
    const MeasurementPoint* selected = board_.model().selected();
    if (onPin_ && *onPin_ == selected)
        return; // the same pin selected again, as every movement over its field does
    onPin_ = selected;
    probe_.moveTo(selected != nullptr ? std::optional(practiceVolts(*selected)) : std::nullopt);
}

void PracticeMeter::read() {
    followSelection();
    emit output(QByteArray::fromStdString(probe_.nextLine() + '\n'));
}

} // namespace harnvik::meter

// moc's code for the classes above, compiled here rather than in a file of its own.
#include "moc_practice_meter.cpp"
