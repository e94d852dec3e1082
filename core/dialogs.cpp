#include "core/dialogs.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <deque>

namespace harnvik {

namespace {

std::deque<std::function<void(QDialog&)>>& pendingAnswers() {
    static std::deque<std::function<void(QDialog&)>> answers;
    return answers;
}

} // namespace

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
