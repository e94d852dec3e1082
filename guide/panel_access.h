#pragma once

#include "guide/measurement_table.h"
#include "guide/reading_check.h"

#include <string_view>

namespace harnvik {

// What the guide's logic writes to the window. The window shows the board model and reads nothing
// back through here: the colours, the prompt line and the pictures all come from the model.
class PanelAccess {
public:
    virtual ~PanelAccess() = default;

    virtual void setFieldColour(const MeasurementPoint& point, StoredColour colour) = 0;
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
