#include "window/application.h"
#include "window/main_window.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (!harnvik::displayAvailable()) {
        std::fputs("harnvik: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    harnvik::prepareApplication();
    harnvik::MainWindow window;
    window.showCentred();
    return QApplication::exec();
}
