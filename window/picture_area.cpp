#include "window/picture_area.h"

#include "core/text.h"
#include "window/layout.h"
#include "window/picture_sizes.h"

#include <QPainter>

#include <future>
#include <string>

namespace harnvik {

PictureArea::PictureArea(QWidget* parent, const QString& picturePath)
    : QFrame(parent)
    , picturePath_(picturePath) {
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    static_assert(layout::pictureBorderPixels == 2, "a sunken panel is two pixels wide");
    setFocusPolicy(Qt::StrongFocus);
}

void PictureArea::decodeAhead(int scale) {
    if (picturePath_.isEmpty())
        return;
    decodingScale_ = scale;
    decoding_ = std::async(std::launch::async, [file = fileFor(scale)] { return QImage(file); });
}

QString PictureArea::fileFor(int scale) const {
    return fromUtf8(pictures::pictureFile(picturePath_.chopped(4).toStdString(), scale));
}

// A picture that failed to load is not tried again until the screen's scale changes: it would fail
// again.
void PictureArea::loadPicture(int scale) {
    loadedScale_ = scale;
    picture_ = QPixmap();
    if (picturePath_.isEmpty())
        return;
    if (decoding_.valid() && decodingScale_ == scale) {
        const QImage decoded = decoding_.get();
        if (!decoded.isNull())
            picture_ = QPixmap::fromImage(decoded);
    } else {
        picture_.load(fileFor(scale)); // through the pixmap cache: the two underside views share one
    }
    if (!picture_.isNull())
        picture_.setDevicePixelRatio(scale);
}

void PictureArea::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    const int scale = scaleFor(devicePixelRatio());
    if (scale != loadedScale_)
        loadPicture(scale);
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.setClipRect(contentsRect());
    // Between 1 and 2 device pixels to the pixel the 2x picture is drawn smaller, and smoothly.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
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

// moc's code for the classes above, compiled here rather than in a file of its own.
#include "moc_picture_area.cpp"
