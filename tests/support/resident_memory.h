#pragma once

#include <QByteArray>
#include <QFile>

// The process's resident memory in kilobytes, as Linux reports it; -1 where it cannot be read.
inline long residentKilobytes() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}
