#pragma once

#include <QAnyStringView>

namespace harnvik::meter {

// A choice remembered in the settings: exactly `true` or `false` there, as QSettings writes it.
// Anything else (a hand edit, a damaged file) is the default: "maybe" must not connect, nor
// "garbage" capture by itself.
bool rememberedFlag(QAnyStringView key, bool byDefault);

} // namespace harnvik::meter
