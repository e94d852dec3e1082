#pragma once

#include "core/fitted_label.h"
#include "core/text.h"
#include "meter/meter_window.h"
#include "tests/support/condition_wait.h"
#include "tests/support/find_control.h"
#include "window/main_window.h"
#include "window/program.h"

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QString>
#include <QTest>

#include <memory>
#include <string_view>

namespace harnvik::testing {

// The whole program as main builds it, for a test class that drives it: the test class derives from
// this beside QObject and starts the program in its init().
class ProgramFixture {
protected:
    // Builds the program anew and starts it as main does, with that --meter device or none; true
    // once the guide is shown.
    [[nodiscard]] bool startProgram(const QString& meterDevice = {}) {
        program.reset();
        program = std::make_unique<Program>();
        guide = &program->guide();
        controller = &program->meter();
        program->start(meterDevice);
        return QTest::qWaitForWindowExposed(guide, testing::conditionWaitMs);
    }

    // The guide's reading field of that name ("IC503_7").
    QLineEdit* field(std::string_view name) const { return findControl<QLineEdit>(*guide, latin1(name)); }
    // The colour a field's face shows, beside its text.
    static QColor faceOf(QLineEdit* edit) {
        return edit->grab().toImage().pixelColor(edit->width() - 5, edit->height() / 2);
    }
    // A field's face in the guide's green or red, by its colour alone.
    static bool isGreen(const QColor& colour) {
        return colour.green() > 200 && colour.red() < 40 && colour.blue() < 40;
    }
    static bool isRed(const QColor& colour) {
        return colour.red() > 200 && colour.green() < 40 && colour.blue() < 40;
    }
    meter::MeterWindow* meterWindow() const { return controller->meterWindow(); }
    // The whole text of a line of the meter window, also where the line shows it shortened.
    QString meterSays(const char* label) const {
        const auto* line = meterWindow()->findChild<QLabel*>(latin1(label));
        if (const auto* fitted = qobject_cast<const FittedLabel*>(line))
            return fitted->fullText();
        return line->text();
    }

    std::unique_ptr<Program> program;
    MainWindow* guide = nullptr;
    meter::MeterController* controller = nullptr;
};

} // namespace harnvik::testing
