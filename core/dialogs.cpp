#include "core/dialogs.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <deque>

namespace harnvik {

namespace {

std::deque<std::function<void(QDialog&)>>& pendingAnswers() {
    static std::deque<std::function<void(QDialog&)>> answers;
    return answers;
}

// The lines a message names before it counts the rest, and the longest line it shows whole.
constexpr qsizetype linesNamed = 5;
constexpr qsizetype longestLine = 300;

QString cutInItsMiddle(const QString& line) {
    if (line.size() <= longestLine)
        return line;
    const qsizetype kept = (longestLine - 1) / 2;
    QString start = line.left(kept);
    QString end = line.right(kept);
    // Never half of an astral character.
    if (start.back().isHighSurrogate())
        start.chop(1);
    if (end.front().isLowSurrogate())
        end.remove(0, 1);
    return start + QChar(0x2026) + end;
}

} // namespace

QString firstFewLines(const QStringList& lines) {
    QStringList shown;
    for (qsizetype at = 0; at < std::min(lines.size(), linesNamed); ++at)
        shown << cutInItsMiddle(lines[at]);
    if (lines.size() > linesNamed)
        shown << QStringLiteral("… and %1 more").arg(lines.size() - linesNamed);
    return shown.join(QLatin1Char('\n'));
}

int execDialog(QDialog& dialog) {
    if (!pendingAnswers().empty()) {
        // Called from the dialog's own event loop, after whatever the dialog set up for its opening.
        QTimer::singleShot(0, &dialog,
                           [answer = std::move(pendingAnswers().front()), &dialog] { answer(dialog); });
        pendingAnswers().pop_front();
    }
    return dialog.exec();
}

void answerNextDialog(std::function<void(QDialog&)> answer) {
    pendingAnswers().push_back(std::move(answer));
}

QMessageBox::StandardButton showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, text, buttons, parent);
    // File names and references are the user's: "<b>" in one is text, not markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    execDialog(box);
    return box.standardButton(box.clickedButton());
}

} // namespace harnvik
