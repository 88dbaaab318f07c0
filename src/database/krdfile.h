#pragma once
// The unit database file (.KRD): its fixed texts, the existence test and the
// atomic write that every save goes through.
//
// Layout, little-endian, nothing between fields:
//   30 bytes   header "Korvath 3 Database", blank-padded
//   int16      version, 2
//   int16      vehicle upper bound (-1 = no vehicle), then the vehicle records
//   int16      fighter upper bound (-1 = no fighter), then the fighter records
// Nothing follows the last fighter record. Records carry no length: each is
// read by its own unit class.
#include "core/errorreport.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <functional>
#include <memory>

namespace korvath {

inline constexpr char kDatabaseHeader[] = "Korvath 3 Database";
constexpr qsizetype kDatabaseHeaderBytes = 30;
constexpr int16_t kDatabaseVersion = 2;
// Header, version and the two upper bounds of an empty database.
constexpr qsizetype kEmptyDatabaseBytes = kDatabaseHeaderBytes + 2 + 2 + 2;

// The filter of the database file dialogs: the description, "|", the
// pattern (the file dialogs add the pattern's upper-case form).
QString zDatabaseFilter();

// The existence test of the database commands: the file named by path's last
// component, searched in its directory ignoring letter case. Answers the path
// of the file found (with the letter case it has on disk), or an empty text
// when there is none.
QString zResolveExistingFile(const QString& path);

// True when a and b name the same file, compared ignoring letter case.
bool zSamePathIgnoringCase(const QString& a, const QString& b);

// Whether the first 30 bytes of data hold the database header (blanks around
// it allowed, letter case exact).
bool zIsDatabaseHeader(const QByteArray& data);

// Writes bytes to path through a temporary file in path's own directory and
// replaces the old file only when the whole write succeeded. On failure the
// old file is untouched and error receives what went wrong.
bool zWriteFileAtomically(const QString& path, const QByteArray& bytes, ErrorInfo* error);

// Tests replace how the temporary file is made (for a writer that fails on
// purpose); an empty function restores the plain QSaveFile.
using SaveFileFactory = std::function<std::unique_ptr<QSaveFile>(const QString& path)>;
void setSaveFileFactory(SaveFileFactory factory);

} // namespace korvath
