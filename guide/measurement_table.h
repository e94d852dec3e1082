#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace harnvik {

// The board this guide is for, as its window's title and the history name it.
inline constexpr std::string_view boardModelName = "Brevatine";

// A short name composed at compile time ("Measure Pin 18 on IC502" is the longest).
class FixedText {
public:
    constexpr FixedText(std::initializer_list<std::string_view> parts) {
        for (const std::string_view part : parts) {
            for (const char c : part) {
                if (size_ == chars_.size())
                    throw std::length_error("FixedText too short");
                chars_[size_++] = c;
            }
        }
    }
    constexpr std::string_view view() const { return {chars_.data(), size_}; }

private:
    std::array<char, 24> chars_{};
    std::size_t size_ = 0;
};

// The decimal digits of a pin number; pins run from 1 to 18.
constexpr std::string_view pinDigits(int pin) {
    constexpr std::string_view digits = "123456789101112131415161718";
    if (pin < 1 || pin > 18)
        throw std::out_of_range("pin number");
    return pin < 10 ? digits.substr(static_cast<std::size_t>(pin - 1), 1)
                    : digits.substr(9 + 2 * static_cast<std::size_t>(pin - 10), 2);
}

// A voltage in thousandths of a volt, parsed from a bound written as in the table ("2.8", "15").
constexpr std::int64_t millivolts(std::string_view text) {
    std::int64_t whole = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] != '.'; ++i) {
        if (text[i] < '0' || text[i] > '9')
            throw std::invalid_argument("bound");
        whole = whole * 10 + (text[i] - '0');
    }
    std::int64_t fraction = 0;
    int fractionDigits = 0;
    for (++i; i < text.size(); ++i, ++fractionDigits) {
        if (text[i] < '0' || text[i] > '9' || fractionDigits == 3)
            throw std::invalid_argument("bound");
        fraction = fraction * 10 + (text[i] - '0');
    }
    for (; fractionDigits < 3; ++fractionDigits)
        fraction *= 10;
    return whole * 1000 + fraction;
}

// A pin's acceptance test. Both bounds are exclusive.
struct RangeRule {
    enum class Kind : std::uint8_t { Between, Below };
    Kind kind;
    std::int64_t lowMillivolts;  // unused for Below
    std::int64_t highMillivolts; // the bound of Below
};

constexpr RangeRule between(std::string_view low, std::string_view high) {
    return {RangeRule::Kind::Between, millivolts(low), millivolts(high)};
}
constexpr RangeRule below(std::string_view bound) {
    return {RangeRule::Kind::Below, 0, millivolts(bound)};
}

// The picture areas that show the board: the component side, and the underside shown in two areas
// that differ only in the highlight box each holds, IC503's or IC521's.
enum class BoardView : std::uint8_t { ComponentSide, UndersideIC503, UndersideIC521 };

enum class Component : std::uint8_t { IC503, IC521, IC506, IC507, IC502, Q304, IC303, IC302 };
inline constexpr std::size_t componentCount = 8;

struct PointGroup {
    Component component;
    std::string_view designator;
    std::string_view frame;
    std::string_view frameCaption;
    std::string_view box;
    BoardView boxView;
};

// In the order of the Component enumeration.
inline constexpr auto pointGroups = [] {
    using enum Component;
    using enum BoardView;
    return std::array<PointGroup, componentCount>{{
        {IC503, "IC503", "Frame1", "IC503 - ADPCM", "IC503_Box", UndersideIC503},
        {IC521, "IC521", "Frame2", "IC521 - CD-AUDIO", "IC521_Box", UndersideIC521},
        {IC506, "IC506", "Frame4", "IC506 - DIN", "IC506_Box", ComponentSide},
        {IC507, "IC507", "Frame5", "IC507 - Headphone Amp", "IC507_Box", ComponentSide},
        {IC502, "IC502", "Frame3", "IC502 (Holethrew) ADPCM GEN", "IC502_Box", ComponentSide},
        {Q304, "Q304", "Frame7", "Q304 - SOT23 Regulator", "Q304_Box", ComponentSide},
        {IC303, "IC303", "Frame6", "IC302, 303 Power Regulators", "IC303_Box", ComponentSide},
        {IC302, "IC302", "Frame6", "IC302, 303 Power Regulators", "IC302_Box", ComponentSide},
    }};
}();

constexpr const PointGroup& groupOf(Component component) {
    return pointGroups[static_cast<std::size_t>(component)];
}

struct PointRow {
    Component component;
    int pin;
    std::string_view valueLabel;
    RangeRule rule;
};

// The 45 measurement points in tab order, as the technician meets them in the window.
inline constexpr auto pointRows = [] {
    using enum Component;
    return std::array<PointRow, 45>{{
        {IC503, 1, "V ~3.6V", between("2.8", "4.3")},
        {IC503, 2, "V ~3.6V", between("2.8", "4.3")},
        {IC503, 3, "V ~3.6V to Pin 5", between("2.8", "4.3")},
        {IC503, 4, "GND", below("0.3")},
        {IC503, 5, "V ~3.6V to Pin 3", between("2.8", "4.3")},
        {IC503, 6, "V ~3.6V", between("2.8", "4.3")},
        {IC503, 7, "V ~3.6V", between("2.8", "4.3")},
        {IC503, 8, "V ~7.3V", between("6.8", "8.6")},
        {IC521, 1, "V ~3.6V", between("2.8", "4.3")},
        {IC521, 2, "V ~3.6V", between("2.8", "4.3")},
        {IC521, 3, "V ~3.6V to Pin 5", between("2.8", "4.3")},
        {IC521, 4, "GND", below("0.3")},
        {IC521, 5, "V ~3.6V to Pin 3", between("2.8", "4.3")},
        {IC521, 6, "V ~3.6V", between("2.8", "4.3")},
        {IC521, 7, "V ~3.6V", between("2.8", "4.3")},
        {IC521, 8, "V ~7.3V", between("6.8", "8.6")},
        {IC506, 1, "V ~3.6V", between("2.8", "4.3")},
        {IC506, 2, "V ~3.6V", between("2.8", "4.3")},
        {IC506, 3, "V ~3.6V to Pin 5", between("2.8", "4.3")},
        {IC506, 4, "GND", below("0.3")},
        {IC506, 5, "V ~3.6V to Pin 3", between("2.8", "4.3")},
        {IC506, 6, "V ~3.6V", between("2.8", "4.3")},
        {IC506, 7, "V ~3.6V", between("2.8", "4.3")},
        {IC506, 8, "V ~7.3V", between("6.8", "8.6")},
        {IC507, 1, "V ~3.98V", between("3.4", "4.6")},
        {IC507, 2, "V ~3.98V", between("3.4", "4.6")},
        {IC507, 3, "V ~3.6V", between("2.8", "4.3")},
        {IC507, 4, "GND", below("0.3")},
        {IC507, 5, "V ~3.6V", between("2.8", "4.3")},
        {IC507, 6, "V ~3.98V", between("3.4", "4.6")},
        {IC507, 7, "V ~3.98V", between("3.4", "4.6")},
        {IC507, 8, "V ~7.3V", between("6.8", "8.6")},
        {IC502, 1, "V ~5.0V", between("4.5", "5.6")},
        {IC502, 2, "GND", below("0.3")},
        {IC502, 3, "V ~5.0V", between("4.5", "5.6")},
        {IC502, 9, "GND", below("0.3")},
        {IC502, 12, "GND", below("0.3")},
        {IC502, 18, "V ~5.0V", between("4.5", "5.6")},
        {Q304, 1, "V ~8.0V", between("7.8", "8.2")},
        {Q304, 2, "V ~7.3V", between("6.9", "7.6")},
        {Q304, 3, "V ~8.2V", between("7.9", "8.4")},
        {IC303, 1, "V 9-14V IN", between("8", "15")},
        {IC303, 3, "V 5V OUT", between("4.7", "5.3")},
        {IC302, 1, "V 9-14 IN", between("8", "15")},
        {IC302, 3, "V 5V OUT", between("4.7", "5.3")},
    }};
}();

// One pin: a row of the table with the names that follow from its designator and pin number.
struct MeasurementPoint {
    constexpr MeasurementPoint(const PointRow& row, int tabPosition)
        : component(row.component)
        , pin(row.pin)
        , tabPosition(tabPosition)
        , valueLabel(row.valueLabel)
        , rule(row.rule)
        , field_{groupOf(row.component).designator, "_", pinDigits(row.pin)}
        , pinLabel_{"Pin ", pinDigits(row.pin)}
        , pinName_{groupOf(row.component).designator, " pin ", pinDigits(row.pin)}
        , prompt_{"Measure Pin ", pinDigits(row.pin), " on ", groupOf(row.component).designator}
        , pinPicture_{groupOf(row.component).designator, "_", pinDigits(row.pin), "PIC"} {}

    Component component;
    int pin;
    int tabPosition; // 1 to 45
    std::string_view valueLabel;
    RangeRule rule;

    constexpr const PointGroup& group() const { return groupOf(component); }
    constexpr std::string_view field() const { return field_.view(); }       // "IC503_7"
    constexpr std::string_view pinLabel() const { return pinLabel_.view(); } // "Pin 7"
    // The pin in words wherever it is named to the technician: a screen reader, a message, a report.
    constexpr std::string_view pinName() const { return pinName_.view(); }       // "IC503 pin 7"
    constexpr std::string_view prompt() const { return prompt_.view(); }         // "Measure Pin 7 on IC503"
    constexpr std::string_view pinPicture() const { return pinPicture_.view(); } // "IC503_7PIC"
    constexpr std::size_t index() const { return static_cast<std::size_t>(tabPosition - 1); }

private:
    FixedText field_;
    FixedText pinLabel_;
    FixedText pinName_;
    FixedText prompt_;
    FixedText pinPicture_;
};

namespace detail {
consteval std::array<MeasurementPoint, pointRows.size()> makePoints() {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<MeasurementPoint, pointRows.size()>{
            MeasurementPoint(pointRows[I], static_cast<int>(I) + 1)...};
    }
    (std::make_index_sequence<pointRows.size()>{});
}
} // namespace detail

inline constexpr std::array<MeasurementPoint, 45> measurementPoints = detail::makePoints();
static_assert(measurementPoints.size() == 45);

// The points of one component, in pin order: they stand together in the table.
constexpr std::span<const MeasurementPoint> pointsOf(const PointGroup& group) {
    std::size_t first = 0;
    while (first < measurementPoints.size() && measurementPoints[first].component != group.component)
        ++first;
    std::size_t end = first;
    while (end < measurementPoints.size() && measurementPoints[end].component == group.component)
        ++end;
    return std::span(measurementPoints).subspan(first, end - first);
}

static_assert(
    [] {
        std::size_t total = 0;
        for (const PointGroup& group : pointGroups)
            total += pointsOf(group).size();
        return total == measurementPoints.size();
    }(),
    "each component's points stand together in the table");

// Exact look-ups: whole text, case-sensitive; nullptr when nothing matches.
const MeasurementPoint* pointByField(std::string_view field);
const PointGroup* groupByDesignator(std::string_view designator);

// Whether a text of 16-bit units equals an ASCII text unit by unit.
bool equalsAscii(std::u16string_view text, std::string_view ascii);

} // namespace harnvik
