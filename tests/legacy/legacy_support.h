#pragma once
// Helpers of the older-database tests: scripted file dialogs, the program
// directory of the build with its real catalogues, and version-1 database
// files laid out byte by byte from the record's offset table (never through
// the record code under test).
#include "database/database.h"

#include "core/globals.h"
#include "core/loaders.h"

#include "test_support.h"
#include "../database/filebytes.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvath::test {

// File dialogs that answer from a queue (empty: Cancel) and record what
// was asked.
class FakeDialogs : public FileDialogs {
public:
    struct Asked {
        QString kind, title, filter, dir;
    };
    std::deque<QString> answers;
    std::vector<Asked> asked;

    QString getOpenFile(const QString& t, const QString& f, const QString& d) override { return next("open", t, f, d); }
    // The dialog that passes on a name behind a folder the user may not look
    // into (or a link that leads nowhere), for the command to tell.
    QString getDatabaseToOpen(const QString& t, const QString& f, const QString& d) override
    {
        return next("database", t, f, d);
    }
    QString getSaveFile(const QString& t, const QString& f, const QString& d) override { return next("save", t, f, d); }
    QString getTargetFile(const QString& t, const QString& f, const QString& d) override
    {
        return next("target", t, f, d);
    }

private:
    QString next(const char* kind, const QString& t, const QString& f, const QString& d)
    {
        asked.push_back({QString::fromLatin1(kind), t, f, d});
        if (answers.empty())
            return {};
        QString a = answers.front();
        answers.pop_front();
        return a;
    }
};

// The build's program directory as the program directory, with its weapon
// catalogue loaded.
class BuiltProgramDir {
public:
    BuiltProgramDir()
    {
        ensureCoreApp();
        setProgramDir(QStringLiteral(KORVATH_PROGRAM_DIR));
        loaded = zLoadWeapons() == kTrue;
    }
    ~BuiltProgramDir() { setProgramDir(QString()); }
    bool loaded = false;
};

// A database of the test's own: its lists, its path and the object over
// them. Take its parts as auto& [vehicles, fighters, open, db] = t.
struct TestDatabase {
    UnitList<Vehicle> vehicles;
    UnitList<Fighter> fighters;
    QString open;
    KorvathDatabase db{vehicles, fighters, open};
};

// Runs check as a user without root's right to write anywhere and answers
// its result (0 for success). Run as root, the check runs in a child process
// as the user "nobody" (uid and gid 65534), so it sees what any user meets;
// it then cannot report through the test framework, only through its result.
inline int runUnprivileged(const std::function<int()>& check)
{
    if (::geteuid() != 0)
        return check();
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(100);
        ::_exit(check());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Little-endian byte building.
inline void putI16(QByteArray& b, int16_t v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}
inline void putF64(QByteArray& b, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    char c[8];
    qToLittleEndian(bits, c);
    b.append(c, 8);
}
inline void putText(QByteArray& b, const QByteArray& text, int width)
{
    b.append(text.left(width));
    b.append(QByteArray(width - qMin<int>(width, text.size()), ' '));
}

// One version-1 vehicle record as its offset table lays it out: values by
// offset (16-bit at the 2-byte offsets, doubles at the 8-byte ones), then
// the item list.
struct V1Record {
    QByteArray name;
    std::map<int, int16_t> ints;    // offset -> value
    std::map<int, double> doubles;  // offset -> value
    std::vector<std::array<int16_t, 4>> items;
    int16_t upperOverride = 0;
    bool overrideUpper = false;

    // The offsets of the 8-byte values of the table; every other offset from
    // 50 to 364 in steps of the field widths holds a 16-bit value.
    static const std::vector<std::pair<int, int>>& layout()
    {
        // (offset, width) of the 74 values after the name.
        static const std::vector<std::pair<int, int>> fields = {
            {50, 2},  {52, 2},  {54, 8},  {62, 8},  {70, 8},  {78, 2},  {80, 2},  {82, 2},  {84, 2},  {86, 2},
            {88, 2},  {90, 2},  {92, 8},  {100, 2}, {102, 2}, {104, 2}, {106, 2}, {108, 8}, {116, 2}, {118, 2},
            {120, 2}, {122, 2}, {124, 2}, {126, 2}, {128, 2}, {130, 2}, {132, 2}, {134, 8}, {142, 2}, {144, 8},
            {152, 2}, {154, 8}, {162, 2}, {164, 8}, {172, 2}, {174, 8}, {182, 2}, {184, 2}, {186, 8}, {194, 2},
            {196, 2}, {198, 8}, {206, 2}, {208, 8}, {216, 2}, {218, 8}, {226, 2}, {228, 2}, {230, 8}, {238, 2},
            {240, 8}, {248, 2}, {250, 8}, {258, 2}, {260, 8}, {268, 2}, {270, 8}, {278, 2}, {280, 2}, {282, 8},
            {290, 2}, {292, 8}, {300, 8}, {308, 8}, {316, 8}, {324, 2}, {326, 2}, {328, 2}, {330, 2}, {332, 8},
            {340, 2}, {342, 8}, {350, 8}, {358, 8}};
        return fields;
    }

    QByteArray bytes() const
    {
        QByteArray b;
        putText(b, name, 50);
        for (const auto& [offset, width] : layout()) {
            if (b.size() != offset)
                return {}; // the table above is wrong
            if (width == 2)
                putI16(b, ints.count(offset) ? ints.at(offset) : int16_t(0));
            else
                putF64(b, doubles.count(offset) ? doubles.at(offset) : 0.0);
        }
        putI16(b, overrideUpper ? upperOverride : static_cast<int16_t>(items.size()) - 1);
        for (const auto& e : items)
            for (int16_t f : e)
                putI16(b, f);
        return b;
    }
};

// A whole version-1 database: header, version 1, vehicles, fighter records
// (given as their bytes).
inline QByteArray v1Database(const std::vector<QByteArray>& vehicles, const std::vector<QByteArray>& fighters = {},
                             int16_t version = 1)
{
    QByteArray b;
    putText(b, "Korvath 3 Database", 30);
    putI16(b, version);
    putI16(b, static_cast<int16_t>(vehicles.size()) - 1);
    for (const QByteArray& v : vehicles)
        b += v;
    putI16(b, static_cast<int16_t>(fighters.size()) - 1);
    for (const QByteArray& f : fighters)
        b += f;
    return b;
}

// The designs of a database written as a version-1 database: each vehicle
// record without its corner values (bytes 132 to 139) and with a Clan
// engine code raised by one, as version 1 counted them; the fighters as they
// are. A super heavy tank, whose corners version 1 cannot hold, is left out.
// current receives the current records of the vehicles kept, fighters the
// fighter records.
inline QByteArray asVersion1(UnitList<Vehicle>& vehicles, UnitList<Fighter>& fighterList,
                             std::vector<QByteArray>* current = nullptr, std::vector<QByteArray>* fighters = nullptr)
{
    std::vector<QByteArray> v1, cur, ftr;
    for (int i = 0; i < vehicles.count(); ++i) {
        if (vehicles.isBlank(i) || vehicles[i].VhlType == 7)
            continue;
        BinWriter w;
        vehicles.write(i, w);
        cur.push_back(w.data());
        QByteArray old = w.data();
        old.remove(132, 8);
        if (vehicles[i].TechBase != 0) {
            const int16_t engine = static_cast<int16_t>(qFromLittleEndian<int16_t>(old.constData() + 88) + 1);
            qToLittleEndian(engine, old.data() + 88);
        }
        v1.push_back(old);
    }
    for (int i = 0; i < fighterList.count(); ++i) {
        if (fighterList.isBlank(i))
            continue;
        BinWriter w;
        fighterList.write(i, w);
        ftr.push_back(w.data());
    }
    if (current)
        *current = cur;
    if (fighters)
        *fighters = ftr;
    return v1Database(v1, ftr);
}

} // namespace korvath::test
