#include "guide/board_record.h"

#include <algorithm>

namespace harnvik {

void BoardRecord::markSaved(const FieldText& fieldText) {
    for (const MeasurementPoint& point : measurementPoints)
        saved_[point.index()] = fieldText(point);
}

int BoardRecord::unsavedCount(const FieldText& fieldText) const {
    return static_cast<int>(std::ranges::count_if(measurementPoints, [&](const MeasurementPoint& point) {
        return fieldText(point) != saved_[point.index()];
    }));
}

void BoardRecord::clear() {
    reference_.clear();
    for (std::string& meter : meters_)
        meter.clear();
    for (std::u16string& text : saved_)
        text.clear();
}

std::string_view sourceInWords(std::u16string_view reading, std::string_view meterModel) {
    if (reading.empty())
        return {};
    return meterModel.empty() ? typedSource : meterModel;
}

} // namespace harnvik
