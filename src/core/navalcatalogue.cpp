/*
 * Loads the naval weapon and naval item catalogues from binary files, checks each file's header,
 * then decodes its records into a fresh list that replaces the target only when the whole file has
 * been read. The readRecord and writeRecord overloads fix each record's field order in the file
 * and must stay mirror images of each other. Loading into gNavalWeapons and gNavalItems happens at
 * most once per run: a tried flag is set before the attempt, zMarkNaval*Filled sets it to protect
 * imported data, and zResetNavalCatalogues clears both flags and lists.
 */
#include "navalcatalogue.h"

#include "filereaders.h"
#include "globals.h"

#include <QDir>
#include <QFile>

namespace korvath {

std::vector<NavalWeaponRec> gNavalWeapons;
std::vector<NavalItemRec> gNavalItems;

namespace {

// Each flag is set before its file is read, so a failure is reported once and is not retried until
// zResetNavalCatalogues.
bool weaponsTried = false;
bool itemsTried = false;

// Out is assigned only after the header, every record and the trailing check have passed, so on
// any failure it keeps its old contents and only error (when non-null) changes.
template <typename Rec>
bool readNaval(const CatalogueKind& kind, const QString& path, std::vector<Rec>& out, ErrorInfo* error)
{
    // Appends the file's native path to the message and returns false, so each failing step can
    // end the read with return fail(...).
    auto fail = [&](int32_t number, const QString& what) {
        if (error)
            *error = ErrorInfo(number, what + QStringLiteral(": ") + QDir::toNativeSeparators(path));
        return false;
    };
    // The file is mapped, not read: every count is checked against its size
    // before anything is allocated.
    MappedFile file;
    // MappedFile::open fills error itself when the file cannot be opened.
    if (!file.open(path, error))
        return false;
    BinReader r(file.bytes());
    const std::optional<CatalogueHead> head = readCatalogueHead(r, kind.headerWidth);
    // A head too short to read and a head with another header text or version both give the same
    // refusal.
    if (!head || head->header != QLatin1String(kind.header) || head->version != kind.version)
        return fail(err::InvalidData, QStringLiteral("Not a %1 of version %2").arg(QLatin1String(kind.header)).arg(kind.version));
    // Records go into a local vector first, so a file damaged halfway leaves out as it was.
    std::vector<Rec> recs;
    if (!readCatalogueRecords(r, head->upperBound, recs))
        return fail(err::InvalidData, QStringLiteral("Damaged catalogue file"));
    // Bytes after the last record are passed over, as for every catalogue.
    if (r.remaining() > 0)
        zWriteLog(QLatin1String(kind.fileName) + QStringLiteral(": '") + QDir::toNativeSeparators(path)
                  + QStringLiteral("' has %1 bytes after its last record; the next write drops them.").arg(r.remaining()));
    out = std::move(recs);
    return true;
}

template <typename Rec>
void loadOnce(bool& tried, const CatalogueKind& kind, const char* operation, std::vector<Rec>& target)
{
    if (tried)
        return;
    tried = true;
    ErrorInfo e;
    std::vector<Rec> recs;
    // The file is looked for only in the program directory; on failure the target is left as it
    // was and the error is reported under the operation's name.
    if (readNaval(kind, QDir(programDir()).filePath(QLatin1String(kind.fileName)), recs, &e))
        target = std::move(recs);
    else
        zHandleError(QLatin1String(operation), e);
}

} // namespace

// Field order here must match writeRecord exactly; the list in Col11 must start at index 0, and
// any other lower bound makes the reader fail.
void readRecord(BinReader& r, NavalWeaponRec& w)
{
    w.TechBase = r.i16();
    w.Name = r.text();
    w.WpnClass = r.i16();
    w.Col4 = r.i16();
    w.Col8 = r.f64();
    w.Col5 = r.f64();
    w.RangeType = r.i16();
    w.Col9 = r.i32();
    w.Col10 = r.i16();
    w.Col7 = r.f64();
    w.Reserved = r.i16();
    int32_t lowerBound = 0;
    w.Col11 = r.intList(&lowerBound);
    if (lowerBound != 0)
        r.fail();
}

// Writes the fields in the order readRecord reads them back.
void writeRecord(BinWriter& w, const NavalWeaponRec& rec)
{
    w.i16(rec.TechBase);
    w.text(rec.Name);
    w.i16(rec.WpnClass);
    w.i16(rec.Col4);
    w.f64(rec.Col8);
    w.f64(rec.Col5);
    w.i16(rec.RangeType);
    w.i32(rec.Col9);
    w.i16(rec.Col10);
    w.f64(rec.Col7);
    w.i16(rec.Reserved);
    // A record without a list (the blank record of an empty catalogue) is
    // written as an empty one-dimensional list.
    w.intList(rec.Col11, 0);
}

void readRecord(BinReader& r, NavalItemRec& it)
{
    it.Name = r.text();
    it.Category = r.i16();
    it.Col2 = r.i16();
    it.MaxCount = r.i16();
    it.TechBase = r.i16();
}

void writeRecord(BinWriter& w, const NavalItemRec& rec)
{
    w.text(rec.Name);
    w.i16(rec.Category);
    w.i16(rec.Col2);
    w.i16(rec.MaxCount);
    w.i16(rec.TechBase);
}

void zMarkNavalWeaponsFilled() { weaponsTried = true; }
void zMarkNavalItemsFilled() { itemsTried = true; }

// Reads the file without touching the global catalogues or the tried flags.
bool zReadNavalWeapons(const QString& path, std::vector<NavalWeaponRec>& out, ErrorInfo* error)
{
    return readNaval(catalogue::NavalWeapons, path, out, error);
}

bool zReadNavalItems(const QString& path, std::vector<NavalItemRec>& out, ErrorInfo* error)
{
    return readNaval(catalogue::NavalItems, path, out, error);
}

// The two catalogues load independently: a failed weapons file does not keep the items file from
// loading.
void zEnsureNavalCatalogues()
{
    loadOnce(weaponsTried, catalogue::NavalWeapons, "zLoadNavalWeapons", gNavalWeapons);
    loadOnce(itemsTried, catalogue::NavalItems, "zLoadNavalItems", gNavalItems);
}

// After this call, the next zEnsureNavalCatalogues reads both files again.
void zResetNavalCatalogues()
{
    weaponsTried = false;
    itemsTried = false;
    gNavalWeapons.clear();
    gNavalItems.clear();
}

} // namespace korvath
