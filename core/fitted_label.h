#pragma once

#include <QLabel>
#include <QString>

namespace harnvik {

// A label of a fixed number of lines, whatever its text: a text too long for them is shortened
// with an ellipsis and whole in its tooltip. Nothing beside or below it moves when its text changes.
class FittedLabel : public QLabel {
    Q_OBJECT
public:
    FittedLabel(int lines, QWidget* parent);

    void setFullText(const QString& text);
    const QString& fullText() const { return fullText_; }
    // The height its lines take, for a label whose font was changed after it was made.
    void keepHeight();
    // Its height is its lines', whatever its width.
    bool hasHeightForWidth() const override { return false; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fit();
    bool fits(const QString& text) const;

    int lines_;
    QString fullText_;
};

} // namespace harnvik
