/*
 * Matches a device and its scanned model against the latest-value table, by the driver before the
 * first ':' and one whole space-separated word of the model; the wait is that entry's period, or 0
 * when none matches.
 */
#include "meter/latest_value_meters.h"

#include <algorithm>

namespace harnvik::meter {

namespace {

// "Agilent Technologies 34405A 1.0" holds "34405A", while "34405AX" would not.
bool hasWord(std::string_view text, std::string_view word) {
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(' '), text.size());
        if (text.substr(0, end) == word)
            return true;
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return false;
}

} // namespace

const LatestValueMeter* latestValueMeter(std::string_view device, std::string_view model) {
    // Without a ':', find gives npos and the whole device is the driver.
    const std::string_view driver = device.substr(0, device.find(':'));
    const auto* found = std::ranges::find_if(latestValueMeters, [&](const LatestValueMeter& meter) {
        return meter.driver == driver && hasWord(model, meter.model);
    });
    return found == latestValueMeters.end() ? nullptr : found;
}

std::int64_t latestValueWaitMs(std::string_view device, std::string_view model) {
    const LatestValueMeter* meter = latestValueMeter(device, model);
    return meter == nullptr ? 0 : meter->periodMs;
}

} // namespace harnvik::meter
