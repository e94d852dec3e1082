// What the recovery file's reader may build is bounded, not only the file's size: a file padded with
// small values is refused in words before it is parsed.
#include "core/recovery_file.h"

#include <QTest>

namespace {

// A version 1 file that holds nothing, with `pad` as one more member: 8 values of its own and the
// padding's (n elements: n values).
QByteArray paddedFile(const QByteArray& pad) {
    return R"({"format":"harnvik-recovery","version":1,"lastChange":"2026-12-14T10:42:07.120",)"
           R"("reference":"","fields":[],"pad":)" +
           pad + "}";
}

QByteArray listOf(const QByteArray& element, qulonglong count) {
    if (count == 0)
        return "[]";
    return '[' + element + (',' + element).repeated(static_cast<qsizetype>(count - 1)) + ']';
}

// As many elements as fit in so many bytes.
qulonglong filling(const QByteArray& element, qint64 bytes) {
    return static_cast<qulonglong>(bytes - 200) / (static_cast<qulonglong>(element.size()) + 1);
}

const QString tooMany =
    QStringLiteral("it holds more than %1 values, more than Harnvik writes").arg(harnvik::mostRecoveryValues);

} // namespace

class RecoveryBoundsTest : public QObject {
    Q_OBJECT

private slots:
    void paddedFilesAreRefusedUnparsed_data() {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<qulonglong>("count");
        QTest::addColumn<QString>("problem"); // empty: read
        QTest::newRow("48 MiB of {}")
            << QByteArray("{}") << filling("{}", harnvik::largestRecoveryBytes) << tooMany;
        for (const char* element : {"[]", "0", "\"\"", "true", "{\"a\":0}", "[0]"})
            QTest::addRow("1 MiB of %s", element)
                << QByteArray(element) << filling(element, 1 << 20) << tooMany;
        const qulonglong atTheBound = harnvik::mostRecoveryValues - 8;
        QTest::newRow("numbers at the bound") << QByteArray("0") << atTheBound << QString();
        QTest::newRow("one number beyond it") << QByteArray("0") << atTheBound + 1 << tooMany;
    }

    void paddedFilesAreRefusedUnparsed() {
        QFETCH(QByteArray, element);
        QFETCH(qulonglong, count);
        QFETCH(QString, problem);
        const QByteArray file = paddedFile(listOf(element, count));
        QVERIFY(file.size() <= harnvik::largestRecoveryBytes);
        const harnvik::RecoveryRead read = harnvik::readRecoveryJson(file);
        QCOMPARE(read.problem, problem);
        QCOMPARE(read.recovery.has_value(), problem.isEmpty());
    }

    // An object's members count as values too; commas, brackets and escaped quotes inside a text do not.
    void membersCountAndTextsDoNot() {
        const QByteArray members = listOf("\"a\":0", filling("\"a\":0", 1 << 20)).mid(1).chopped(1);
        QCOMPARE(harnvik::readRecoveryJson(paddedFile("{" + members + "}")).problem, tooMany);
        const QByteArray text =
            QByteArray("\\\",{[").repeated(static_cast<qsizetype>(harnvik::mostRecoveryValues));
        const harnvik::RecoveryRead read = harnvik::readRecoveryJson(paddedFile("\"" + text + "\""));
        QVERIFY2(read.recovery.has_value(), qPrintable(read.problem));
    }

    // The largest file the writer writes holds fewer values than the reader takes.
    void theLargestWrittenFileIsWithinTheBound() {
        harnvik::Recovery full{QDateTime::currentDateTime(), QString(), {}, QString(), std::nullopt, {}};
        full.closed = harnvik::ClosedRecord{QDateTime::currentDateTime(), 1};
        const harnvik::RecoveredUnpowered unpowered{QStringLiteral("1"), QStringLiteral("m"), 1};
        for (const harnvik::MeasurementPoint& point : harnvik::measurementPoints)
            full.fields.push_back({QString::fromLatin1(point.field()), QStringLiteral("1"),
                                   QStringLiteral("m"), 1, QStringLiteral("n"), unpowered, unpowered});
        harnvik::KnownGoodBoard good;
        good.reference = u"SN 1";
        good.fileName = u"SN 1.csv";
        good.savedAtMs = 1;
        for (const harnvik::MeasurementPoint& point : harnvik::measurementPoints)
            for (const harnvik::ReadingKindRow& row : harnvik::readingKinds)
                good.text(point, row.kind) = u"1";
        for (std::size_t i = 0; i < harnvik::mostKnownGoodBoards; ++i) {
            full.knownGood.boards.push_back(good);
            full.knownGood.files.push_back(QStringLiteral("/SN 1.csv"));
        }
        const harnvik::RecoveryRead read = harnvik::readRecoveryJson(harnvik::recoveryJson(full));
        QVERIFY2(read.recovery.has_value(), qPrintable(read.problem));
        QCOMPARE(*read.recovery, full);
    }
};

QTEST_GUILESS_MAIN(RecoveryBoundsTest)
#include "recovery_bounds_test.moc"
