// Arbitrary bytes as a recovery file: the reader must refuse them in words or give a recovery of
// known fields, each once, every text within its limit, every time after the epoch and within the
// years written, a close's count within the readings, known-good boards and files within what the
// writer writes, each value a reading of its kind, that the writer writes and the reader reads back
// the same.
#include "core/recovery_file.h"
#include "guide/kind_reading.h"
#include "guide/limits.h"
#include "guide/measurement_table.h"

#include <cstdint>
#include <cstdlib>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const harnvik::RecoveryRead read = harnvik::readRecoveryJson(bytes);
    if (!read.recovery) {
        if (read.problem.isEmpty())
            std::abort();
        return 0;
    }
    const auto within = [](const QString& text, std::size_t limit) {
        return static_cast<std::size_t>(text.size()) <= limit;
    };
    if (!within(read.recovery->reference, harnvik::longestReference) ||
        !within(read.recovery->boardNote, harnvik::longestNote))
        std::abort();
    if (read.recovery->closed &&
        (read.recovery->closed->unsaved < 0 ||
         read.recovery->closed->unsaved >
             static_cast<int>(harnvik::measurementPoints.size() * harnvik::readingKinds.size())))
        std::abort();
    std::set<QString> names;
    for (const harnvik::RecoveredField& field : read.recovery->fields) {
        if (harnvik::pointByField(field.name.toStdString()) == nullptr || !names.insert(field.name).second ||
            !within(field.text, harnvik::longestReading) || !within(field.meter, harnvik::longestMeterName) ||
            !within(field.note, harnvik::longestNote) || field.takenAtMs < 0 ||
            field.takenAtMs > harnvik::latestRecoveredTimeMs)
            std::abort();
        for (const harnvik::RecoveredUnpowered* reading : {&field.diode, &field.resistance})
            if (!within(reading->text, harnvik::longestReading) ||
                !within(reading->meter, harnvik::longestMeterName) || reading->takenAtMs < 0 ||
                reading->takenAtMs > harnvik::latestRecoveredTimeMs ||
                (reading->text.isEmpty() && (!reading->meter.isEmpty() || reading->takenAtMs != 0)))
                std::abort();
    }
    const harnvik::RecoveredKnownGood& knownGood = read.recovery->knownGood;
    if (knownGood.boards.size() > harnvik::mostKnownGoodBoards ||
        knownGood.files.size() > harnvik::mostKnownGoodBoards)
        std::abort();
    for (const QString& file : knownGood.files)
        if (!within(file, harnvik::longestKnownGoodPath))
            std::abort();
    for (const harnvik::KnownGoodBoard& board : knownGood.boards) {
        if (board.reference.size() > harnvik::longestReference ||
            board.fileName.size() > harnvik::longestKnownGoodPath)
            std::abort();
        for (const harnvik::MeasurementPoint& point : harnvik::measurementPoints)
            for (const harnvik::ReadingKindRow& row : harnvik::readingKinds)
                if (const std::u16string& text = board.text(point, row.kind);
                    !text.empty() && (text.size() > harnvik::longestKnownGoodValue ||
                                      !harnvik::parseKindReading(row.kind, text)))
                    std::abort();
    }
    const harnvik::RecoveryRead again = harnvik::readRecoveryJson(harnvik::recoveryJson(*read.recovery));
    if (!again.recovery || !(*again.recovery == *read.recovery))
        std::abort();
    return 0;
}
