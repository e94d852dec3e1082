// The window on a screen of more than one device pixel to the pixel, as QT_SCALE_FACTOR makes the
// offscreen platform pretend (ctest runs this binary with 2, and the caption test with 1.25 and 1.5
// too). Geometry stays in logical pixels; the pictures come from their 2x files.
#include "core/text.h"
#include "tests/support/beside_test_binary.h"
#include "tests/support/condition_wait.h"
#include "tests/support/find_control.h"
#include "tests/support/window_with_board.h"
#include "window/application.h"
#include "window/layout.h"
#include "window/main_window.h"
#include "window/picture_sizes.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionGroupBox>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

using namespace harnvik;

namespace {

constexpr QRgb pureRed = qRgb(255, 0, 0);

QImage rgb(QImage image) {
    image.setDevicePixelRatio(1);
    return image.convertToFormat(QImage::Format_RGB32);
}

// A committed picture, which the window must show as it is.
QImage asset(const std::string& stem, int scale) {
    return rgb(QImage(besideTestBinary(HARNVIK_ASSETS_DIR) + u'/' +
                      QString::fromStdString(pictures::pictureFile(stem, scale))));
}

// The grab of a control in device pixels.
QImage grabbed(QWidget* widget) {
    return rgb(widget->grab().toImage());
}

// The device pixels that the inner rectangle of a picture area shows, from its grab.
QImage innerPixels(QWidget* area, int scale) {
    const int border = layout::pictureBorderPixels * scale;
    const QImage all = grabbed(area);
    return all.copy(border, border, all.width() - 2 * border, all.height() - 2 * border);
}

// How far to the right a text drawn from x = 0 in this font really inks, in logical pixels, when
// drawn at the screen's device pixel ratio.
double inkRight(const QFont& font, const QString& text, qreal ratio) {
    const int logicalWidth = QFontMetrics(font).horizontalAdvance(text) + 40;
    QImage canvas(static_cast<int>(std::ceil(logicalWidth * ratio)), static_cast<int>(std::ceil(60 * ratio)),
                  QImage::Format_RGB32);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, 0, logicalWidth, 60), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    for (int x = canvas.width() - 1; x >= 0; --x)
        for (int y = 0; y < canvas.height(); ++y)
            if (canvas.pixel(x, y) != qRgb(255, 255, 255))
                return (x + 1) / ratio;
    return 0;
}

} // namespace

class ScaledWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> window;

    template <typename T = QWidget> T* control(const QString& name) const {
        return testing::findControl<T>(*window, name);
    }

    // The screen's ratio, which the picture tests need to be a whole 2.
    int wholeRatio() const {
        const qreal ratio = window->devicePixelRatio();
        if (ratio != 2)
            qFatal("run with QT_SCALE_FACTOR=2, not at a device pixel ratio of %g", ratio);
        return 2;
    }

    // Focusing a field selects its pin, as hovering does; the next tick shows its pictures.
    void select(const QString& fieldName, const QString& shown) {
        control<QLineEdit>(fieldName)->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(control(shown)->isVisible(), testing::conditionWaitMs);
    }

private slots:
    void initTestCase() { prepareApplication(); }

    void init() {
        window = std::make_unique<testing::WindowWithBoard>();
        window->showCentred();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), testing::conditionWaitMs));
    }

    void cleanup() { window.reset(); }

    void geometryStaysInLogicalPixels() {
        QCOMPARE(window->size(), QSize(801, 690));
        QCOMPARE(control("Picture1")->geometry(), QRect(8, 8, 601, 433));
        const int scale = wholeRatio();
        QCOMPARE(control("Picture1")->grab().size(), QSize(601, 433) * scale);
    }

    // A 2x picture pixel is one screen pixel: the board view shows the 2x file's own pixels, which
    // are not the 1x file's pixels doubled, and cuts it where the 1x picture is cut.
    void theBoardViewShowsThe2xPicturePixelForPixel() {
        const int scale = wholeRatio();
        const QImage board = asset("board-component-side", scale);
        QCOMPARE(board.size(), QSize(1196, 858));
        QVERIFY(board != asset("board-component-side", 1).scaled(board.size()));
        const QImage shown = innerPixels(control("Picture1"), scale);
        QCOMPARE(shown.size(), QSize(597, 429) * scale);
        QCOMPARE(shown, board.copy(QRect(QPoint(0, 0), shown.size())));

        window->resize(1200, 900); // resizing scales nothing
        QCOMPARE(innerPixels(control("Picture1"), scale), shown);
    }

    void aCloseUpShowsThe2xPicturePixelForPixel_data() {
        QTest::addColumn<QString>("fieldName");
        QTest::newRow("IC503 pin 7") << "IC503_7";
        QTest::newRow("IC303 pin 1, cut at the bottom") << "IC303_1";
        QTest::newRow("IC502 pin 12") << "IC502_12";
    }

    void aCloseUpShowsThe2xPicturePixelForPixel() {
        QFETCH(QString, fieldName);
        const int scale = wholeRatio();
        select(fieldName, fieldName + "PIC");
        const QImage closeUp = asset("pins/" + fieldName.toStdString(), scale);
        const QImage shown = innerPixels(control(fieldName + "PIC"), scale);
        QCOMPARE(shown.size(), QSize(245, 221) * scale);
        QCOMPARE(shown, closeUp.copy(QRect(QPoint(0, 0), shown.size())));
    }

    // The 1x mark with each pixel doubled, at twice the place of the 1x mark.
    void aSelectedPinsMarkIs436PureRedPixels() {
        const int scale = wholeRatio();
        select(QStringLiteral("IC507_6"), QStringLiteral("IC507_6PIC"));
        const QImage shown = innerPixels(control("IC507_6PIC"), scale);
        QRect reds;
        int count = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) == pureRed) {
                    ++count;
                    reds |= QRect(x, y, 1, 1);
                }
        QCOMPARE(count, 436);
        QCOMPARE(reds.size(), QSize(22, 22));

        const QImage closeUp = asset("pins/IC507_6", 1);
        QRect oneX;
        for (int y = 0; y < closeUp.height(); ++y)
            for (int x = 0; x < closeUp.width(); ++x)
                if (closeUp.pixel(x, y) == pureRed)
                    oneX |= QRect(x, y, 1, 1);
        QCOMPARE(reds.topLeft(), oneX.topLeft() * scale);
    }

    void aBoxLiesAtTwiceItsLogicalPosition_data() {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("component");
        QTest::newRow("IC503 on the underside") << "IC503_2"
                                                << "Picture3" << int(Component::IC503);
        QTest::newRow("IC521 on the underside") << "IC521_2"
                                                << "Picture4" << int(Component::IC521);
        QTest::newRow("IC502 on the component side") << "IC502_2"
                                                     << "Picture1" << int(Component::IC502);
        QTest::newRow("Q304 on the component side") << "Q304_2"
                                                    << "Picture1" << int(Component::Q304);
    }

    void aBoxLiesAtTwiceItsLogicalPosition() {
        QFETCH(QString, fieldName);
        QFETCH(QString, view);
        QFETCH(int, component);
        const int scale = wholeRatio();
        const layout::PixelRect box = layout::toPixels(layout::boxOf(static_cast<Component>(component)).rect);
        select(fieldName, latin1(groupOf(static_cast<Component>(component)).box));
        const QImage shown = grabbed(control(view));
        // In the view's own pixels, past its border; the outline is four logical pixels wide.
        const QRect outline(
            QPoint(box.left + layout::pictureBorderPixels, box.top + layout::pictureBorderPixels) * scale,
            QSize(box.width, box.height) * scale);
        const int line = layout::boxBorderPixels * scale;
        const int middleY = outline.center().y(), middleX = outline.center().x();
        for (int inset = 0; inset < line; ++inset) {
            QCOMPARE(shown.pixel(outline.left() + inset, middleY), pureRed);
            QCOMPARE(shown.pixel(outline.right() - inset, middleY), pureRed);
            QCOMPARE(shown.pixel(middleX, outline.top() + inset), pureRed);
            QCOMPARE(shown.pixel(middleX, outline.bottom() - inset), pureRed);
        }
        for (const QPoint outside :
             {QPoint(outline.left() - 1, middleY), QPoint(outline.right() + 1, middleY),
              QPoint(outline.left() + line, middleY), QPoint(middleX, outline.top() - 1),
              QPoint(middleX, outline.bottom() + 1), outline.center()})
            QVERIFY2(shown.pixel(outside) != pureRed,
                     qPrintable(QStringLiteral("%1,%2").arg(outside.x()).arg(outside.y())));
    }

    // At 1.5 device pixels to the pixel the 2x picture is scaled down, smoothly: what the board view
    // shows is much closer to the 2x picture scaled smoothly to the screen than to the 1x picture
    // scaled up, or to the 2x picture with every third pixel dropped.
    void aFractionalRatioScalesThe2xPictureDownSmoothly() {
        const qreal ratio = window->devicePixelRatio();
        if (ratio != 1.5)
            qFatal("run with QT_SCALE_FACTOR=1.5, not at a device pixel ratio of %g", ratio);
        const QImage shown = grabbed(control("Picture1"));
        const int border = 3;             // two logical pixels
        const QSize screenSize(897, 643); // the 598 x 429 picture at 1.5, rounded down
        const QRect inner(border, border, 894, 640);
        const auto difference = [&](const QImage& scaled) {
            long long sum = 0;
            for (int y = inner.top(); y <= inner.bottom(); ++y)
                for (int x = inner.left(); x <= inner.right(); ++x) {
                    const QRgb a = shown.pixel(x, y);
                    const QRgb b = scaled.pixel(x - border, y - border);
                    sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                           std::abs(qBlue(a) - qBlue(b));
                }
            return static_cast<double>(sum) / (inner.width() * inner.height());
        };
        const QImage twice = asset("board-component-side", 2);
        const double smooth =
            difference(twice.scaled(screenSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        const double fromOne =
            difference(asset("board-component-side", 1)
                           .scaled(screenSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        const double dropped =
            difference(twice.scaled(screenSize, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        qInfo("mean difference per pixel: %.1f from the 2x picture scaled smoothly, %.1f from the 1x "
              "picture, %.1f from the 2x picture with pixels dropped",
              smooth, fromOne, dropped);
        QVERIFY(smooth * 2 < fromOne);
        QVERIFY(smooth * 1.5 < dropped);
    }

    // Every caption, drawn at the screen's ratio, inks within the space laid out for it: font
    // hinting at a fractional ratio must not push a letter past its label or frame.
    void captionsFit() {
        const qreal ratio = window->devicePixelRatio();
        QVERIFY(ratio > 1);
        int checked = 0;
        for (QLabel* label : window->findChildren<QLabel*>()) {
            const double right = inkRight(label->font(), label->text(), ratio);
            QVERIFY2(right <= label->contentsRect().right() + 1,
                     qPrintable(QStringLiteral("%1 \"%2\" inks to %3 of %4")
                                    .arg(label->objectName(), label->text())
                                    .arg(right)
                                    .arg(label->contentsRect().width())));
            ++checked;
        }
        for (QGroupBox* frame : window->findChildren<QGroupBox*>()) {
            QStyleOptionGroupBox option;
            option.initFrom(frame);
            option.text = frame->title();
            option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            const QRect caption =
                frame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
            const double right = caption.left() + inkRight(frame->font(), frame->title(), ratio);
            QVERIFY2(right <= frame->width(), qPrintable(frame->objectName()));
            QVERIFY2(caption.bottom() < 16, "the first row lies below the caption");
            ++checked;
        }
        QCOMPARE(checked, 91 + 1 + 7); // the labels, the prompt line, the frames
        auto* information = control<QLabel>("Information");
        for (const MeasurementPoint& point : measurementPoints)
            QVERIFY2(inkRight(information->font(), latin1(point.prompt()), ratio) <= information->width(),
                     point.prompt().data());
    }
};

QTEST_MAIN(ScaledWindowTest)
#include "scaled_window_test.moc"
