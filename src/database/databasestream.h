#pragma once
// The database file written a unit at a time: for a writer with more units
// than it should hold at once (the import of an older database), each unit
// is encoded and handed to the atomic writer as it comes, and only the
// record being written is held. The bytes are those UnitDatabase::encode
// gives for lists of the same units in the same order: the header, the
// version, each list's upper bound and its named units' records (a unit
// without a name is left out, as a blank entry is). An upper bound is
// known only when its list ends, so it is written as a place holder and
// set then.
#include "database/krdfile.h"
#include "database/unitlist.h"

#include "core/binio.h"
#include "core/errorreport.h"
#include "core/fileio.h"
#include "core/prompt.h"

#include <QtEndian>

#include <algorithm>
#include <exception>
#include <functional>

namespace korvath {

// Encodes unit's record into w as a save does. False when the unit cannot be
// written, after its report: a failure inside the unit's record ("Overflow",
// reported under zSaveDatabase), or the unit's own refusal, followed by
// "Error while writing" naming it.
template <class U>
bool encodeUnitRecord(const std::function<bool(BinWriter&)>& save, const U& unit, BinWriter& w)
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
                             + QStringLiteral(" named ") + Kind::name(unit) + QStringLiteral(". Data was not saved."),
                         UserPrompt::Buttons::Ok);
    return saved;
}

template <class V, class F>
class DatabaseStreamWriter {
public:
    enum class Added {
        Written,  // the unit's record is in the file (or it had no name and was left out)
        Refused,  // the unit could not be encoded; reported (see encodeUnitRecord)
        Failed,   // the file could not be written; error tells why
    };

    explicit DatabaseStreamWriter(AtomicFileWriter& file) : file_(file) {}

    // Writes the header and the version; the vehicles follow.
    bool begin(ErrorInfo* error)
    {
        BinWriter w;
        w.fixedText(QLatin1String(kDatabaseHeader), kDatabaseHeaderBytes);
        w.i16(kDatabaseVersion);
        return startList(w, error);
    }

    // Appends a vehicle (before any fighter) or a fighter.
    Added add(V& unit, ErrorInfo* error) { return append(unit, error); }
    Added add(F& unit, ErrorInfo* error)
    {
        if (!inFighters_) {
            if (!endList(error))
                return Added::Failed;
            BinWriter w;
            if (!startList(w, error))
                return Added::Failed;
            inFighters_ = true;
        }
        return append(unit, error);
    }

    // Ends both lists; the file is then complete, for the writer's commit.
    bool finish(ErrorInfo* error)
    {
        if (!inFighters_) {
            BinWriter w;
            if (!endList(error) || !startList(w, error))
                return false;
            inFighters_ = true;
        }
        return endList(error);
    }

    // The largest record encoded so far, in bytes: what the writer held of
    // its units at most.
    qsizetype largestRecord() const { return largest_; }

private:
    bool startList(BinWriter& w, ErrorInfo* error)
    {
        boundAt_ = file_.size() + w.data().size();
        count_ = 0;
        w.i16(-1);
        return file_.write(w.data(), error);
    }

    bool endList(ErrorInfo* error)
    {
        char bound[2];
        qToLittleEndian<int16_t>(static_cast<int16_t>(count_ - 1), bound);
        return file_.overwrite(boundAt_, bound, 2, error);
    }

    template <class U>
    Added append(U& unit, ErrorInfo* error)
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
        if (!encodeUnitRecord<U>([&](BinWriter& to) { return Kind::save(unit, to); }, unit, w))
            return Added::Refused;
        largest_ = std::max(largest_, w.data().size());
        if (!file_.write(w.data(), error))
            return Added::Failed;
        ++count_;
        return Added::Written;
    }

    AtomicFileWriter& file_;
    qint64 boundAt_ = 0; // where the current list's upper bound stands
    int count_ = 0;      // the current list's units written
    bool inFighters_ = false;
    qsizetype largest_ = 0;
};

} // namespace korvath
