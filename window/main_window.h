#pragma once

#include "core/board.h"
#include "guide/panel_access.h"
#include "window/start_showing_line_edit.h"

#include <QImage>
#include <QLineEdit>
#include <QWidget>

#include <array>
#include <future>
#include <vector>

class QKeyEvent;
class QLabel;
class QTimer;

namespace harnvik {

class Guide;
class PictureArea;
class HighlightBox;

// A field for one reading. Gaining the focus within the window (Tab, a click, a programmatic focus)
// or the pointer moving over it selects its pin. Enter moves on to the next field, as Tab does. Not
// being edited, it shows its reading from the start.
class ReadingField : public StartShowingLineEdit {
    Q_OBJECT
public:
    using StartShowingLineEdit::StartShowingLineEdit;

signals:
    void pinSelected();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The guide's one window (Form1), a view of the board model: the refresh tick colours its fields and
// shows its pictures from the model, and the prompt line names the model's selected pin. What the
// technician does in it (a keystroke, a pin pointed at) goes into the model once.
class MainWindow : public QWidget, public PanelAccess {
    Q_OBJECT
public:
    explicit MainWindow(Board& board, QWidget* parent = nullptr);

    // In the centre of the screen; while other guides are open, 32 px right of and below the
    // centre for each, so as not to lie exactly over one.
    void showCentred(int othersRunning = 0);

    void setFieldColour(const MeasurementPoint& point, StoredColour colour) override;
    void setPromptCaption(std::string_view prompt) override;
    // What the prompt line says.
    std::u16string promptCaption() const;
    void setUndersideVisible(BoardView view, bool visible) override;
    void setPinPictureVisible(const MeasurementPoint& point, bool visible) override;
    void setBoxVisible(const PointGroup& group, bool visible) override;

    // The board the window shows. A field edited or a pin pointed at goes into it; a capture, a
    // restore, a clear or another selection comes out of it into the fields and the prompt line. A
    // capture enters its reading as typing over the field's text would, so that Ctrl+Z brings the old
    // text back, then selects the next pin in tab order.
    Board& board() { return *board_; }
    const Board& board() const { return *board_; }

    // How many fields hold text.
    int filledFieldCount() const;

    // The window as the meter, the table, the reports and the recovery see it.
    Guide& asGuide() { return *asGuide_; }

    // Selects the pin as a click on its field would, without bringing the window to the front: the
    // field takes the window's focus and the prompt names the pin.
    void selectPin(const MeasurementPoint& point);
    // Selects the pin after this one in tab order as a capture does, the field taking the focus as
    // by Tab; the last pin stays.
    void moveOnFrom(const MeasurementPoint& point);

signals:
    // The window is about to close: an end chosen.
    void closing();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildFrames();
    void buildPictures();
    void buildLabels();
    void setFocusOrder();
    void describeReading(const MeasurementPoint& point);
    void takeText(const MeasurementPoint& point, const QString& text);
    void showReading(const MeasurementPoint& point, ReadingChange change);
    void showCleared();

    std::array<ReadingField*, measurementPoints.size()> fields_{};
    std::array<PictureArea*, measurementPoints.size()> pinPictures_{};
    std::array<HighlightBox*, componentCount> boxes_{};
    PictureArea* componentSide_ = nullptr;
    PictureArea* pinPictureBackground_ = nullptr;
    PictureArea* undersideIC503_ = nullptr;
    PictureArea* undersideIC521_ = nullptr;
    QLabel* prompt_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    // The icon's images, decoded on another thread while the window is built; set when first shown.
    std::future<std::vector<QImage>> iconImages_;
    Board* board_;
    Guide* asGuide_ = nullptr;
    bool showingBoard_ = false;    // the fields are being set from the board: nothing to take back
    bool takingFromField_ = false; // a field's text is going into the board: nothing to show
};

} // namespace harnvik
