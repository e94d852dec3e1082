#pragma once

#include <QObject>

class QWidget;

namespace harnvik {

// SIGTERM (the desktop's logout, a shutdown), SIGHUP (the terminal gone) and SIGINT (Ctrl+C) end the
// program as a close of the guide's window does: what is unsaved is kept for the next start and the
// meter's processes are ended. The signal only writes a byte into a pipe; the close itself runs on
// the window's thread, in whatever event loop runs then (a question's, a dialog's). Dialogs then open
// return at once. Where POSIX signals do not exist, nothing is installed.
class EndOnSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers for as long as it lives, which is within the guide's life; the guide is the
    // window whose close ends the program.
    explicit EndOnSignals(QWidget& guide);
    ~EndOnSignals() override;
    EndOnSignals(const EndOnSignals&) = delete;
    EndOnSignals& operator=(const EndOnSignals&) = delete;

    // Whether a signal has asked the program to end: then main neither shows the guide nor waits.
    bool endAsked() const { return endAsked_; }

private:
    void end();

    QWidget& guide_;
    bool endAsked_ = false;
};

} // namespace harnvik
