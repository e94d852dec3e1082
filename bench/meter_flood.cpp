// How late the guide's 100 ms tick comes while sigrok-cli floods the meter session with readings:
// the window offscreen, the real sigrok-cli's demo device at a chosen sample rate (one line a
// sample), for a few seconds. Prints the tick's intervals and the readings received.
#include "meter/meter_session.h"
#include "tests/support/window_with_board.h"
#include "window/application.h"
#include "window/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    harnvik::prepareApplication();
    const QString rate = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("10000");
    constexpr int measureMs = 5000;

    harnvik::testing::WindowWithBoard window;
    window.show();
    harnvik::meter::MeterSession session;
    session.setAcquisitionOptions({QStringLiteral("--channels"), QStringLiteral("A0"),
                                   QStringLiteral("--config"), QStringLiteral("samplerate=") + rate});
    session.connectTo(QStringLiteral("demo"));

    auto* timer1 = window.findChild<QTimer*>(QStringLiteral("Timer1"));
    std::vector<qint64> intervals;
    QElapsedTimer clock;
    qint64 lastTick = -1;
    std::uint64_t readingsAtStart = 0;
    QObject::connect(&session, &harnvik::meter::MeterSession::readingReceived, &app, [&] {
        if (clock.isValid())
            return;
        clock.start(); // measure from the first reading on
        readingsAtStart = session.readingCount();
        QTimer::singleShot(measureMs, &app, &QCoreApplication::quit);
    });
    QObject::connect(timer1, &QTimer::timeout, &app, [&] {
        if (!clock.isValid())
            return;
        const qint64 now = clock.nsecsElapsed() / 1000;
        if (lastTick >= 0)
            intervals.push_back(now - lastTick);
        lastTick = now;
    });
    QTimer::singleShot(measureMs + 15000, &app, [] {
        std::fputs("meter_flood: no reading from sigrok-cli\n", stderr);
        QCoreApplication::exit(1);
    });
    if (QApplication::exec() != 0 || intervals.empty())
        return 1;

    std::sort(intervals.begin(), intervals.end());
    const auto ms = [](qint64 us) { return static_cast<double>(us) / 1000.0; };
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    std::printf("sigrok-cli demo at samplerate=%s: %.0f readings/s received\n", qPrintable(rate),
                static_cast<double>(session.readingCount() - readingsAtStart) / seconds);
    std::printf("tick interval over %zu ticks: min %.1f ms, median %.1f ms, max %.1f ms (nominal 100 ms)\n",
                intervals.size(), ms(intervals.front()), ms(intervals[intervals.size() / 2]),
                ms(intervals.back()));
    return 0;
}
