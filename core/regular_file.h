#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace harnvik {

// What a file the program reads gives: its bytes, or in words why not ("it is a named pipe (FIFO),
// not a file").
struct FileRead {
    std::optional<QByteArray> bytes;
    QString problem;
};

// Reads a file whole once it is known, after following links, to be a regular file of at most
// `largest` bytes. A named pipe, a device, a socket or a folder is refused without ever being
// opened in a way that could wait: opening a pipe for reading blocks until a writer comes.
FileRead readRegularFile(const QString& path, qint64 largest);

// Whether the path is, after following links, a regular file; nothing is opened.
bool isRegularFile(const QString& path);

// Why a file may not be written in the path's place, in words ("it is a named pipe (FIFO), not a
// file"): after following links, it is there and is not a regular file. Empty for a regular file
// and for nothing there yet. Writing a new file in the place of a pipe or a device would replace it
// (a link to one leads there).
QString notARegularFile(const QString& path);

// Flushes the folder's own entry for a file just renamed or linked into it, so that a power cut
// cannot take the new name back. Returns the reason in words when it failed.
QString syncFolderOf(const QString& path);

} // namespace harnvik
