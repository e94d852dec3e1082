#include "meter/remembered_flag.h"

#include <QSettings>
#include <QVariant>

namespace harnvik::meter {

bool rememberedFlag(QAnyStringView key, bool byDefault) {
    const QVariant value = QSettings().value(key);
    // Set in this run, the value is still the bool it was set as; read from the file, it is text.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() != QMetaType::QString)
        return byDefault;
    const QString text = value.toString();
    if (text == QLatin1StringView("true"))
        return true;
    if (text == QLatin1StringView("false"))
        return false;
    return byDefault;
}

} // namespace harnvik::meter
