#pragma once

#include "guide/measurement_table.h"
#include "guide/reading_check.h"

#include <string>
#include <string_view>

namespace harnvik {

// What the guide's logic does to the window. The window's controls hold what the tick reads: the
// fields' texts and the prompt line, whose text doubles as the selected pin; the board model follows
// them.
class PanelAccess {
public:
    virtual ~PanelAccess() = default;

    virtual std::u16string fieldText(const MeasurementPoint& point) const = 0;
    virtual void setFieldColour(const MeasurementPoint& point, StoredColour colour) = 0;

    virtual std::u16string promptCaption() const = 0;
    virtual void setPromptCaption(std::string_view prompt) = 0;

    // Only the underside views are ever shown or hidden; the component side stays visible below them.
    virtual void setUndersideVisible(BoardView view, bool visible) = 0;
    virtual void setPinPictureVisible(const MeasurementPoint& point, bool visible) = 0;
    virtual void setBoxVisible(const PointGroup& group, bool visible) = 0;

protected:
    PanelAccess() = default;
    PanelAccess(const PanelAccess&) = default;
    PanelAccess& operator=(const PanelAccess&) = default;
};

} // namespace harnvik
