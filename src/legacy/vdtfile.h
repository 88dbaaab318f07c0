#pragma once
// The previous generation's text database (.vdt), as the import reads it.
//
// 8-bit Windows-1252 text. A line ends at CR LF or at a lone CR; a lone LF
// is part of the line. Line 1 must be exactly "Korvath Database, Certified".
// Every further line whose first field is "Vhl" (16 fields) is a vehicle and
// "Fighter" (20 fields) a fighter; any other line is ignored.
//
// Fields are separated by commas. A double quote that opens a field groups
// up to the next double quote, so a comma between them belongs to the field;
// any other double quote groups nothing. Every double quote is removed.
// Blanks stay. Whole numbers
// may carry blanks around them and a fraction, which is rounded to the
// nearest whole number (a half to the even neighbour); numbers are read in
// the C locale whatever the user's locale.
#include "database/krdfile.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace korvath::legacy {

inline constexpr char kVdtCertification[] = "Korvath Database, Certified";

// One vehicle line.
struct V2VehicleRec {
    QString Name;
    int16_t F1 = 0;
    int16_t TechLevel = 0; // the field plus 1
    int16_t VhlType = 0;
    int16_t Tonnage = 0;
    int16_t CruiseSpeed = 0;
    int16_t EngineType = 0;
    double ArmorTonnage = 0.0;
    int16_t FrontArmor = 0;
    int16_t SideArmor = 0;
    int16_t RearArmor = 0;
    int16_t TurretArmor = 0; // the rotor's on a V.T.O.L.
    int16_t ArmorType = 0;
    int16_t HasTurret = 0;
    QString ItemList;
    int line = 0; // line number in the file, from 1
};

// One fighter line. The fields stand in this order here; the line has them
// in another (see the reader).
struct V2FighterRec {
    QString Name;
    int16_t F1 = 0;
    int16_t TechLevel = 0;   // the field plus 1
    int16_t FighterType = 0; // current code: 1 aerospace for a field of 0, else 0 conventional
    int16_t Tonnage = 0;
    int16_t CruiseSpeed = 0;
    int16_t EngineType = 0;
    double ArmorTonnage = 0.0;
    int16_t NoseArmor = 0;
    int16_t WingArmor = 0;
    int16_t EngineArmor = 0;
    int16_t CockpitArmor = 0;
    int16_t FuselageArmor = 0;
    int16_t ArmorType = 0;
    int16_t HasVTOLJets = 0;
    int16_t HeatSinkType = 0;
    int16_t FuelTonnage = 0;
    int16_t HeatSinks = 0;
    QString ItemList;
    int line = 0;
};

// Where the reader found a unit's line: the reading stage keeps no more of a
// unit than this, so that a file of long lines never sits in memory whole;
// the conversion reads each line again when it comes to its unit, and
// takes it only when it is byte for byte what was read.
struct VdtLine {
    qint64 offset = 0;  // of its first byte in the file
    int32_t length = 0; // in bytes, without its line end
    int32_t number = 0; // line number in the file, from 1
    uint64_t checksum = 0; // of its bytes and its line end, as read
};

// What the reader read of a file, so that the file can be read again and
// compared with it: each piece read, in order, by its offset, length and
// hash, and where the file ended when the reading reached its end.
struct VdtPiece {
    qint64 offset = 0;
    qint64 length = 0;
    uint64_t hash = 0;
};
struct VdtContent {
    std::vector<VdtPiece> pieces;
    bool reachedEnd = false; // the reading found the end of the file
    qint64 end = 0;          // the offset of that end
};

struct VdtRead {
    // Empty: the file holds no line at all. TooMany: a line would be the
    // 32,768th unit of its kind, more than a database lists. Unreadable:
    // the device failed to read. Cancelled: the progress asked to stop.
    enum class Outcome { Ok, Empty, NotCertified, Bad, TooMany, Unreadable, Cancelled };
    Outcome outcome = Outcome::Bad;
    // The vehicle and fighter lines in file order; empty unless Ok.
    std::vector<VdtLine> vehicles;
    std::vector<VdtLine> fighters;
    int badLine = 0;  // the first line refused, from 1
    QString problem;  // what is wrong with it
    // Every byte read, whatever the outcome (the pieces of a file read
    // with pread(); none for a stream).
    VdtContent content;
};

// Cuts the file into its lines (CR LF or a lone CR ends one).
QStringList vdtLines(const QByteArray& bytes);
// The fields of one line, quotes grouping and removed.
QStringList vdtFields(const QString& line);
// Reads a whole file from in (from its current position), a piece at a
// time. A line of the wrong field count, a number that cannot be read, a
// code outside its table or a line longer than 64 KiB refuses the whole
// file with its line, and so does a line that would be the 32,768th unit of
// its kind. Each refusal comes as soon as the reader reaches it: no line is
// scanned past 64 KiB, and no more than 32,767 units of a kind are listed.
// Memory stays within a few pieces of the file whatever its size. Each
// piece is read at the offset where the previous one ended (a file with
// pread(), whatever else moved its descriptor's position), and each piece
// is hashed as it is read (VdtRead::content). A line costs what its bytes
// cost: a line whose first field is neither "Vhl" nor "Fighter" is not cut
// into fields, and nothing of it is copied. progress, when given, is told
// the offset reached before every unit line, before any other line that
// starts kVdtProgressBytes or more past where it was last told, and at the
// end; the reading stops (Cancelled) as soon as it answers false.
inline constexpr qint64 kVdtProgressBytes = 4096;
using VdtProgress = std::function<bool(qint64 done)>;
VdtRead readVdt(QIODevice& in, const VdtProgress& progress = {});
VdtRead readVdt(const QByteArray& bytes);

// Which file a source is and how it stands (the stamp a database file is
// known by: device and inode, size, modification and change times), taken
// from its open descriptor (fstat): a file replaced is another inode. No
// file system of process links (/proc) is needed. nullopt when in is no
// file.
std::optional<DatabaseFileStamp> vdtIdentity(QIODevice& in);
// Whether in still reads the file it read when start was taken and path
// still names that file (their stamps: fstat and stat). With content, also
// whether every piece the reader read (content) still holds the same bytes
// and, where the reading reached the end, the file still ends there: the
// file is read again for this. A change written through a shared mapping
// leaves the stamp as it was; only the bytes show it. True for a device
// that is no file.
bool vdtSourceUnchanged(QIODevice& in, const QString& path, const std::optional<DatabaseFileStamp>& start,
                        const VdtContent* content = nullptr);

// The system calls the reader makes on a source file. Tests put in a file
// system without /proc, or a change made between two reads; an empty
// member is the real call. Each answers as the system call does (-1 and
// errno on failure).
struct VdtReadOps {
    std::function<ssize_t(int fd, void* to, size_t n, off_t offset)> pread;
    std::function<int(int fd, struct stat* st)> fstat;
    std::function<int(const char* path, struct stat* st)> stat;
};
void setVdtReadOps(VdtReadOps ops);

// The record of a line that readVdt listed, read again from in (the file
// source names), as many reads as it takes. False with problem set, naming
// the file, when the line cannot be read or is not byte for byte what was
// read with the same line end (the file changed since: an edit, a line put
// in or taken out before it, the file cut short): the import then stops
// and writes nothing. changed, when given, tells which of the two it was.
bool readVehicleLine(QIODevice& in, const QString& source, const VdtLine& line, V2VehicleRec* rec, QString* problem,
                     bool* changed = nullptr);
bool readFighterLine(QIODevice& in, const QString& source, const VdtLine& line, V2FighterRec* rec, QString* problem,
                     bool* changed = nullptr);

// One item of an item list: the older name, the location number and, for a
// fighter, the critical slot.
struct V2Item {
    QString name;
    int16_t location = 0;
    int16_t slot = -1;
    bool operator==(const V2Item&) const = default;
};

// Cuts an item list ("name;location;name;location;..."; the last ";" may be
// left out). A fighter's location is "<number>-<slot digit>", and its entry
// "Ferro Aluminum" is no item. False with problem set when the list is
// malformed.
bool cutVehicleItems(const QString& list, std::vector<V2Item>* items, QString* problem);
bool cutFighterItems(const QString& list, std::vector<V2Item>* items, QString* problem);

// An item cut as above whose name is a view into the list it was cut from:
// no string is made per item, and the name is good only while the list's
// text stays as it was.
struct V2ItemView {
    QStringView name;
    int16_t location = 0;
    int16_t slot = -1;
};
bool cutVehicleItems(QStringView list, std::vector<V2ItemView>* items, QString* problem);
bool cutFighterItems(QStringView list, std::vector<V2ItemView>* items, QString* problem);

} // namespace korvath::legacy
