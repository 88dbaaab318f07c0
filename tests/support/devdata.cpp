/*
 * Builds a small program directory for tests: a weapons catalogue of eight rows, armor and
 * internal location catalogues of circle positions, and krp/ with placeholder PNG pictures.
 * writeDevData creates krp/, writes the three catalogues, then the pictures, each through an
 * atomic write, and stops at the first failure with its reason in error.
 */
#include "devdata.h"

#include "core/catalogue.h"
#include "core/fileio.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>

namespace korvath {
namespace {

// A negative short range leaves RangeUnit empty, and a negative damage leaves DamageUnit empty.
// TCWeapon is 1 only for types 0 and 1.
WeaponRec weapon(const char* name, int16_t type, double tons, int16_t heat, int16_t damage, int16_t s, int16_t m,
                 int16_t l, int32_t cost, int16_t value, int16_t shots = -1)
{
    WeaponRec w;
    w.Name = QString::fromLatin1(name);
    w.WpnType = type;
    w.TechLevel = 1;
    w.TechBase = 0;
    w.Tonnage = tons;
    w.Heat = heat;
    w.Damage = damage;
    w.MinRange = -1;
    w.ShortRange = s;
    w.MedRange = m;
    w.LongRange = l;
    w.RangeUnit = s < 0 ? QString() : QStringLiteral("Hex");
    w.Spare = 0;
    w.Cost = cost;
    w.CombatValue = value;
    w.Shots = shots;
    w.DamageUnit = damage < 0 ? QString() : QStringLiteral("Shot");
    w.TotalDamage = -1;
    w.Restriction = 0;
    w.TCWeapon = type <= 1 ? 1 : 0;
    return w;
}

// Rows of type 3 and the ammo row pass -1 for heat, damage and ranges, so both units stay empty.
// The ammo row alone sets 20 shots.
std::vector<WeaponRec> devWeapons()
{
    return {
        weapon("Medium Laser", 0, 1.0, 3, 5, 3, 6, 9, 40000, 46),
        weapon("Small Laser", 0, 0.5, 1, 3, 1, 2, 3, 11250, 9),
        weapon("Autocannon/5", 1, 8.0, 1, 5, 6, 12, 18, 125000, 70),
        weapon("Machine Gun", 1, 0.5, 0, 2, 1, 2, 3, 5000, 5),
        weapon("SRM 4", 2, 2.0, 3, 2, 3, 6, 9, 60000, 39),
        weapon("Cargo Space", 3, 1.0, -1, -1, -1, -1, -1, 0, -1),
        weapon("Passengers", 3, 1.0, -1, -1, -1, -1, -1, 0, -1),
        weapon("Autocannon/5 Ammo", 4, 1.0, -1, -1, -1, -1, -1, 4500, -1, 20),
    };
}

// A few circles for each armor location of the tracked layout.
std::vector<LocDotRec> devDots(int16_t firstX)
{
    // Five locations, 0 to 4, of layout 0, each with four circles 10 apart in one row. With firstX
    // 100, location 2 gets X 100, 110, 120, 130 at Y 44.
    std::vector<LocDotRec> recs;
    for (int16_t loc = 0; loc < 5; ++loc) {
        LocDotRec r;
        r.Layout = 0;
        r.Location = loc;
        for (int16_t i = 0; i < 4; ++i) {
            r.X.push_back(static_cast<int16_t>(firstX + 10 * i));
            r.Y.push_back(static_cast<int16_t>(20 + 12 * loc));
        }
        recs.push_back(r);
    }
    return recs;
}

// On success, or where error is null, error is left untouched.
bool save(const QString& path, const QByteArray& data, QString* error)
{
    ErrorInfo e;
    if (zWriteFileAtomically(path, data, &e))
        return true;
    if (error)
        *error = e.description;
    return false;
}

// A 160×120 white image with a frame and the name centred. The -1 keeps the frame's right and
// bottom edges inside the image.
QByteArray placeholderPicture(const QString& name)
{
    QImage img(160, 120, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.drawRect(0, 0, img.width() - 1, img.height() - 1);
    p.drawText(img.rect(), Qt::AlignCenter, name);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

} // namespace

bool writeDevData(const QString& dir, QString* error)
{
    const QDir d(dir);
    // mkpath also succeeds where the directories already exist, so a rerun on the same dir goes
    // on.
    if (!d.mkpath(QStringLiteral("krp"))) {
        if (error)
            *error = dir + QStringLiteral(": cannot create krp/");
        return false;
    }
    // || stops at the first failed save, so later catalogues are not written and error keeps that
    // save's reason.
    if (!save(d.filePath(QString::fromLatin1(catalogue::Weapons.fileName)),
              writeCatalogue(catalogue::Weapons, devWeapons()), error)
        || !save(d.filePath(QString::fromLatin1(catalogue::Armor.fileName)),
                 writeCatalogue(catalogue::Armor, devDots(100)), error)
        || !save(d.filePath(QString::fromLatin1(catalogue::Internal.fileName)),
                 writeCatalogue(catalogue::Internal, devDots(200)), error))
        return false;
    // Each name becomes name.krp, a picture showing its own file name.
    static const char* const pictures[] = {
        "ad002", "ad003", "ad004", "ad011", "ad012", "ad021", "ad031", "ad111", "ad121", "ad131", "ad211", "ad221",
        "ad231", "ahw001", "alg001", "alg002", "avl001", "crt001", "crt002", "dt001", "dt002", "dt011", "dt012",
        "dt003", "lgmn001"};
    const QDir krp(d.filePath(QStringLiteral("krp")));
    for (const char* name : pictures) {
        const QString file = QString::fromLatin1(name) + QStringLiteral(".krp");
        if (!save(krp.filePath(file), placeholderPicture(file), error))
            return false;
    }
    return true;
}

} // namespace korvath
