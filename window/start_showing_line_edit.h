#pragma once

#include <QLineEdit>
#include <QString>

#include <optional>

namespace harnvik {

// A line edit that, while it is not being edited, shows its text from the start, as a number is
// read, and marks with a small ellipsis the edge that cuts a text wider than it: "12.109" in a field
// that shows five characters reads "12.1…", never "2.109". Only whole characters are shown before
// the mark, since a digit cut in half can read as another.
//
// Being edited is having the focus, having its own edit menu open, or taking a key. The cursor goes
// to the start when the focus leaves, and when the text changes while not being edited. The
// window losing the activation does the same; the activation coming back brings the cursor and the
// selection back, unless the text changed meanwhile. Any other focus puts the cursor at the end,
// where typing carries on (Tab still selects the whole text, a click still puts the cursor there).
class StartShowingLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit StartShowingLineEdit(QWidget* parent = nullptr);

    // Whether the text, shown from its start, is wider than the field's text area.
    bool cutByTheEdge() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the cursor and the selection were when the window lost the activation.
    struct HeldEditing {
        QString text;
        int cursor = 0;
        int selectionStart = -1;
        int selectionLength = 0;
    };

    bool beingEdited() const;
    void bringBack(const HeldEditing& held);
    // Where QLineEdit draws: its contents less the text margins, clipped there; the text itself within
    // the text area, 2 pixels in from each side.
    QRect contentsArea() const;
    QRect textArea() const;
    void drawCutMark();

    std::optional<HeldEditing> heldWhileInactive_;
    bool ownMenuOpen_ = false;
    bool takingKey_ = false;
};

} // namespace harnvik
