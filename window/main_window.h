#pragma once

#include "guide/board_record.h"
#include "guide/panel_access.h"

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

class PictureArea;
class HighlightBox;

// Return or the keypad's Enter, with no modifier: what moves on from a field or connects a meter.
bool isPlainEnter(const QKeyEvent& event);

// A field for one reading. Gaining the focus within the window (Tab, a click, a programmatic focus)
// or the pointer moving over it selects its pin. Enter moves on to the next field, as Tab does.
class ReadingField : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

signals:
    void pinSelected();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The guide's one window (Form1). Its controls hold all the guide's state; the refresh tick and the
// pin prompt reach them through PanelAccess.
class MainWindow : public QWidget, public PanelAccess {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    void showCentred();

    std::u16string fieldText(const MeasurementPoint& point) const override;
    void setFieldColour(const MeasurementPoint& point, StoredColour colour) override;
    std::u16string promptCaption() const override;
    void setPromptCaption(std::string_view prompt) override;
    void setUndersideVisible(BoardView view, bool visible) override;
    void setPinPictureVisible(const MeasurementPoint& point, bool visible) override;
    void setBoxVisible(const PointGroup& group, bool visible) override;

    QColor colourOf(StoredColour colour) const;

    // The pin the prompt line names, if any.
    const MeasurementPoint* selectedPoint() const;
    // Enters a reading into a pin's field as typing over its text would, so that Ctrl+Z brings the
    // old text back, then selects the next pin in tab order. The refresh tick colours the field.
    // meterModel names the meter it came from as sigrok-cli reported it.
    void enterReading(const MeasurementPoint& point, const QString& reading, const QString& meterModel);
    // Puts a reading back as it was kept (a report, a recovery file): no undo history, the source given.
    void restoreReading(const MeasurementPoint& point, const QString& reading, const std::string& meterModel);

    // How many fields hold text.
    int filledFieldCount() const;
    // Empties every field and its undo history and the record, for the next board, and selects
    // pin 1 of IC503 as a click would.
    void clearReadings();

    // Where each reading came from, the board's reference, what was saved.
    BoardRecord& record() { return record_; }
    // The board's reference, kept with the readings.
    void setReference(std::u16string reference);
    const BoardRecord& record() const { return record_; }

signals:
    void readingsCleared();
    // A field's text or the reference changed.
    void recordChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildFrames();
    void buildPictures();
    void buildLabels();
    void setFocusOrder();
    void describeReading(const MeasurementPoint& point);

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
    BoardRecord record_;
};

} // namespace harnvik
