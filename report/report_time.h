#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace harnvik::report {

// A reading's time as the report writes it: "2026-12-14T10:42:07.120+01:00", the local time of the
// instant at the given offset (whole minutes of it), to the millisecond. Empty for an instant
// outside the times a reading can have: after the epoch and before the year 9999.
std::string isoTimeText(std::int64_t atMs, int utcOffsetSeconds);
// The instant of such a text (also with "Z" for the offset, or without milliseconds); nothing for
// any other text or for an instant outside those times.
std::optional<std::int64_t> instantOfIsoTime(std::string_view text);

} // namespace harnvik::report
