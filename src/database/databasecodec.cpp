// The .KRD file's bytes (databasecodec.h).
//
// A test that runs the database on unit kinds of its own includes this file
// with KORVATH_DATABASE_BODIES_ONLY defined, so that it gets the bodies
// without the program's instantiation.
#include "database/databasecodec.h"

#include "core/fileerrors.h"
#include "core/fileio.h"
#include "core/filereaders.h"
#include "core/indicators.h"
#include "core/prompt.h"

#include <QtEndian>

#include <algorithm>
#include <climits>
#include <exception>
#include <new>
#include <cerrno>

namespace korvath {

template <class V, class F>
ErrorInfo DatabaseCodec<V, F>::damaged(const QString& path, int32_t number, const QString& what)
{
    return zDamagedFileError(number, path, what);
}

template <class V, class F>
typename DatabaseCodec<V, F>::FileRead DatabaseCodec<V, F>::readFile(const QString& path)
{
    FileRead read;
    // The header, the version and every count and record extent are
    // checked before anything is kept; a huge file is mapped, not read,
    // so a damaged one costs neither time nor memory. The records found
    // sound are kept (without a copy when the file was read whole).
    MappedFile file;
    if (!file.open(path, &read.error))
        return read;
    const QByteArray data = file.bytes();
    // An empty file holds no units, and nothing that could be lost: the
    // file a new database's first save leaves when it is killed before it
    // wrote anything. It is an empty database, which the next save writes.
    if (data.isEmpty()) {
        read.version = kDatabaseVersion;
        read.vehicleStarts = {0};
        read.fighterStarts = {0};
        read.status = FileRead::Read;
        return read;
    }
    if (!zIsDatabaseHeader(data)) {
        read.status = FileRead::NotDatabase;
        return read;
    }
    if (data.size() < kDatabaseHeaderBytes + 2) {
        read.status = FileRead::Damaged;
        read.error = damaged(path, err::InputPastEndOfFile, QStringLiteral("version"));
        return read;
    }
    read.version = qFromLittleEndian<int16_t>(data.constData() + kDatabaseHeaderBytes);
    if (read.version != kDatabaseVersion) {
        read.status = FileRead::WrongVersion;
        return read;
    }
    // The busy pointer while the records are checked; a command that
    // already shows it (through the decoding, until its window shows)
    // keeps it.
    BusyPointerWithin pointer;
    qsizetype pos = kDatabaseHeaderBytes + 2;
    Damage damage;
    // Where too little memory is left to hold the records (an address-space
    // limit, say), the file cannot be opened: that is answered as the
    // platform's ENOMEM for the file, which is left as it is.
    try {
        if (!scanList<V>(data, pos, &read.vehicleStarts, &damage)
            || !scanList<F>(data, pos, &read.fighterStarts, &damage)) {
            read.status = FileRead::Damaged;
            read.error = damaged(path, damage.number, damage.what);
            return read;
        }
        read.extraBytes = data.size() - pos;
        read.records = file.keep(pos);
    } catch (const std::bad_alloc&) {
        read = FileRead();
        zFailWithErrno(ENOMEM, path, &read.error);
        return read;
    }
    read.status = FileRead::Read;
    return read;
}

template <class V, class F>
bool DatabaseCodec<V, F>::checkLists(const QByteArray& data, std::vector<qsizetype>* vehicleStarts,
                                     std::vector<qsizetype>* fighterStarts, ErrorInfo* damage)
{
    qsizetype pos = kDatabaseHeaderBytes + 2;
    Damage d;
    if (scanList<V>(data, pos, vehicleStarts, &d) && scanList<F>(data, pos, fighterStarts, &d))
        return true;
    *damage = ErrorInfo(d.number, errorDescription(d.number) + QStringLiteral(" (") + d.what + QLatin1Char(')'));
    return false;
}

template <class V, class F>
bool DatabaseCodec<V, F>::encode(UnitList<V>& vehicles, UnitList<F>& fighters, QByteArray* out,
                                 std::vector<qsizetype>* vehicleStarts, std::vector<qsizetype>* fighterStarts)
{
    BinWriter w;
    // Room for the whole file, so that the buffer grows once.
    w.reserve(kEmptyDatabaseBytes + qsizetype(vehicles.count() + fighters.count()) * 512);
    w.fixedText(QLatin1String(kDatabaseHeader), kDatabaseHeaderBytes);
    w.i16(kDatabaseVersion);
    if (!encodeList(vehicles, w, vehicleStarts) || !encodeList(fighters, w, fighterStarts))
        return false;
    *out = std::move(w.data());
    return true;
}

template <class V, class F>
template <class U>
bool DatabaseCodec<V, F>::scanList(const QByteArray& data, qsizetype& pos, std::vector<qsizetype>* starts,
                                   Damage* damage)
{
    using Kind = UnitKind<U>;
    if (data.size() - pos < 2) {
        *damage = Damage{err::InputPastEndOfFile, Kind::noun() + QStringLiteral(" count")};
        return false;
    }
    const qsizetype n = qsizetype(qFromLittleEndian<int16_t>(data.constData() + pos)) + 1;
    pos += 2;
    // A count below -1, or more records than the rest of the file can
    // hold, is damage: refuse before allocating anything.
    if (n < 0 || n > (data.size() - pos) / Kind::kMinRecordBytes) {
        *damage = Damage{n < 0 ? err::InvalidData : err::InputPastEndOfFile,
                         Kind::noun() + QStringLiteral(" count %1").arg(n)};
        return false;
    }
    starts->resize(static_cast<size_t>(n) + 1);
    for (qsizetype i = 0; i < n; ++i) {
        (*starts)[static_cast<size_t>(i)] = pos;
        const qsizetype bytes = Kind::recordBytes(data.constData() + pos, data.size() - pos);
        if (bytes < 0) {
            *damage = Damage{bytes == kRecordCut ? err::InputPastEndOfFile : err::InvalidData,
                             Kind::noun() + QStringLiteral(" record %1").arg(i)};
            return false;
        }
        pos += bytes;
    }
    (*starts)[static_cast<size_t>(n)] = pos;
    return true;
}

template <class V, class F>
template <class U>
bool DatabaseCodec<V, F>::encodeList(UnitList<U>& list, BinWriter& w, std::vector<qsizetype>* starts)
{
    using Kind = UnitKind<U>;
    w.i16(static_cast<int16_t>(list.namedCount() - 1));
    if (starts)
        starts->clear();
    for (int i = 0; i < list.count(); ++i) {
        if (list.isBlank(i))
            continue;
        if (starts)
            starts->push_back(w.data().size());
        if (!encodeRecord<U>([&](BinWriter& to) { return list.write(i, to); }, [&] { return Kind::name(list[i]); }, w))
            return false;
    }
    if (starts)
        starts->push_back(w.data().size());
    return true;
}

template <class V, class F>
template <class U>
bool DatabaseCodec<V, F>::encodeRecord(const std::function<bool(BinWriter&)>& save,
                                       const std::function<QString()>& name, BinWriter& w)
{
    using Kind = UnitKind<U>;
    bool saved = false;
    try {
        saved = save(w);
    } catch (const std::exception& e) {
        zHandleError(QStringLiteral("zSaveDatabase"), ErrorInfo(err::Overflow, QString::fromUtf8(e.what())));
        return false;
    }
    if (!saved)
        prompt().message(UserPrompt::Icon::Critical, QStringLiteral("Error while writing"),
                         QStringLiteral("There was an error while writing the data on the ") + Kind::noun()
                             + QStringLiteral(" named ") + name() + QStringLiteral(". Data was not saved."),
                         UserPrompt::Buttons::Ok);
    return saved;
}

template <class V, class F>
bool DatabaseStreamWriter<V, F>::begin(ErrorInfo* error)
{
    BinWriter w;
    w.fixedText(QLatin1String(kDatabaseHeader), kDatabaseHeaderBytes);
    w.i16(kDatabaseVersion);
    return startList(w, error);
}

template <class V, class F>
typename DatabaseStreamWriter<V, F>::Added DatabaseStreamWriter<V, F>::add(V& unit, ErrorInfo* error)
{
    return append(unit, error);
}

template <class V, class F>
typename DatabaseStreamWriter<V, F>::Added DatabaseStreamWriter<V, F>::add(F& unit, ErrorInfo* error)
{
    if (!startFighters(error))
        return Added::Failed;
    return append(unit, error);
}

template <class V, class F>
bool DatabaseStreamWriter<V, F>::finish(ErrorInfo* error)
{
    return startFighters(error) && endList(error);
}

template <class V, class F>
bool DatabaseStreamWriter<V, F>::startFighters(ErrorInfo* error)
{
    if (inFighters_)
        return true;
    BinWriter w;
    if (!endList(error) || !startList(w, error))
        return false;
    inFighters_ = true;
    return true;
}

template <class V, class F>
bool DatabaseStreamWriter<V, F>::startList(BinWriter& w, ErrorInfo* error)
{
    boundAt_ = file_.size() + w.data().size();
    count_ = 0;
    w.i16(-1);
    return file_.write(w.data(), error);
}

template <class V, class F>
bool DatabaseStreamWriter<V, F>::endList(ErrorInfo* error)
{
    char bound[2];
    qToLittleEndian<int16_t>(static_cast<int16_t>(count_ - 1), bound);
    return file_.overwrite(boundAt_, bound, 2, error);
}

template <class V, class F>
template <class U>
typename DatabaseStreamWriter<V, F>::Added DatabaseStreamWriter<V, F>::append(U& unit, ErrorInfo* error)
{
    using Kind = UnitKind<U>;
    if (Kind::name(unit).isEmpty())
        return Added::Written;
    // A list's upper bound is a 16-bit number.
    if (count_ == INT16_MAX) {
        zHandleError(QStringLiteral("zSaveDatabase"), ErrorInfo(err::Overflow));
        return Added::Refused;
    }
    BinWriter w;
    if (!DatabaseCodec<V, F>::template encodeRecord<U>([&](BinWriter& to) { return Kind::save(unit, to); },
                                                        [&] { return Kind::name(unit); }, w))
        return Added::Refused;
    largest_ = std::max(largest_, w.data().size());
    if (!file_.write(w.data(), error))
        return Added::Failed;
    ++count_;
    return Added::Written;
}

} // namespace korvath

#ifndef KORVATH_DATABASE_BODIES_ONLY
#include "database/database.h"

template class korvath::DatabaseCodec<korvath::Vehicle, korvath::Fighter>;
template class korvath::DatabaseStreamWriter<korvath::Vehicle, korvath::Fighter>;
#endif
