#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

class QProcess;

namespace harnvik::meter {

// The running sigrok-cli processes of one owner, and their clean-up. Each runs as a child that
// dies with this program, even when the program is killed, and in a process group of its own: a
// wrapper script that does not exec leaves its sigrok-cli in that group, and ending the group ends
// both. When sigrok-cli ends, whatever it left in its group is ended too. None outlives this
// object: its destructor stops every one still running and waits for it.
class SigrokProcesses : public QObject {
    Q_OBJECT
public:
    // How one is stopped: an acquisition is asked first (one byte on its input), so that it closes
    // the meter's port; a scan or a listing is simply ended.
    enum class Stop : std::uint8_t { AskFirst, End };

    static constexpr int stopGraceMs = 1000;

    explicit SigrokProcesses(QObject* parent = nullptr);
    ~SigrokProcesses() override;
    SigrokProcesses(const SigrokProcesses&) = delete;
    SigrokProcesses& operator=(const SigrokProcesses&) = delete;

    // A process of this owner's, not yet started.
    QProcess* make(Stop stop);
    void start(QProcess& process, const QString& program, const QStringList& arguments);
    // Ends it and its group at once, as one that prints without end must be.
    static void kill(QProcess& process);
    // Stops it without waiting: asked, as its Stop says, then terminated after the grace and killed
    // after twice it; deleted once it has ended. Its connections go with it, and its output is no
    // longer read.
    void retire(QProcess* process);
    // Stops every one still running now, and waits for each: asked, then killed with its group; their
    // output is no longer read.
    void stopAll();

    // What Qt holds of its output, read and not yet taken, on both channels.
    static qint64 heldOutput(QProcess& process);
    // The grace retire() gives, stopGraceMs unless a test watching a retired process lengthens it.
    void setRetireGraceMs(int graceMs) { retireGraceMs_ = graceMs; }

private:
    int retireGraceMs_ = stopGraceMs;
};

} // namespace harnvik::meter
