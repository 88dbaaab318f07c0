#pragma once
// The one converter between program text and the single-byte Windows-1252
// text stored in every data file.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace korvath {

QString fromCp1252(const QByteArray& bytes);
QString fromCp1252(const char* data, qsizetype size);
// Characters without a Windows-1252 form become '?'.
QByteArray toCp1252(const QString& text);

// The characters of text that have no Windows-1252 form, each once, in the
// order they first appear (a character beyond the 16-bit range is one entry
// of its two halves); empty when every character can be stored as it is.
// A text is stored unchanged exactly when this is empty.
QStringList cp1252Unstorable(const QString& text);
// The characters a unit name may not hold, each once, in the order they
// first appear: those without a Windows-1252 form, and control characters
// (tabs, line breaks), which the record could store but every list would
// show garbled.
QStringList nameRefusedCharacters(const QString& text);
// Names such characters for a message, each with its code point:
// "漢 (U+6F22), 字 (U+5B57)".
QString cp1252CharacterNames(const QStringList& characters);

} // namespace korvath
