#pragma once
// The .KRD file's bytes: reading a database file (header, version, then every
// count and record extent checked before anything is kept) and writing the
// unit lists as a file's bytes. Nothing here holds a lock or knows which
// database is open; the unit database (unitdatabase.h) does that.
//
// The bodies are in databasecodec.cpp, instantiated there for the program's
// unit kinds (Vehicle, Fighter).
#include "database/krdfile.h"
#include "database/unitlist.h"

#include "core/binio.h"
#include "core/errorreport.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace korvath {

template <class V, class F>
class DatabaseCodec {
public:
    // What reading a database file found.
    struct FileRead {
        enum Status { Read, Unreadable, NotDatabase, WrongVersion, Damaged } status = Unreadable;
        int16_t version = 0;
        // Unreadable and Damaged: the report, naming the file.
        ErrorInfo error;
        // Read: the bytes up to the end of the last record, where each
        // record starts, and how many bytes follow the last one.
        QByteArray records;
        std::vector<qsizetype> vehicleStarts;
        std::vector<qsizetype> fighterStarts;
        qsizetype extraBytes = 0;
    };

    // Reads the database file at path: header and version tests, then every
    // count and record extent. An empty file reads as an empty database.
    static FileRead readFile(const QString& path);

    // The checks that opening makes of a file read whole, for a reader that
    // keeps lists of its own (the unit search): every count and every
    // record's extent. Bytes after the last record are passed over, as
    // opening passes over them. starts receive where each record begins,
    // then where the last one ends.
    static bool checkLists(const QByteArray& data, std::vector<qsizetype>* vehicleStarts,
                           std::vector<qsizetype>* fighterStarts, ErrorInfo* damage);

    // The bytes a file of these lists holds (blank entries left out). False
    // after the unit that could not be written was reported. starts, when
    // given, receive where each written record begins, then where the last
    // one ends.
    static bool encode(UnitList<V>& vehicles, UnitList<F>& fighters, QByteArray* out,
                       std::vector<qsizetype>* vehicleStarts = nullptr,
                       std::vector<qsizetype>* fighterStarts = nullptr);

    // The report of a damaged database file at path.
    static ErrorInfo damaged(const QString& path, int32_t number, const QString& what);

private:
    // What is wrong with a damaged file, for its error report.
    struct Damage {
        int32_t number = err::InvalidData;
        QString what;
    };

    // Checks one list (its upper bound, then its records) in data at pos and
    // moves pos past it; starts receives where each record begins, and
    // where the last one ends. Records carry no length, but each unit kind
    // measures its own record from its count fields, so every count and
    // every record's extent is checked here, before anything is kept.
    template <class U>
    static bool scanList(const QByteArray& data, qsizetype& pos, std::vector<qsizetype>* starts, Damage* damage);

    // Writes one list: the upper bound, then every named entry's record.
    // When a unit cannot be written, "Error while writing" follows its own
    // report and nothing is written.
    template <class U>
    static bool encodeList(UnitList<U>& list, BinWriter& w, std::vector<qsizetype>* starts);
};

} // namespace korvath
