/*
 * Reads and checks files by kind. On Unix it asks the system with stat, which follows links, so a
 * link to a regular file counts as one; elsewhere it asks QFileInfo. readRegularFile refuses a
 * file that is not regular or is over the limit before reading, asks again about what it opened,
 * and reads at most one byte past the limit. syncFolderOf flushes the folder holding a path, so
 * that the names in it are kept on disk.
 */
#include "core/regular_file.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace harnvik {

namespace {

QString tooLarge(qint64 largest) {
    return QStringLiteral("it is larger than %1 MiB").arg(largest >> 20);
}

#ifdef Q_OS_UNIX
// Because stat follows links, the kind reported is that of the link's target.
QString kindInWords(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder, not a file");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a named pipe (FIFO), not a file");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a file");
    return QStringLiteral("it is not a regular file");
}

QString errorInWords(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}
#endif

} // namespace

bool isRegularFile(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
#else
    const QFileInfo info(path);
    return info.exists() && info.isFile();
#endif
}

QString notARegularFile(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat status {};
    // Empty both for a regular file and when stat fails, as for a path that does not exist; only a
    // path of another kind gets words.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || S_ISREG(status.st_mode))
        return {};
    return kindInWords(status.st_mode);
#else
    const QFileInfo info(path);
    return !info.exists() || info.isFile() ? QString() : QStringLiteral("it is not a regular file");
#endif
}

FileRead readRegularFile(const QString& path, qint64 largest) {
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    // Kind and size are checked before opening, so a folder or an oversized file is refused
    // unread.
    if (::stat(name.constData(), &status) != 0)
        return {std::nullopt, QStringLiteral("it cannot be read (%1)").arg(errorInWords(errno))};
    if (!S_ISREG(status.st_mode))
        return {std::nullopt, kindInWords(status.st_mode)};
    if (status.st_size > largest)
        return {std::nullopt, tooLarge(largest)};
    // Without waiting, should the path have become a pipe since; what was opened is then asked again.
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return {std::nullopt, QStringLiteral("it cannot be read (%1)").arg(errorInWords(errno))};
    QFile file;
    // fstat asks the opened descriptor again, since the path may have changed after stat. Once
    // QFile holds the descriptor, AutoCloseHandle makes it close it; before that, it is closed by
    // hand.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const QString problem =
            S_ISREG(status.st_mode) ? QStringLiteral("it cannot be read") : kindInWords(status.st_mode);
        ::close(descriptor);
        return {std::nullopt, problem};
    }
#else
    if (!isRegularFile(path))
        return {std::nullopt, QStringLiteral("it is not a regular file")};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("it cannot be read (%1)").arg(file.errorString())};
#endif
    // Reading one byte past the limit shows that a file which grew after stat is too large,
    // without reading all of it.
    QByteArray bytes = file.read(largest + 1);
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, QStringLiteral("it cannot be read (%1)").arg(file.errorString())};
    if (bytes.size() > largest)
        return {std::nullopt, tooLarge(largest)};
    return {std::move(bytes), {}};
}

QString syncFolderOf(const QString& path) {
#ifdef Q_OS_UNIX
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return errorInWords(errno);
    // A file system that keeps no folder entries of its own to flush says EINVAL.
    const bool synced = ::fsync(descriptor) == 0 || errno == EINVAL;
    // errno is kept before close, which may change it.
    const int error = errno;
    ::close(descriptor);
    return synced ? QString() : errorInWords(error);
#else
    Q_UNUSED(path);
    return {};
#endif
}

} // namespace harnvik
