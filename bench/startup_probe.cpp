// Starts the guide's window as the program does ("guide"), or the guide connecting to sigrok-cli's
// demo device as with --meter ("meter"), or a bare Qt window of the same size ("bare"), or the bare
// window with one line of text ("text", which loads the font database as any window with text
// must), waits until it is shown, prints the process's resident memory in kilobytes and exits.
#include "meter/meter_window.h"
#include "tests/support/resident_memory.h"
#include "window/application.h"
#include "window/main_window.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    const bool bare = argc > 1 && std::strcmp(argv[1], "bare") == 0;
    const bool text = argc > 1 && std::strcmp(argv[1], "text") == 0;
    QApplication app(argc, argv);
    harnvik::prepareApplication();
    std::unique_ptr<QWidget> window;
    if (bare || text) {
        window = std::make_unique<QWidget>();
        window->resize(801, 690);
        if (text)
            new QLabel(QStringLiteral("Harnvik"), window.get());
        window->show();
    } else {
        auto guide = std::make_unique<harnvik::MainWindow>();
        auto* meter = new harnvik::meter::MeterController(*guide);
        guide->showCentred();
        if (argc > 1 && std::strcmp(argv[1], "meter") == 0)
            meter->connectAtStart(QStringLiteral("demo"));
        window = std::move(guide);
    }
    if (!QTest::qWaitForWindowExposed(window.get()))
        return 1;
    QApplication::processEvents();
    std::printf("%ld\n", residentKilobytes());
    return 0;
}
