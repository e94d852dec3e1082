#pragma once

#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <future>

namespace harnvik {

// A picture area: a sunken border two pixels wide around a picture drawn at its natural size from
// the inner top-left corner and cut off at the inner edges. The picture is decoded when first drawn,
// from the 2x file on a screen of more than one device pixel to the pixel, so that it is as sharp as
// the screen allows while keeping its size in the window.
class PictureArea : public QFrame {
    Q_OBJECT
public:
    // `picturePath` names the 1x file; the 2x one has "@2x" before its ".png".
    explicit PictureArea(QWidget* parent, const QString& picturePath = {});

    // Starts decoding the picture for screens of `scale` on another thread, for a picture shown at
    // start-up: building the window and loading the fonts need not wait for the decoder.
    void decodeAhead(int scale);

    // The pictures a screen gets: 2 where it has more than one device pixel to the pixel, else 1.
    static int scaleFor(qreal devicePixelRatio) { return devicePixelRatio > 1 ? 2 : 1; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void loadPicture(int scale);
    QString fileFor(int scale) const;

    QString picturePath_;
    int loadedScale_ = 0; // of picture_, or of the one try that failed; 0 before the first paint
    QPixmap picture_;
    std::future<QImage> decoding_; // from decodeAhead, until the first paint takes it
    int decodingScale_ = 0;
};

// A highlight box: a pure red outline, nothing drawn inside, so the board shows through.
class HighlightBox : public QWidget {
    Q_OBJECT
public:
    explicit HighlightBox(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace harnvik
