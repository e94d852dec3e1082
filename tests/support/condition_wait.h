#pragma once

// How long a test waits for something that will happen (a window shown, a file written, a timer's
// tick), in milliseconds: QTRY_*_WITH_TIMEOUT, qWaitForWindowExposed, qWaitFor. It only ends a
// hung test: a slow machine under the sanitizers, beside other load, may take many seconds where
// this one takes a few milliseconds, and no test may fail for that; QtTest's own defaults (5 s) are
// too short for it. A QTRY_* that fails looks twice as long again before it says so, so a minute
// keeps a failing test within ctest's guard (cmake/HarnvikQtTest.cmake).
namespace harnvik::testing {

inline constexpr int conditionWaitMs = 60'000;

} // namespace harnvik::testing
