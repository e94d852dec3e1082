#pragma once

#include "guide/known_good.h"
#include "report/report_csv.h"

#include <QString>

#include <optional>

namespace harnvik::report {

// A saved report as a known-good board: its DC, diode and resistance readings, its reference, when
// it was saved, and the file's name for a board saved without a reference.
KnownGoodBoard knownGoodBoardOf(const SavedBoard& saved, const QString& path);

// Reads a saved report of a known-good board; nothing, and the reason in words naming the file, when
// it cannot be read as a Harnvik report.
std::optional<KnownGoodBoard> readKnownGoodReport(const QString& path, QString& problem);

} // namespace harnvik::report
