#pragma once
// Writes the source file of an import benchmark.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

namespace korvath::bench {

// Writes a source of the certification line and lines(i) for i from 0 to
// count - 1, a line at a time so that making it raises no peak of its own.
// False when it cannot be written.
inline bool writeVdtSource(const QString& path, int count, const std::function<QByteArray(int)>& lines)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    bool ok = f.write("Korvath Database, Certified\r\n") > 0;
    for (int i = 0; i < count && ok; ++i)
        ok = f.write(lines(i) + "\r\n") > 0;
    return ok && f.flush();
}

} // namespace korvath::bench
