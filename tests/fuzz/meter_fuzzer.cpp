// Arbitrary bytes as sigrok-cli's output, cut into chunks as a pipe may deliver them: no line longer
// than the cap comes out, and every value a capture would write is a plain decimal that the guide's
// reading check reads as a number; so is the value of a diode or resistance reading.
#include "guide/reading_check.h"
#include "meter/capture.h"
#include "meter/sigrok_output.h"
#include "meter/steady_reading.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void checkCapturedText(const std::string& text) {
    if (text.empty() || text.back() == '.' || text == "-0")
        std::abort();
    if (text.find('.') != std::string::npos && text.back() == '0')
        std::abort();
    for (const char c : text)
        if (c != '-' && c != '.' && (c < '0' || c > '9'))
            std::abort();
    if (!harnvik::parseReading(std::u16string(text.begin(), text.end())))
        std::abort();
}

void checkLine(std::string_view line) {
    if (line.size() > harnvik::meter::LineSplitter::maxLineLength ||
        line.find('\n') != std::string_view::npos)
        std::abort();
    const std::optional<harnvik::meter::MeterLine> reading = harnvik::meter::parseMeterLine(line);
    if (!reading)
        return;
    // The meter's own text; for overload "OL" and the words after the value, never longer.
    if (reading->display.size() > line.size())
        std::abort();
    if (!reading->overload && line.find(reading->display) == std::string_view::npos)
        std::abort();
    if (!reading->voltsText.empty())
        checkCapturedText(reading->voltsText);
    const harnvik::meter::CaptureResult capture = harnvik::meter::captureFrom(reading, true);
    if (capture.refusal.has_value() == !capture.text.empty())
        std::abort();
    // A reading of a kind has its value in the kind's unit as a plain decimal, unless it is open.
    if (!reading->valueText.empty()) {
        if (!reading->kind || reading->overload)
            std::abort();
        checkCapturedText(reading->valueText);
    }
    // The steady rules read every capturable reading as a number, of every kind when asked to.
    for (const harnvik::meter::KindsRead kinds :
         {harnvik::meter::KindsRead::DcVoltsOnly, harnvik::meter::KindsRead::Every}) {
        harnvik::meter::ReadingHistory history(kinds);
        history.add(*reading, 0);
        const harnvik::meter::TimedReading& newest = *history.newest();
        if (!newest.refusal && !newest.open && !(newest.count > 0))
            std::abort();
        if (newest.open && (newest.refusal || newest.kind == harnvik::ReadingKind::DcVolts))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte sets the size of the chunks the rest arrives in.
    const std::size_t chunk = 1 + data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    harnvik::meter::LineSplitter splitter;
    for (std::size_t at = 0; at < bytes.size(); at += chunk)
        splitter.feed(bytes.substr(at, chunk), checkLine);
    // The first line, too, straight into the parser.
    const std::string_view first = bytes.substr(0, bytes.find('\n'));
    checkLine(first.substr(0, std::min(first.size(), harnvik::meter::LineSplitter::maxLineLength)));
    return 0;
}
