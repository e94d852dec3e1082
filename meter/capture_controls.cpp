/*
 * Builds the capture widgets on the meter window and wires them to a CaptureFlow it owns. Presses
 * of Capture or the capture key go to the flow. The flow's captureEnded drives the tone and clears
 * the key's problem line, and its unpowered captures move the guide on. Sound and hands-free are
 * read from and saved to Settings, and tones exist only while the window is shown with Sound on.
 * setCaptureAction must be called before a typed key can be chosen; showState refreshes the
 * button's key name and the flow's hints.
 */
#include "meter/capture_controls.h"

#include "core/fitted_label.h"
#include "core/guide.h"
#include "core/settings.h"
#include "meter/capture_flow.h"
#include "meter/capture_key.h"
#include "meter/capture_tones.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QPushButton>

namespace harnvik::meter {

// Parented to the window, so these controls are deleted with it; the flow is a child of this
// object.
CaptureControls::CaptureControls(Guide& guide, Board& board, MeterSession& session, QWidget& window)
    : QObject(&window)
    , guide_(guide)
    , window_(window)
    , flow_(new CaptureFlow(board, session, this)) {
    connect(flow_, &CaptureFlow::said, this, &CaptureControls::said);
    connect(flow_, &CaptureFlow::captureEnded, this, &CaptureControls::captureEnded);
    // Any end of a capture, whether entered or refused, clears a refused-key message left in the
    // key's line.
    connect(flow_, &CaptureFlow::captureEnded, this, [this] { captureKeyProblem_->setFullText({}); });
    connect(flow_, &CaptureFlow::waitingChanged, this, &CaptureControls::waitingChanged);
    connect(flow_, &CaptureFlow::unpoweredCaptured, &guide_, &Guide::moveOnFrom);
    // Tones play from this object's own captureEnded, which repeats the flow's, so listeners here
    // and the tone see the same end.
    connect(this, &CaptureControls::captureEnded, this, &CaptureControls::playTone);

    captureButton_ = new QPushButton(QStringLiteral("Capture (F2)"), &window);
    captureButton_->setObjectName(QStringLiteral("capture"));
    soundRow_ = buildSoundRow();
    handsFree_ = new QCheckBox(QStringLiteral("Capture steady readings by themselves"), &window);
    handsFree_->setObjectName(QStringLiteral("handsFree"));
    handsFree_->setChecked(Settings::handsFree());
    // The flow gets the saved hands-free state at once, before any toggle can fire.
    flow_->setHandsFree(handsFree_->isChecked());
    handsFreeHint_ = new FittedLabel(1, &window);
    handsFreeHint_->setObjectName(QStringLiteral("handsFreeHint"));
    captureKey_ = new QKeySequenceEdit(&window);
    captureKey_->setObjectName(QStringLiteral("captureKey"));
    captureKeyProblem_ = new FittedLabel(2, &window);
    captureKeyProblem_->setObjectName(QStringLiteral("captureKeyProblem"));

    connect(captureButton_, &QPushButton::clicked, this, &CaptureControls::capture);
    connect(handsFree_, &QCheckBox::toggled, this, [this](bool on) {
        Settings::setHandsFree(on);
        flow_->setHandsFree(on);
        showState();
    });
    new FirstKeyCombination(*captureKey_, [this](const QKeySequence& key) { chooseCaptureKey(key); });
}

// "Sound", on unless turned off, and remembered, with a word beside it when there is no sound: in
// a line of its own, so that it neither hides nor is hidden by what a capture says.
QWidget* CaptureControls::buildSoundRow() {
    auto* row = new QWidget(&window_);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    sound_ = new QCheckBox(QStringLiteral("&Sound"), row);
    sound_->setObjectName(QStringLiteral("sound"));
    sound_->setToolTip(QStringLiteral("A tone for each capture: high in range, two low out of range, "
                                      "lowest when nothing was entered."));
    sound_->setChecked(Settings::sound());
    noSound_ = new FittedLabel(1, row);
    noSound_->setObjectName(QStringLiteral("noSound"));
    layout->addWidget(sound_);
    layout->addWidget(noSound_, 1);
    connect(sound_, &QCheckBox::toggled, this, [this](bool on) {
        Settings::setSound(on);
        // Tones load only with Sound on and the window visible; turning Sound off, or on while the
        // window is hidden, unloads them.
        if (on && window_.isVisible())
            loadTones();
        else
            unloadTones();
    });
    return row;
}

void CaptureControls::capture() {
    captureKeyProblem_->setFullText({}); // a refused key is old news by the next capture
    flow_->captureKeyPressed();
}

void CaptureControls::cancel() {
    flow_->cancel();
}

void CaptureControls::setCaptureAction(QAction* action, const QString& startNotice) {
    captureAction_ = action;
    // Blocking the edit's signals keeps this change made in code from being taken as a key typed
    // by hand.
    const QSignalBlocker quiet(captureKey_);
    captureKey_->setKeySequence(action->shortcut());
    captureKeyProblem_->setFullText(startNotice);
    showState();
}

// One key combination: the first the technician presses, unless it is refused.
void CaptureControls::chooseCaptureKey(const QKeySequence& typed) {
    // Nothing is done before setCaptureAction has given an action, or for an empty sequence.
    if (typed.isEmpty() || captureAction_ == nullptr)
        return;
    // Only the first combination is kept: typing Ctrl+K, Ctrl+C gives Ctrl+K.
    const QKeySequence key(typed[0]);
    const QString problem =
        meter::captureKeyProblem(key, shortcutsTaken(guide_.actions() + window_.actions(), captureAction_));
    captureKeyProblem_->setFullText(problem);
    if (problem.isEmpty()) {
        captureAction_->setShortcut(key);
        rememberCaptureKey(key);
    }
    const QSignalBlocker quiet(captureKey_);
    // The edit then shows the action's key, which is the old one if the new one was refused.
    captureKey_->setKeySequence(captureAction_->shortcut());
    showState();
}

void CaptureControls::showState() {
    // Without an action the button names F2.
    const QString keyName = captureAction_ != nullptr
                                ? captureAction_->shortcut().toString(QKeySequence::NativeText)
                                : QStringLiteral("F2");
    captureButton_->setText(QStringLiteral("Capture (%1)").arg(keyName));
    handsFreeHint_->setFullText(flow_->handsFreeHint(keyName));
    // The steadiness is re-emitted on every refresh, since a hands-free toggle also calls this.
    emit steadinessChanged(flow_->steadiness(), flow_->steadyOnSelectedPin());
}

void CaptureControls::windowShown() {
    if (sound_->isChecked())
        loadTones();
}

void CaptureControls::windowClosed() {
    unloadTones();
}

void CaptureControls::loadTones() {
    // A second load keeps the first CaptureTones.
    if (tones_ != nullptr)
        return;
    tones_ = new CaptureTones(this);
    connect(tones_, &CaptureTones::soundChanged, noSound_, [this](bool hasSound) {
        // The no-sound words show only while the tones report that there is no sound.
        noSound_->setFullText(hasSound ? QString() : QStringLiteral("No sound: no sound server answers."));
    });
}

void CaptureControls::unloadTones() {
    // delete on a null pointer does nothing, so closing the window with no tones loaded just
    // clears the label.
    delete tones_;
    tones_ = nullptr;
    noSound_->setFullText({});
}

void CaptureControls::playTone(CaptureTone tone) {
    // No tone plays while Sound is off or the tones are unloaded.
    if (sound_->isChecked() && tones_ != nullptr)
        tones_->play(tone);
}

} // namespace harnvik::meter

#include "moc_capture_controls.cpp"
