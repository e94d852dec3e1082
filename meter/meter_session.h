#pragma once

#include "core/text.h"
#include "meter/sigrok_listings.h"
#include "meter/sigrok_output.h"
#include "meter/sigrok_processes.h"
#include "meter/steady_reading.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class QTimer;

namespace harnvik::meter {

class InProgramMeter;

inline constexpr auto sigrokProgram = "sigrok-cli";

// The plain-words message for a sigrok-cli that could not be started at all.
QString sigrokMissingMessage(const QString& program);

// How sigrok-cli ended: "sigrok-cli ended with exit status 1.", "… with signal 9 (SIGKILL)."
QString sigrokEndedMessage(int exitCode, QProcess::ExitStatus exitStatus);

// A connection to one meter through a sigrok-cli child process: first a scan that names the model,
// then continuous acquisition whose lines are parsed as they arrive. When sigrok-cli exits, or no
// reading comes for a while, it is stopped and started again after a pause, until disconnected.
// A meter once found is not scanned for again: a new attempt starts the acquisition straight away,
// and waits for its first reading about as long as the meter took to give one before.
class MeterSession : public QObject {
    Q_OBJECT
public:
    enum class State : std::uint8_t { Disconnected, Connecting, Measuring, Reconnecting };

    // The pause before the next attempt after sigrok-cli ended by itself: it keeps a sigrok-cli that
    // fails at once from being started in a tight loop. An attempt the watchdog ended has already
    // taken its time, and the next follows sooner.
    static constexpr int retryDelayMs = 1000;
    static constexpr int retryAfterSilenceMs = 250;
    static constexpr int silenceAfterReadingMs = 3000;
    // Until a meter has given a reading: a Bluetooth meter can take seconds to its first.
    static constexpr int silenceAtStartMs = 15000;
    // Once it has, an attempt waits for its first reading twice as long as the slowest first
    // reading of this connection, but never less than this.
    static constexpr int shortestSilenceAtStartMs = 1000;
    static constexpr int stopGraceMs = SigrokProcesses::stopGraceMs;

    explicit MeterSession(QObject* parent = nullptr);
    ~MeterSession() override;
    MeterSession(const MeterSession&) = delete;
    MeterSession& operator=(const MeterSession&) = delete;

    void setProgram(const QString& program) { program_ = program; }
    QString program() const { return program_; }
    // Further options for the acquisition, such as {"--config", "samplerate=10000"}.
    void setAcquisitionOptions(const QStringList& options) { acquisitionOptions_ = options; }

    // A meter inside the program, connected to by its own device name instead of through sigrok-cli.
    void setInProgramMeter(InProgramMeter* meter);

    // DEVICE as sigrok-cli takes it after -d: "uni-t-ut61e-ser:conn=/dev/ttyUSB0", or the device of
    // the meter inside the program.
    void connectTo(const QString& device);
    void disconnectMeter();

    State state() const { return state_; }
    QString device() const { return device_; }
    QString model() const { return model_; }
    // Why there are no readings, in plain words; empty while all is well.
    QString problem() const { return problem_; }

    // The latest reading of the first channel sigrok-cli reported, and its age.
    const std::optional<MeterLine>& latest() const { return latest_; }
    qint64 readingAgeMs() const { return latest_ ? readingClock_.elapsed() : -1; }
    bool hasFreshReading() const;
    // Readings of the first channel since the session was made.
    std::uint64_t readingCount() const { return readingCount_; }

    // Reads at once whatever sigrok-cli has written so far: what it wrote before an event is then
    // dated before it.
    void readWaitingOutput();

    // The recent readings with their arrival times on nowMs()'s clock, for the steady rules.
    const ReadingHistory& history() const { return history_; }
    ReadingHistory& history() { return history_; }
    std::int64_t nowMs() const { return sessionClock_.elapsed(); }
    // How long a reading stays live at the meter's own pace.
    std::int64_t liveForMs() const { return history_.liveForMs(); }

    // The running acquisition's process id, 0 when there is none.
    qint64 acquisitionProcessId() const;
    // How long the current attempt waits for its first reading.
    int silenceAtStartLimitMs() const;

signals:
    void stateChanged();
    void readingReceived();
    // The history's readings were confirmed as no dying sigrok-cli's last line.
    void readingsConfirmed();

private:
    void startAttempt();
    bool readScanOutput();
    void startAcquisition();
    void fail(const QString& problem, int retryAfterMs = retryDelayMs);
    void setState(State state, const QString& problem = {});
    void readAcquisitionOutput();
    void receiveOutput(const QByteArray& bytes);
    bool inProgram() const;
    void stopInProgramMeter();
    void noteErrorOutput(QProcess& process);
    void checkSilence();
    QProcess* newProcess(SigrokProcesses::Stop stop);
    void retire(QProcess*& process);
    void recordReading(const MeterLine& reading, std::int64_t atMs);
    void confirmReadings();
    bool acquisitionRunning() const;

    QString program_ = latin1(sigrokProgram);
    QStringList acquisitionOptions_;
    QString device_;
    QString model_;
    QString problem_;
    QString errorLine_; // sigrok-cli's own words about the current attempt
    State state_ = State::Disconnected;

    QProcess* scan_ = nullptr;
    BoundedListing scanOutput_; // a sigrok-cli gone wrong may print without end
    QProcess* acquisition_ = nullptr;
    InProgramMeter* inProgramMeter_ = nullptr;
    QTimer* retryTimer_ = nullptr;
    QTimer* watchdog_ = nullptr;
    QElapsedTimer attemptClock_; // from the scan's start, then from the acquisition's
    QElapsedTimer readingClock_;

    LineSplitter splitter_;
    std::string channel_; // the first channel of this acquisition; other channels are ignored
    std::optional<MeterLine> latest_;
    bool readingThisAttempt_ = false;
    qint64 slowestFirstReadingMs_ = -1; // of this connection; -1 before its first
    std::uint64_t readingCount_ = 0;
    QElapsedTimer sessionClock_;
    ReadingHistory history_{KindsRead::Every};
    QTimer* confirmTimer_ = nullptr;
    SigrokProcesses* processes_ = nullptr;
};

} // namespace harnvik::meter
