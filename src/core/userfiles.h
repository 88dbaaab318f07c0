#pragma once
// Where the program keeps what it writes for the user: its log and the
// default database. Beside the program where the user may write the program
// directory (the build tree, a program folder of the user's own); else, for
// an installed or shared copy, in the user's own folders:
//   the log in $XDG_STATE_HOME/korvath   (by default ~/.local/state/korvath)
//   the default database in $XDG_DATA_HOME/korvath (~/.local/share/korvath)
// The log also goes to the user's state folder where no log name beside the
// program can be used, and the default database to the user's data folder
// where the one beside the program is another user's that this user may not
// write. The default database is made from the sample database that the
// build puts in the program directory, once, when there is none; it is
// never replaced.
#include "errorreport.h"

#include <QString>

namespace korvath {

// The name of the program's folder in the user's state and data folders.
inline constexpr char kUserFolderName[] = "korvath";

// The default database's name (found in any letter case), and the sample's.
inline constexpr char kDefaultDatabaseName[] = "Korvath.KRD";

// True when the log and the default database live in the program
// directory: it is not an installed copy and the user may write it.
bool zProgramDirIsWritable();

// The user's own folder for the log: $XDG_STATE_HOME/korvath.
QString zUserLogFolder();

// The folder of the log: the program directory, or the user's state folder.
// Start-up also takes the user's state folder where no log in the program
// directory can be used (see zCreateLog).
QString zLogFolder();

// The folder of the default database: the program directory, or the user's
// data folder. The data folder also where the program directory holds a
// default database of another user's that this user may not write.
QString zDefaultDatabaseFolder();

// Makes path and the folders above it that are missing, each readable by the
// user alone, as the XDG layout asks. False with errno set on failure.
bool zMakeUserFolder(const QString& path);

// The sample database the build made: "sample/Korvath.KRD" in the program
// directory (found whatever its letter case); empty when there is none.
QString zSampleDatabase();

// Makes the default database (zDefaultDatabase) from the sample when no file
// of that name exists, with the folders it needs. Never replaces or changes
// an existing file, also when another program makes one at the same moment.
// True when the default database exists afterwards; false with error naming
// the file when it could not be made (no sample is no error: nothing is
// made and the answer is false with error.number 0).
bool zMakeDefaultDatabase(ErrorInfo* error = nullptr);

} // namespace korvath
