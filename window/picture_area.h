#pragma once

#include <QFrame>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace harnvik {

// A picture area: a sunken border two pixels wide around a picture drawn at its natural size from
// the inner top-left corner and cut off at the inner edges. The picture is decoded when first drawn.
class PictureArea : public QFrame {
    Q_OBJECT
public:
    explicit PictureArea(QWidget* parent, const QString& picturePath = {});

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString picturePath_; // until the first paint loads it
    QPixmap picture_;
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
