#include "window/picture_area.h"

#include "window/layout.h"

#include <QPainter>

namespace harnvik {

PictureArea::PictureArea(QWidget* parent, const QString& picturePath)
    : QFrame(parent)
    , picturePath_(picturePath) {
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    static_assert(layout::pictureBorderPixels == 2, "a sunken panel is two pixels wide");
    setFocusPolicy(Qt::StrongFocus);
}

void PictureArea::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (picture_.isNull() && !picturePath_.isEmpty()) {
        picture_.load(picturePath_);
        picturePath_.clear(); // one try: a picture that failed to load fails again
    }
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.setClipRect(contentsRect());
    painter.drawPixmap(contentsRect().topLeft(), picture_);
}

HighlightBox::HighlightBox(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HighlightBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const int line = layout::boxBorderPixels;
    const QColor red(255, 0, 0);
    painter.fillRect(0, 0, w, line, red);
    painter.fillRect(0, h - line, w, line, red);
    painter.fillRect(0, line, line, h - 2 * line, red);
    painter.fillRect(w - line, line, line, h - 2 * line, red);
}

} // namespace harnvik
