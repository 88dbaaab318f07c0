#pragma once
// The one converter between program text and the single-byte Windows-1252
// text stored in every data file.
#include <QByteArray>
#include <QString>

namespace korvath {

QString fromCp1252(const QByteArray& bytes);
QString fromCp1252(const char* data, qsizetype size);
// Characters without a Windows-1252 form become '?'.
QByteArray toCp1252(const QString& text);

} // namespace korvath
