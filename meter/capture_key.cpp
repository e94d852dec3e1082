#include "meter/capture_key.h"

#include "core/settings.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QWidget>

#include <array>

namespace harnvik::meter {

namespace {

// Keys that move the cursor or change the text in a field, with any modifier (Ctrl+Backspace
// deletes a word, Shift+Left selects).
constexpr std::array<Qt::Key, 15> editingKeys{
    Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return,  Qt::Key_Enter,  Qt::Key_Left,
    Qt::Key_Right,     Qt::Key_Up,     Qt::Key_Down,    Qt::Key_Home,   Qt::Key_End,
    Qt::Key_Space,     Qt::Key_Tab,    Qt::Key_Backtab, Qt::Key_Escape, Qt::Key_Insert,
};
static_assert(editingKeys.size() == 15);

// A field's own editing shortcuts.
constexpr std::array<QKeySequence::StandardKey, 8> fieldShortcuts{
    QKeySequence::Undo,  QKeySequence::Redo,      QKeySequence::Cut,  QKeySequence::Copy,
    QKeySequence::Paste, QKeySequence::SelectAll, QKeySequence::Back, QKeySequence::Forward,
};
static_assert(fieldShortcuts.size() == 8);

// The longest key combination's name is about 40 characters ("Ctrl+Alt+Shift+Meta+…"); anything
// much longer is no key, and is not handed to the parser.
constexpr qsizetype longestKeyName = 80;
// How much of a refused value the meter window quotes.
constexpr qsizetype quotedLength = 40;

QString spelled(const QKeySequence& key) {
    return key.toString(QKeySequence::NativeText);
}

// A value from the settings as the message quotes it: on one line, shortened, and isolated, so that
// its characters neither break the line nor turn the sentence around it.
QString quoted(const QString& value) {
    QString shown;
    for (const QChar character : value.left(quotedLength + 1))
        shown += character.isPrint() ? character : QChar::ReplacementCharacter;
    if (shown.size() > quotedLength)
        shown = shown.left(quotedLength - 1) + QChar(0x2026);
    return QChar(0x2068) + shown + QChar(0x2069);
}

// What the settings hold, as text: QSettings reads an unquoted "a, b" as a list.
QString settingText(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

} // namespace

RememberedCaptureKey rememberedCaptureKey(const QList<QKeySequence>& taken) {
    const QVariant value = Settings::captureKey();
    const QKeySequence fallback(Qt::Key_F2);
    if (!value.isValid())
        return {fallback, {}};
    const QString text = settingText(value);
    QString problem;
    if (value.typeId() != QMetaType::QString || text.size() > longestKeyName) {
        problem = QStringLiteral("It is not a key combination.");
    } else {
        const QKeySequence key(text, QKeySequence::PortableText);
        bool unknown = key.isEmpty();
        for (int i = 0; i < key.count(); ++i)
            unknown = unknown || key[i].key() == Qt::Key_unknown || key[i].key() == Qt::Key(0);
        problem = unknown ? QStringLiteral("It is not a key combination.") : captureKeyProblem(key, taken);
        if (problem.isEmpty())
            return {key, {}};
    }
    return {fallback, QStringLiteral("The capture key in the settings, \u201C%1\u201D, is refused, and %2 "
                                     "captures. %3")
                          .arg(quoted(text), spelled(fallback), problem)};
}

void rememberCaptureKey(const QKeySequence& key) {
    Settings::setCaptureKey(key.toString(QKeySequence::PortableText));
}

QList<QKeySequence> shortcutsTaken(const QList<QAction*>& actions, const QAction* except) {
    QList<QKeySequence> taken;
    for (const QAction* action : actions) {
        if (action != except)
            taken += action->shortcuts();
    }
    for (const QKeySequence::StandardKey standard : fieldShortcuts)
        taken += QKeySequence::keyBindings(standard);
    return taken;
}

QString captureKeyProblem(const QKeySequence& key, const QList<QKeySequence>& taken) {
    if (key.isEmpty())
        return QStringLiteral("Press the key the capture key should be.");
    if (key.count() != 1)
        return QStringLiteral("The capture key is one key combination.");
    const QKeyCombination combination = key[0];
    const Qt::Key pressed = combination.key();
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers() & ~Qt::KeypadModifier;
    if (pressed == Qt::Key_Tab || pressed == Qt::Key_Backtab)
        return QStringLiteral("%1 moves between fields: choose another key.").arg(spelled(key));
    if (pressed == Qt::Key_Escape)
        return QStringLiteral("Esc cancels a waiting capture: choose another key.");
    for (const Qt::Key editing : editingKeys) {
        if (pressed == editing)
            return QStringLiteral("%1 edits the text in a field: choose another key.").arg(spelled(key));
    }
    // Printable characters type into a field, alone or with Shift (or AltGr on many layouts).
    const bool printable = pressed >= Qt::Key_Space && pressed < Qt::Key_Escape;
    if (printable && (modifiers & ~(Qt::ShiftModifier | Qt::GroupSwitchModifier)) == Qt::NoModifier)
        return QStringLiteral(
                   "%1 types into a field: choose a function key or a combination with Ctrl or Alt.")
            .arg(spelled(key));
    for (const QKeySequence& shortcut : taken) {
        if (shortcut.count() == 1 &&
            shortcut[0].toCombined() == QKeyCombination(modifiers, pressed).toCombined())
            return QStringLiteral("%1 is already a shortcut of this program: choose another key.")
                .arg(spelled(key));
    }
    return {};
}

FirstKeyCombination::FirstKeyCombination(QKeySequenceEdit& edit,
                                         std::function<void(const QKeySequence&)> chosen)
    : QObject(&edit)
    , chosen_(std::move(chosen)) {
    edit.installEventFilter(this);
    for (QWidget* inner : edit.findChildren<QWidget*>())
        inner->installEventFilter(this);
}

bool FirstKeyCombination::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* press = static_cast<const QKeyEvent*>(event);
    const auto key = static_cast<Qt::Key>(press->key());
    if (key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta ||
        key == Qt::Key_AltGr || key == Qt::Key_unknown)
        return QObject::eventFilter(watched, event);
    chosen_(QKeySequence(QKeyCombination(press->modifiers(), key)));
    return true;
}

} // namespace harnvik::meter
