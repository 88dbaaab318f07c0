#pragma once
// The unit database file (.KRD): its fixed texts, the existence test and the
// checks the database open makes.
//
// Layout, little-endian, nothing between fields:
//   30 bytes   header "Korvath 3 Database", blank-padded
//   int16      version, 2
//   int16      vehicle upper bound (-1 = no vehicle), then the vehicle records
//   int16      fighter upper bound (-1 = no fighter), then the fighter records
// Nothing follows the last fighter record (bytes there, left by an older
// writer, are passed over when the file is opened and dropped at the next
// save). Records carry no length: each is
// read by its own unit class.
#include "core/errorreport.h"
#include "core/fileio.h" // zWriteFileAtomically, the one writer every save goes through

#include <QByteArray>
#include <QString>

namespace korvath {

inline constexpr char kDatabaseHeader[] = "Korvath 3 Database";
constexpr qsizetype kDatabaseHeaderBytes = 30;
constexpr int16_t kDatabaseVersion = 2;
// Header, version and the two upper bounds of an empty database.
constexpr qsizetype kEmptyDatabaseBytes = kDatabaseHeaderBytes + 2 + 2 + 2;

// The filter of the database file dialogs: the description, "|", the
// pattern (the file dialogs add the pattern's upper-case form).
QString zDatabaseFilter();

// The name a database is written under: a name typed without an extension
// gets the database's own (".KRD"), so that the Open dialog's filter lists
// the file; any other name stays as it is.
QString zWithDatabaseExtension(const QString& path);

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


} // namespace korvath
