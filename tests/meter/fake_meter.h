#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

// A bench meter on 127.0.0.1 that speaks just enough SCPI for sigrok's scpi-dmm driver to take it
// for an Agilent 34405A (or the model of `identity`): it names itself, reports its function, and
// answers READ? in one of two ways:
// - it measures when asked: it takes the value as READ? comes and answers answerDelayMs later, as a
//   bench meter's integration takes time;
// - latest value: it measures every 200 ms by itself and answers at once with the last measurement
//   finished, as the meters do that sigrok asks for their latest value.
// It can play a probe moving over pins: see play().
class FakeMeter : public QObject {
public:
    enum class Mode : std::uint8_t { MeasuresWhenAsked, LatestValue };
    static constexpr int latestValuePeriodMs = 200;
    // Models that libsigrok 0.5.2's scpi-dmm knows, and asks with INIT or MEAS, then READ?. Later
    // versions ask the Keysight 34465A with FETCH?, which returns its latest finished measurement.
    static constexpr auto measuresWhenAskedModel = "HEWLETT-PACKARD,34401A,0,11-5-2";
    static constexpr auto latestValueModel =
        "Keysight Technologies,34465A,MY57700001,A.02.14-02.40-02.14-00.49-03-01";

    // From atMs on, the value goes in a straight line from where it was to volts over rampMs, and
    // stays; noise up to ± noiseVolts is added to each reading.
    struct ProbeStep {
        int atMs;
        double volts;
        int rampMs = 0;
        double noiseVolts = 0;
    };

    QByteArray identity = "Agilent Technologies,34405A,MY53000001,1.0";
    QByteArray value = "+3.60120000E+00";
    bool alternating = false;
    bool silent = false; // stops answering READ? but keeps the connection open
    int answerDelayMs = 50;

    explicit FakeMeter(Mode mode = Mode::MeasuresWhenAsked)
        : mode_(mode) {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, &FakeMeter::accept);
        if (mode_ == Mode::LatestValue) {
            identity = latestValueModel;
            measuring_ = reading();
            finished_ = measuring_;
            measureClock_.setTimerType(Qt::PreciseTimer);
            measureClock_.setInterval(latestValuePeriodMs);
            connect(&measureClock_, &QTimer::timeout, this, [this] {
                finished_ = measuring_;
                measuring_ = reading();
                sinceFinished_.start();
                answersOfFinished_ = 0;
            });
            measureClock_.start();
            sinceFinished_.start();
        }
    }

    QString device() const {
        return QStringLiteral("scpi-dmm:conn=tcp-raw/127.0.0.1/%1").arg(server_.serverPort());
    }
    void overload() { value = "+9.9E37"; }

    // Plays the steps from now; the value before the first is its own.
    void play(std::vector<ProbeStep> steps) {
        script_ = std::move(steps);
        scriptClock_.start();
    }
    qint64 scriptElapsedMs() const { return scriptClock_.elapsed(); }
    // In latest-value mode: how long ago the last measurement finished, and the most READ? answers one
    // measurement has had.
    qint64 sinceMeasurementFinishedMs() const { return sinceFinished_.elapsed(); }
    int mostAnswersOfOneMeasurement() const { return mostAnswersOfOne_; }

    // The scripted value at a time of the script, without noise.
    double scriptedVolts(qint64 atMs) const {
        double from = script_.empty() ? 0 : script_.front().volts;
        for (std::size_t i = 0; i < script_.size(); ++i) {
            const ProbeStep& step = script_[i];
            if (i + 1 < script_.size() && script_[i + 1].atMs <= atMs) {
                from = step.volts;
                continue;
            }
            if (step.rampMs <= 0 || atMs >= step.atMs + step.rampMs)
                return step.volts;
            const double part = std::max(0.0, static_cast<double>(atMs - step.atMs) / step.rampMs);
            return from + (step.volts - from) * part;
        }
        return from;
    }

private:
    void accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        }
    }

    void answer(QTcpSocket* socket) {
        while (socket->canReadLine()) {
            const QByteArray command = socket->readLine().trimmed();
            if (command == "*IDN?")
                socket->write(identity + '\n');
            else if (command == "*OPC?")
                socket->write("1\n");
            else if (command == "CONF?")
                socket->write(alternating ? "\"VOLT:AC +1.000000E+01,+3.000000E-06\"\n"
                                          : "\"VOLT +1.000000E+01,+3.000000E-06\"\n");
            else if (command.startsWith("READ?") && !silent && mode_ == Mode::LatestValue) {
                socket->write(finished_ + '\n');
                mostAnswersOfOne_ = std::max(mostAnswersOfOne_, ++answersOfFinished_);
            } else if (command.startsWith("READ?") && !silent)
                QTimer::singleShot(answerDelayMs, Qt::PreciseTimer, socket,
                                   [socket, measured = reading()] { socket->write(measured + '\n'); });
        }
    }

    QByteArray reading() {
        if (script_.empty())
            return value;
        const qint64 at = scriptClock_.elapsed();
        const auto step =
            std::find_if(script_.rbegin(), script_.rend(), [at](const ProbeStep& s) { return s.atMs <= at; });
        const double noise = step == script_.rend() ? 0 : step->noiseVolts;
        std::uniform_real_distribution<double> spread(-noise, noise);
        const double volts = scriptedVolts(at) + (noise > 0 ? spread(random_) : 0);
        return (volts >= 0 ? QByteArray("+") : QByteArray()) + QByteArray::number(volts, 'E', 8);
    }

    const Mode mode_;
    QTimer measureClock_;
    QByteArray measuring_; // the value taken as the measurement under way began
    QByteArray finished_;
    QElapsedTimer sinceFinished_;
    int answersOfFinished_ = 0;
    int mostAnswersOfOne_ = 0;
    QTcpServer server_;
    std::vector<ProbeStep> script_;
    QElapsedTimer scriptClock_;
    std::minstd_rand random_{16};
};
