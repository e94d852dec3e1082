#pragma once

#include "history/history_file.h"

#include <QObject>
#include <QString>

#include <memory>

namespace harnvik {

// Writes batches to the history file, on the thread it lives on. The file is opened, and made if need
// be, with the first batch. A batch that cannot be written is kept and written before the next one,
// so that a full disk makes the history late, never short.
class HistoryWriter : public QObject {
    Q_OBJECT
public:
    explicit HistoryWriter(QString path);
    ~HistoryWriter() override;

    void write(const harnvik::HistoryBatch& batch);

signals:
    void problem(const QString& words);
    void written();

private:
    bool opened();
    void say(const QString& words);

    QString path_;
    std::unique_ptr<HistoryFile> file_;
    bool refused_ = false;
    HistoryBatch behind_;
    QString lastProblem_;
};

} // namespace harnvik
