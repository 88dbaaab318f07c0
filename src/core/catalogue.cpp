/*
 * Encodes and decodes catalogue records field by field, reading each field in the same order it is
 * written. The codecs never check the reader themselves: after a failed read, later fields come
 * back as zeros and the caller tells this case by r.ok(). readCatalogueHead reads the container's
 * head (header, version, upper bound) before any record.
 */
#include "catalogue.h"

namespace korvath {

void readRecord(BinReader& r, WeaponRec& w)
{
    // A read that fails midway still fills every field, so check r.ok() before trusting the
    // record.
    w.Name = r.text();
    w.WpnType = r.i16();
    w.TechLevel = r.i16();
    w.TechBase = r.i16();
    w.Tonnage = r.f64();
    w.Heat = r.i16();
    w.Damage = r.i16();
    w.MinRange = r.i16();
    w.ShortRange = r.i16();
    w.MedRange = r.i16();
    w.LongRange = r.i16();
    w.RangeUnit = r.text();
    w.Spare = r.i16();
    w.Cost = r.i32();
    w.CombatValue = r.i16();
    w.Shots = r.i16();
    w.DamageUnit = r.text();
    w.TotalDamage = r.i16();
    w.Restriction = r.i16();
    w.TCWeapon = r.i16();
}

void writeRecord(BinWriter& w, const WeaponRec& rec)
{
    w.text(rec.Name);
    w.i16(rec.WpnType);
    w.i16(rec.TechLevel);
    w.i16(rec.TechBase);
    w.f64(rec.Tonnage);
    w.i16(rec.Heat);
    w.i16(rec.Damage);
    w.i16(rec.MinRange);
    w.i16(rec.ShortRange);
    w.i16(rec.MedRange);
    w.i16(rec.LongRange);
    w.text(rec.RangeUnit);
    w.i16(rec.Spare);
    w.i32(rec.Cost);
    w.i16(rec.CombatValue);
    w.i16(rec.Shots);
    w.text(rec.DamageUnit);
    w.i16(rec.TotalDamage);
    w.i16(rec.Restriction);
    w.i16(rec.TCWeapon);
}

void readRecord(BinReader& r, LocDotRec& d)
{
    d.Layout = r.i16();
    d.Location = r.i16();
    // Each list carries its own count. The stored lower bound is dropped here, and writeRecord
    // always writes 0.
    d.X = r.intList();
    d.Y = r.intList();
}

void writeRecord(BinWriter& w, const LocDotRec& rec)
{
    w.i16(rec.Layout);
    w.i16(rec.Location);
    w.intList(rec.X);
    w.intList(rec.Y);
}

void readRecord(BinReader& r, ConvRec& c)
{
    c.Name = r.text();
    c.WeaponId = r.i16();
}

void writeRecord(BinWriter& w, const ConvRec& rec)
{
    w.text(rec.Name);
    w.i16(rec.WeaponId);
}

std::optional<CatalogueHead> readCatalogueHead(BinReader& r, int headerWidth)
{
    CatalogueHead h;
    const QString raw = r.fixedText(headerWidth);
    // Trimming runs even after a failed read, on an empty text.
    h.header = raw;
    // Only blanks are trimmed, as the header is compared exactly otherwise.
    while (h.header.startsWith(QLatin1Char(' ')))
        h.header.remove(0, 1);
    while (h.header.endsWith(QLatin1Char(' ')))
        h.header.chop(1);
    if (!r.ok())
        return std::nullopt;
    h.version = r.i16();
    if (!r.ok())
        return h; // header readable, version missing: caller decides
    // If the data ends here, i16() yields 0 and r.ok() turns false, yet the head is still
    // returned.
    h.upperBound = r.i16();
    return h;
}

} // namespace korvath
