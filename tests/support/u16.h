#pragma once

#include <string>
#include <string_view>

namespace harnvik::testing {

// An ASCII text as the UTF-16 the window's fields hold.
inline std::u16string u16(std::string_view ascii) {
    return {ascii.begin(), ascii.end()};
}

} // namespace harnvik::testing
