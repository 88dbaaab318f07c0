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
#include "core/fileio.h"

#include <QByteArray>
#include <QString>

#include <functional>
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

    // Encodes one unit's record into w through save (the unit's own writer,
    // or the bytes a list keeps of it). False when it cannot be written,
    // after its report: a failure inside the record ("Overflow", reported
    // under zSaveDatabase), or the unit's own refusal followed by "Error
    // while writing", which names it (name is asked only then).
    template <class U>
    static bool encodeRecord(const std::function<bool(BinWriter&)>& save, const std::function<QString()>& name,
                             BinWriter& w);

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

// The file written a unit at a time, for a writer with more units than it
// should hold at once (the import of an older database): each unit is
// encoded and handed to the atomic writer as it comes, so that only the
// record being written is held. The bytes are those DatabaseCodec::encode
// gives for lists of the same units in the same order: the header, the
// version, each list's upper bound and its named units' records (a unit
// without a name is left out, as a blank entry is). An upper bound is known
// only when its list ends: it is written as a place holder and set then.
template <class V, class F>
class DatabaseStreamWriter {
public:
    enum class Added {
        Written, // the unit's record is in the file (or, without a name, left out)
        Refused, // the unit could not be encoded; reported (see encodeRecord)
        Failed,  // the file could not be written; error tells why
    };

    explicit DatabaseStreamWriter(AtomicFileWriter& file) : file_(file) {}

    // Writes the header and the version; the vehicles follow.
    bool begin(ErrorInfo* error);
    // Appends a vehicle (before any fighter) or a fighter.
    Added add(V& unit, ErrorInfo* error);
    Added add(F& unit, ErrorInfo* error);
    // Ends both lists; the file is then complete, for the writer's commit.
    bool finish(ErrorInfo* error);

    // The largest record encoded so far, in bytes.
    qsizetype largestRecord() const { return largest_; }

private:
    bool startList(BinWriter& w, ErrorInfo* error);
    bool endList(ErrorInfo* error);
    bool startFighters(ErrorInfo* error);
    template <class U>
    Added append(U& unit, ErrorInfo* error);

    AtomicFileWriter& file_;
    qint64 boundAt_ = 0; // where the current list's upper bound stands
    int count_ = 0;      // the current list's units written
    bool inFighters_ = false;
    qsizetype largest_ = 0;
};

} // namespace korvath
