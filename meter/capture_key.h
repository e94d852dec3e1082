#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QKeySequenceEdit;
class QWidget;

namespace harnvik::meter {

// The capture key as remembered in the settings, checked as a key pressed in the capture key field
// is: F2 until the technician picks another, and F2 when the settings hold a key that field would
// refuse, or no key at all (a hand edit, a damaged file).
struct RememberedCaptureKey {
    QKeySequence key;
    QString refusal; // why the settings' key is not taken, naming it; empty when it is
};
RememberedCaptureKey rememberedCaptureKey(const QList<QKeySequence>& taken);
void rememberCaptureKey(const QKeySequence& key);

// The shortcuts of the windows' actions (Ctrl+S, Ctrl+P, Ctrl+N, Ctrl+M…), but for the one given:
// what a capture key must not take from them.
QList<QKeySequence> shortcutsTaken(const QList<QAction*>& actions, const QAction* except);

// Why a key combination cannot be the capture key, in plain words; empty when it can. A key that
// edits text in a field, Tab, Esc and every shortcut already taken are refused.
QString captureKeyProblem(const QKeySequence& key, const QList<QKeySequence>& taken);

// Hands the first key combination pressed in a key sequence edit over at once, instead of the edit
// waiting a second for more keys of a sequence: the capture key is one combination.
class FirstKeyCombination : public QObject {
public:
    FirstKeyCombination(QKeySequenceEdit& edit, std::function<void(const QKeySequence&)> chosen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const QKeySequence&)> chosen_;
};

} // namespace harnvik::meter
