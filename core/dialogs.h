#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace harnvik {

// Every modal dialog of the program runs through execDialog, which returns what exec() returns.
// Tests answer the dialogs through answerNextDialog, in the order they open: each answer is called
// once its dialog is showing and ends it as a technician would, by typing or clicking into it.
int execDialog(QDialog& dialog);
void answerNextDialog(std::function<void(QDialog&)> answer);

// A message box through execDialog: the button clicked, or QMessageBox::NoButton.
// Lines of the user's (files named, each file's problem) as a message box may list them and stay on
// any screen: the first few, each cut in its middle beyond a few hundred characters, then how many
// more there are ("… and 75 more").
QString firstFewLines(const QStringList& lines);

QMessageBox::StandardButton showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                        const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

} // namespace harnvik
