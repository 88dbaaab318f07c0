#pragma once
// Small shared procedures: the developer options file "parm.txt", file
// look-ups, the text splitters for delimited lines and the "not implemented"
// notice. They keep no state of their own.
#include <QDir>
#include <QString>
#include <cstdint>

namespace korvath {

// True when "parm.txt" in the program directory holds a line equal to option,
// ignoring letter case. Lines are compared whole, without trimming; a CR
// before the line feed is not part of the line. The file is read anew at each
// call; a missing or unreadable file gives false. A line longer than
// kParmLineChars characters is ignored, and only the first kParmReadBytes
// bytes of the file are read.
constexpr qint64 kParmLineChars = 1024;
constexpr qint64 kParmReadBytes = 64 * 1024;
bool zCheckParm(const QString& option);

// True when path names an existing file (not a directory). A file that exists
// but cannot be opened (locked, access denied) still exists; a path under a
// missing directory does not.
bool zFileExists(const QString& path);

// Searches dir for an entry named name ignoring letter case and answers its
// full path, or an empty text when there is none. An entry of exactly that
// name is preferred when several differ only in case. filters picks files or
// directories.
QString zFindIgnoringCase(const QString& dir, const QString& name,
                          QDir::Filters filters = QDir::Files);

// The last component of a path: the text after its last separator ('/' or
// '\'). A path ending in a separator, or a text without any, gives an empty
// text.
QString zGetFileFromPath(const QString& path);

// Every occurrence of find in text replaced by replacement (letter case
// counts). The search goes on after each inserted replacement, so a
// replacement holding find cannot loop; an empty find changes nothing.
QString zReplace(const QString& text, const QString& find, const QString& replacement);

// Removes leading and trailing blanks (spaces only; tabs stay).
QString zTrimBlanks(const QString& text);

// The number of delimiters in the text after trimming its blanks, each search
// starting one character after the previous hit: the index of the last word.
int16_t zCountWords(const QString& text, const QString& delimiter = QStringLiteral(" "));

// The word at index (from 0) of a delimited text, trimmed of blanks; an index
// past the last word gives the text "Word index(i) is invalid for string 's'".
QString zGetWord(int16_t index, const QString& text, const QString& delimiter = QStringLiteral(","));

// The field at index (from 0) of a comma-separated line, with every double
// quote removed; quotes do not protect commas, and an index past the last
// field gives the last field.
QString zGetCSVField(int16_t index, const QString& line);

// Tells the user that a command is not available yet.
void zNotImplemented();

} // namespace korvath
