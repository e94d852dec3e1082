// Draws the README's screenshot: the real window, offscreen, with a few readings typed and a pin
// selected, saved as a PNG at the path given.
#include "guide/measurement_table.h"
#include "window/application.h"
#include "window/main_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: harnvik_screenshot OUTPUT.png\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    harnvik::prepareApplication();
    harnvik::Board board;
    harnvik::MainWindow window(board);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    const std::pair<const char*, const char*> readings[] = {
        {"IC503_1", "3.58"}, {"IC503_2", "3.61"}, {"IC503_3", "3.6"},  {"IC503_4", "0.01"},
        {"IC503_5", "3.59"}, {"IC503_6", "2.1"},  {"IC303_1", "12.1"}, {"IC303_3", "5.02"},
    };
    for (const auto& [field, reading] : readings)
        window.findChild<QLineEdit*>(field)->setText(reading);
    QTest::mouseMove(window.findChild<QLineEdit*>("IC503_6"), QPoint(5, 5));
    QTest::qWait(250); // two ticks
    if (!window.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "harnvik_screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
