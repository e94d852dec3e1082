/*
 * Judges readings against a set of known-good boards. Saved texts are parsed once per pin and kind
 * into values; the set keeps the newest report of each reference, then takes per pin and kind the
 * median, count and spread of the boards that gave a reading, names the boards and warns of DC
 * readings out of range. compare and withinKnownGoodLimit judge a reading against a median, and
 * the words functions render medians, comparisons, spreads and the set.
 */
#include "guide/known_good.h"

#include "guide/reading_check.h"
#include "guide/utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace harnvik {

namespace {

// Open ranks above every value.
bool ranksBelow(const KindValue& a, const KindValue& b) {
    // Two opens rank equal and open ranks above any value, which keeps a strict weak order for the
    // sort.
    if (a.open || b.open)
        return !a.open && b.open;
    return a.halfMicros < b.halfMicros;
}

std::u16string nameOf(const KnownGoodValues& board) {
    return board.reference.empty() ? board.fileName : board.reference;
}

// The boards that count: of a reference given twice, the newest report.
std::vector<KnownGoodValues> boardsThatCount(std::vector<KnownGoodValues> boards) {
    std::map<std::u16string, std::size_t> newestOf;
    for (std::size_t i = 0; i < boards.size(); ++i) {
        if (boards[i].reference.empty())
            continue;
        // try_emplace keeps the first index; a later board of equal or newer time replaces it, so
        // of equal times the later in the list wins.
        const auto [at, added] = newestOf.try_emplace(boards[i].reference, i);
        if (!added && boards[i].savedAtMs >= boards[at->second].savedAtMs)
            at->second = i;
    }
    std::vector<KnownGoodValues> counted;
    for (std::size_t i = 0; i < boards.size(); ++i)
        if (boards[i].reference.empty() || newestOf.at(boards[i].reference) == i)
            counted.push_back(std::move(boards[i]));
    return counted;
}

KnownGoodValue valueOf(std::vector<KindValue>& values) {
    std::ranges::sort(values, ranksBelow);
    KnownGoodValue known;
    // Needs at least one value. Of an even count the lower middle is taken: of four, index (4 − 1)
    // / 2 = 1.
    known.median = values[(values.size() - 1) / 2];
    known.boards = static_cast<int>(values.size());
    const KindValue& smallest = values.front();
    const KindValue& largest = values.back();
    // Open sorts last, so an open smallest means all are open and an open largest alone means some
    // are; the spread in half-micros is set only when none is.
    known.spread.allOpen = smallest.open;
    known.spread.someOpen = largest.open && !smallest.open;
    if (known.spread.someOpen)
        known.spread.smallest = smallest;
    if (!largest.open)
        known.spread.halfMicros = largest.halfMicros - smallest.halfMicros;
    return known;
}

std::string openInWords() {
    return "OL (open)";
}

std::string knownInWords(ReadingKind kind, const KindValue& value) {
    return value.open ? openInWords() : valueInWords(kind, value);
}

} // namespace

bool withinKnownGoodLimit(ReadingKind kind, std::int64_t knownHalfMicros, std::int64_t deviationHalfMicros) {
    const Tolerance& limit = rowOf(kind).knownGood;
    const std::int64_t deviation = std::llabs(deviationHalfMicros);
    // The floor is in micros and the deviation in half-micros, hence the factor two.
    if (deviation <= 2 * limit.floorMicro)
        return true;
    // deviation ≤ |known| × relative, in integers without overflow: |known| = q × 10000 + r.
    const std::int64_t known = std::llabs(knownHalfMicros);
    // Splitting known keeps known × perTenThousand from overflowing, and as deviation − whole is
    // an integer, comparing it with the floored part / 10000 is exact. With a perTenThousand of
    // 100, known 7,160,000 gives whole 71,600 and part 0, so deviations up to 71,600 agree.
    const std::int64_t whole = known / 10'000 * limit.perTenThousand;
    const std::int64_t part = known % 10'000 * limit.perTenThousand;
    return deviation - whole <= part / 10'000;
}

Comparison compare(ReadingKind kind, const KindValue& reading, const KindValue& knownGood) {
    Comparison comparison;
    if (reading.open || knownGood.open) {
        comparison.agrees = reading.open && knownGood.open;
        return comparison;
    }
    const std::int64_t deviation = reading.halfMicros - knownGood.halfMicros;
    comparison.agrees = withinKnownGoodLimit(kind, knownGood.halfMicros, deviation);
    comparison.deviationHalfMicros = deviation;
    // Both are in half-micros, so the ratio needs no unit; a known value of zero leaves the
    // percent unset.
    if (knownGood.halfMicros != 0)
        comparison.deviationPercent =
            100.0 * static_cast<double>(deviation) / static_cast<double>(std::llabs(knownGood.halfMicros));
    return comparison;
}

KnownGoodValues valuesOf(const KnownGoodBoard& board) {
    KnownGoodValues values;
    values.reference = board.reference;
    values.fileName = board.fileName;
    values.savedAtMs = board.savedAtMs;
    for (const MeasurementPoint& point : measurementPoints)
        for (const ReadingKindRow& row : readingKinds)
            values.values[point.index()][static_cast<std::size_t>(row.kind)] =
                parseKindReading(row.kind, board.text(point, row.kind));
    return values;
}

KnownGoodSet::KnownGoodSet(std::span<const KnownGoodBoard> boards) {
    std::vector<KnownGoodValues> values;
    values.reserve(boards.size());
    for (const KnownGoodBoard& board : boards)
        values.push_back(valuesOf(board));
    *this = KnownGoodSet(std::move(values));
}

KnownGoodSet::KnownGoodSet(std::vector<KnownGoodValues> boards)
    : boards_(boardsThatCount(std::move(boards))) {
    std::vector<KindValue> values;
    values.reserve(boards_.size());
    for (const MeasurementPoint& point : measurementPoints) {
        for (const ReadingKindRow& row : readingKinds) {
            values.clear();
            for (const KnownGoodValues& board : boards_)
                if (const std::optional<KindValue>& value = board.value(point, row.kind))
                    values.push_back(*value);
            // Only a pin and kind with at least one reading gets a value, which valueOf needs.
            if (!values.empty())
                values_[point.index()][static_cast<std::size_t>(row.kind)] = valueOf(values);
        }
    }
    for (const KnownGoodValues& board : boards_) {
        names_.push_back(nameOf(board));
        for (const MeasurementPoint& point : measurementPoints) {
            const std::optional<KindValue>& dc = board.value(point, ReadingKind::DcVolts);
            // The DC value is turned back into its exact text so that verdictOf judges it as it
            // judges a field's text.
            if (dc && verdictOf(point, exactText(*dc)) == Verdict::OutOfRange)
                warnings_.push_back(utf8Of(names_.back()) + " reads " +
                                    std::string(point.group().designator) + " pin " +
                                    std::to_string(point.pin) + " out of range");
        }
    }
}

std::vector<KnownGoodBoard> KnownGoodSet::boards() const {
    std::vector<KnownGoodBoard> boards;
    boards.reserve(boards_.size());
    for (const KnownGoodValues& values : boards_) {
        KnownGoodBoard& board = boards.emplace_back();
        board.reference = values.reference;
        board.fileName = values.fileName;
        board.savedAtMs = values.savedAtMs;
        for (const MeasurementPoint& point : measurementPoints)
            for (const ReadingKindRow& row : readingKinds)
                if (const std::optional<KindValue>& value = values.value(point, row.kind))
                    board.text(point, row.kind) = exactText(*value);
    }
    return boards;
}

std::string comparisonInWords(ReadingKind kind, const KnownGoodValue& knownGood, const KindValue& reading) {
    std::string words = knownInWords(kind, knownGood.median) + " on the known-good boards (" +
                        std::to_string(knownGood.boards) + "); this reads ";
    // An open reading reads "OL too" against an open median, else "OL (open)"; a value against an
    // open median is given plainly, without lower or higher.
    if (reading.open)
        return words + (knownGood.median.open ? "OL too" : openInWords());
    if (knownGood.median.open)
        return words + valueInWords(kind, reading);
    const Comparison comparison = compare(kind, reading, knownGood.median);
    const std::int64_t deviation = *comparison.deviationHalfMicros;
    if (deviation == 0)
        return words + "the same";
    // The difference is unsigned, so lower or higher tells the sign.
    words += differenceInWords(kind, deviation) + (deviation < 0 ? " lower" : " higher");
    return comparison.agrees ? words + ", within the limit" : words;
}

std::string comparisonInWords(const KnownGoodSet& set, const MeasurementPoint& point, ReadingKind kind,
                              std::u16string_view text) {
    const std::optional<KnownGoodValue>& known = set.value(point, kind);
    if (!known)
        return {};
    const std::optional<KindValue> reading = parseKindReading(kind, text);
    return reading ? comparisonInWords(kind, *known, *reading) : std::string();
}

std::string percentInWords(double percent) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%+.1f %%", percent);
    return text.data();
}

std::string spreadInWords(ReadingKind kind, const Spread& spread) {
    if (spread.allOpen)
        return "all " + openInWords();
    // A spread with some open names its smallest value; one with none open is the largest less the
    // smallest.
    if (spread.someOpen && spread.smallest)
        return "from " + valueInWords(kind, *spread.smallest) + " to " + openInWords();
    return differenceInWords(kind, spread.halfMicros);
}

std::string knownGoodSetInWords(const KnownGoodSet& set, std::size_t named) {
    if (set.empty())
        return "known good: none";
    const std::size_t boards = set.names().size();
    std::string words = "known good: " + std::to_string(boards) + (boards == 1 ? " board: " : " boards: ");
    // Names go up to `named`, joined by commas; 200 boards with named 2 give "SN 1, SN 2 and 198
    // more".
    for (std::size_t i = 0; i < std::min(boards, named); ++i)
        words += (i == 0 ? "" : ", ") + utf8Of(set.names()[i]);
    if (boards > named)
        words += " and " + std::to_string(boards - named) + " more";
    return words;
}

} // namespace harnvik
