// The import of an older text database at the scale of a whole file: the
// memory it holds, the window's events at every stage (reading, converting,
// writing), Cancel at any of them, and a source that changes on the way.
#include "legacy/importv2.h"
#include "legacy/vdtfile.h"

#include "database/krdfile.h"

#include "core/convdata.h"
#include "core/fileio.h"
#include "core/indicators.h"

#include "legacy_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "heapinuse.h"

namespace korvath::legacy {
namespace {

const QByteArray kHead = "Korvath Database, Certified\r\n";

using bench::heapInUse;

// A fighter line at the limits: 100 tons, the most items besides
// ammunition a line may give (400) and 100 tons of ammunition.
QByteArray fighterAtTheLimits(int i)
{
    return "Fighter,0,0,0,Swarm " + QByteArray::number(i) + ",100,6,1,5,20,15,25,10,5,0,5,10,0,0,"
        + QByteArray("Small Laser;1-0;").repeated(400) + "AC/20 ammo (500);1-1;";
}

// The window's chances to run its events, each with the title of the
// progress dialog open at it; Cancel is pressed at one of them, and the
// import must ask no more after it. Each event is kept only when keep is
// set: a run of thousands of units counts them without holding memory.
class StageIndicators : public Indicators {
public:
    bool keep = true;
    std::vector<QString> events; // the dialog's title at each
    std::vector<int16_t> values; // the bar's value at each (-1 for a question)
    int seen = 0;
    int reading = 0, converting = 0; // the events of each stage
    int16_t readingBar = 0;          // the reading's bar at its furthest
    QString stage;                   // the dialog open at the last event
    int16_t value = 0;               // the bar's value at the last event
    int cancelAt = 0;                // from this event (from 1) on, Cancel
    std::function<void(int event)> onEvent;
    QString title;

    void openProgress(const QString& t, const QString&, int16_t) override { title = t; }
    bool updateProgress(const QString&, int16_t v) override { return event(v); }
    bool progressCancelled() override { return !event(-1); }
    void closeProgress() override { title.clear(); }

private:
    bool event(int16_t v)
    {
        stage = title;
        value = v;
        if (keep) {
            events.push_back(title);
            values.push_back(v);
        }
        if (title == QLatin1String("Reading")) {
            ++reading;
            readingBar = std::max(readingBar, v);
        } else if (title == QLatin1String("Converting")) {
            ++converting;
        }
        const int n = ++seen;
        if (onEvent)
            onEvent(n);
        return !(cancelAt > 0 && n >= cancelAt);
    }
};

class ImportFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.loaded);
        ASSERT_TRUE(TLoadConversionData());
        setIndicators(&indicators);
        source = tmp.filePath(QStringLiteral("old.vdt"));
        target = tmp.filePath(QStringLiteral("new.krd"));
    }
    void TearDown() override
    {
        setIndicators(nullptr);
        setFileWriteOps({});
        setVdtReadOps({});
    }

    // Writes the source of lines, dated in the past, so that any change
    // made during the test shows in its times.
    void writeSource(const QByteArray& lines)
    {
        ASSERT_TRUE(test::writeFile(source, kHead + lines));
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)), QFileDevice::FileModificationTime));
    }

    QStringList entries() const { return QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    // Imports a source of lines undisturbed; answers the events it gave the
    // window.
    int eventsOfAnImport(const QByteArray& lines)
    {
        writeSource(lines);
        EXPECT_TRUE(writeImportedDatabase(source, target));
        return static_cast<int>(indicators.events.size());
    }
    // Puts a copy of the source in its place: the same bytes, another file.
    // (Written plainly: Qt's copy names its file through /proc.)
    void replaceByACopy()
    {
        const QString copy = tmp.filePath(QStringLiteral("copy.vdt"));
        ASSERT_TRUE(test::writeFile(copy, test::readFile(source)));
        ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(source).constData()), 0);
    }
    // The titles of the messages shown.
    QStringList titles() const
    {
        QStringList t;
        for (const auto& shown : prompts.fake.shown)
            t << shown.title;
        return t;
    }

    test::BuiltProgramDir dir;
    test::PromptScope prompts;
    StageIndicators indicators;
    QTemporaryDir tmp;
    QString source, target;
};

// What an import of units fighters at the limits held and did.
struct Measured {
    // The most heap in use beyond what was in use before, at an event of
    // the conversion or a write to the new file.
    size_t peakHeld = 0;
    qint64 mostWrittenQuietly = 0; // the most bytes written to the new file between two events
    qint64 written = 0;
    bool ok = false;
};

Measured importMeasured(StageIndicators& indicators, const QString& source, const QString& target)
{
    indicators.keep = false;
    Measured m;
    const size_t before = heapInUse();
    qint64 quiet = 0;
    indicators.onEvent = [&](int) {
        if (indicators.stage == QLatin1String("Converting"))
            m.peakHeld = std::max(m.peakHeld, heapInUse() - std::min(before, heapInUse()));
        quiet = 0;
    };
    FileWriteOps ops;
    ops.write = [&](int fd, const char* data, size_t n) {
        m.peakHeld = std::max(m.peakHeld, heapInUse() - std::min(before, heapInUse()));
        const ssize_t done = ::write(fd, data, n);
        if (done > 0) {
            quiet += done;
            m.written += done;
            m.mostWrittenQuietly = std::max(m.mostWrittenQuietly, quiet);
        }
        return done;
    };
    setFileWriteOps(std::move(ops));
    m.ok = writeImportedDatabase(source, target);
    setFileWriteOps({});
    indicators.onEvent = nullptr;
    return m;
}

QByteArray fighters(int units)
{
    QByteArray lines;
    for (int i = 0; i < units; ++i)
        lines += fighterAtTheLimits(i) + "\r\n";
    return lines;
}

// The import holds one unit at a time: while it converts and writes, the
// heap it uses beyond what was in use before stays within the writer's
// buffer and one unit, whether the file holds 100 or 400 fighters of 500
// entries (the whole database built in memory once held every unit and then
// every byte of the new file: 6 MB for the 400).
TEST_F(ImportFileTest, TheMemoryHeldDoesNotGrowWithTheUnits)
{
    constexpr size_t kBound = 2 * AtomicFileWriter::kWriteChunk;
    size_t peaks[2] = {};
    const int sizes[2] = {100, 400};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(sizes[k]);
        writeSource(fighters(sizes[k]));
        const Measured m = importMeasured(indicators, source, target);
        ASSERT_TRUE(m.ok);
        EXPECT_EQ(m.written, QFileInfo(target).size());
        EXPECT_LT(m.peakHeld, kBound);
        peaks[k] = m.peakHeld;
        QFile::remove(target);
    }
    // Three hundred fighters more, not a few dozen fighters' worth more held.
    EXPECT_LT(peaks[1], peaks[0] + (512u << 10)) << peaks[0] << " then " << peaks[1];
}

// Every stage lets the window run its events: the reading at least at
// every MiB of the source (the bar moves), the conversion at every unit,
// and the writing never more than the writer's buffer and one unit's
// record between two events; the bar of the reading reaches its end.
TEST_F(ImportFileTest, EveryStageLetsTheWindowRunItsEvents)
{
    writeSource(fighters(400));
    const qint64 size = QFileInfo(source).size();
    ASSERT_GT(size, qint64(2) << 20);
    const Measured m = importMeasured(indicators, source, target);
    ASSERT_TRUE(m.ok);
    ASSERT_GT(m.written, AtomicFileWriter::kWriteChunk + (64 << 10)) << "too small to show the bound";
    EXPECT_LE(m.mostWrittenQuietly, AtomicFileWriter::kWriteChunk + (64 << 10));
    EXPECT_GE(indicators.reading, size >> 20);
    EXPECT_EQ(indicators.readingBar, 100);
    EXPECT_GE(indicators.converting, 400);
}

// Cancel at any moment the import lets the window run its events, in any
// stage: the import asks nothing more, shows nothing, writes nothing, and
// the file it would have replaced stays byte-identical with nothing beside
// it.
TEST_F(ImportFileTest, CancelAtAnyEventOfAnyStageWritesNothing)
{
    writeSource("Vhl,0,0,0,Zank 01,20,4,1,1,4,4,4,4,0,0,Medium Laser;0;\r\n"
                "Note,ignored\r\n"
                "Vhl,0,0,0,Zank 02,20,4,1,1,4,4,4,4,0,0,\r\n"
                "Fighter,0,0,0,Vesk 01,20,4,0,2,8,6,6,3,3,0,2,0,0,0,Medium Laser;1-0;\r\n"
                "Fighter,0,0,0,Vesk 02,20,4,0,2,8,6,6,3,3,0,2,0,0,0,\r\n");
    ASSERT_TRUE(writeImportedDatabase(source, target));
    const std::vector<QString> all = indicators.events;
    const QSet<QString> stages(all.begin(), all.end());
    EXPECT_EQ(stages, (QSet<QString>{QStringLiteral("Reading"), QStringLiteral("Converting")}));
    // The last question comes after the last unit was written.
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(indicators.values.back(), -1);

    const QByteArray existing("an older file the user agreed to replace");
    for (int k = 1; k <= static_cast<int>(all.size()); ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(test::writeFile(target, existing));
        indicators = StageIndicators();
        indicators.cancelAt = k;
        prompts.fake.shown.clear();
        EXPECT_FALSE(writeImportedDatabase(source, target));
        EXPECT_EQ(static_cast<int>(indicators.events.size()), k) << "asked on after the Cancel";
        EXPECT_EQ(indicators.events.back(), all[static_cast<size_t>(k - 1)]);
        EXPECT_TRUE(prompts.fake.shown.empty());
        EXPECT_EQ(test::readFile(target), existing);
        EXPECT_EQ(entries(), (QStringList{QStringLiteral("new.krd"), QStringLiteral("old.vdt")}));
    }
}

// A source rewritten while it is imported is refused in a message of its
// own, naming it, and nothing is written, whatever the stage and whatever
// the change: bytes taken out in place inside an ignored line once the
// reader passed 2 MiB (the pieces after it would start further on, and a
// unit line there would go unseen), a unit line ahead of the reader made
// unreadable (the change is told, not a damaged line), an edit of an
// ignored line (no unit line changes) while the units convert or once the
// last unit is written, or the file replaced by a copy of itself.
TEST_F(ImportFileTest, ASourceChangedAtAnyStageIsRefusedAndNothingIsWritten)
{
    // Tank A, 3 MiB of ignored lines, then Tank U, B1, B2 and B3.
    const QByteArray filler = "Note," + QByteArray(60000, 'n') + "\r\n";
    QByteArray lines = "Vhl,0,0,0,Tank A,20,4,1,1,4,4,4,4,0,0,\r\n";
    while (lines.size() < (3 << 20))
        lines += filler;
    for (const char* name : {"Tank U", "Tank B1", "Tank B2", "Tank B3"})
        lines += "Vhl,0,0,0," + QByteArray(name) + ",20,4,1,1,4,4,4,4,0,0,\r\n";
    const QByteArray vdt = kHead + lines;
    const qint64 twoMiB = qint64(2) << 20;

    // Rewrites the source in place (the same file) as edit makes it.
    const auto inPlace = [this](const std::function<void(QByteArray&)>& edit) {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        edit(bytes);
        ASSERT_TRUE(f.seek(0));
        ASSERT_EQ(f.write(bytes), bytes.size());
        ASSERT_TRUE(f.resize(bytes.size()));
    };
    const auto cutInsideTheFirstNote = [](QByteArray& b) { b.remove(b.indexOf("Note,") + 100, 1142); };
    const auto editANote = [](QByteArray& b) { b[b.indexOf("Note,") + 100] = 'm'; };
    struct Case {
        const char* what;
        // Whether the change is made at event n of a run whose events were all.
        std::function<bool(int n, const StageIndicators& now, int all)> when;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"bytes taken out in place once the reader passed 2 MiB",
         [&](int, const StageIndicators& now, int) {
             return now.stage == QLatin1String("Reading") && now.value * vdt.size() / 100 >= twoMiB;
         },
         [&] { inPlace(cutInsideTheFirstNote); }},
        {"a unit line 3 MiB ahead of the reader made unreadable in place",
         [&](int, const StageIndicators& now, int) { return now.stage == QLatin1String("Reading"); },
         [&] { inPlace([](QByteArray& b) { b.replace("Tank B1,20,", "Tank B1,2x,"); }); }},
        {"an ignored line edited while the units convert",
         [](int, const StageIndicators& now, int) { return now.stage == QLatin1String("Converting"); },
         [&] { inPlace(editANote); }},
        {"an ignored line edited once the last unit is written", [](int n, const StageIndicators&, int all) { return n == all; },
         [&] { inPlace(editANote); }},
        {"the file replaced by a copy of itself while the units convert",
         [](int, const StageIndicators& now, int) { return now.stage == QLatin1String("Converting"); },
         [&] { replaceByACopy(); }},
    };
    const int all = eventsOfAnImport(lines);
    const QByteArray existing("an older file the user agreed to replace");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeSource(lines);
        ASSERT_TRUE(test::writeFile(target, existing));
        indicators = StageIndicators();
        prompts.fake.shown.clear();
        bool changed = false;
        indicators.onEvent = [&](int n) {
            if (!changed && c.when(n, indicators, all)) {
                changed = true;
                c.change();
            }
        };
        EXPECT_FALSE(writeImportedDatabase(source, target));
        EXPECT_TRUE(changed);
        EXPECT_EQ(test::readFile(target), existing);
        EXPECT_EQ(entries(), (QStringList{QStringLiteral("new.krd"), QStringLiteral("old.vdt")}));
        ASSERT_EQ(prompts.fake.shown.size(), 1u);
        EXPECT_EQ(prompts.fake.shown[0].icon, UserPrompt::Icon::Warning);
        EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Database changed"));
        EXPECT_EQ(prompts.fake.shown[0].text,
                  QStringLiteral("'%1' changed while it was being imported; nothing was written.")
                      .arg(QDir::toNativeSeparators(source)));
    }
}

// A shared writable mapping of a file. What is written through it is the
// file's content at once, for every reader; once every page has been
// written through it (before the file's stamp is taken), later writes mark
// nothing in the file's times, so the stamp (device, inode, size,
// modification and change times) stays as it was.
class SharedMapping {
public:
    explicit SharedMapping(const QString& path)
    {
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_size == 0)
            return;
        void* m = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (m == MAP_FAILED)
            return;
        data_ = static_cast<char*>(m);
        size_ = static_cast<qsizetype>(st.st_size);
        for (qsizetype at = 0; at < size_; at += 4096) {
            volatile char* page = data_ + at;
            *page = *page;
        }
    }
    ~SharedMapping()
    {
        if (data_)
            ::munmap(data_, static_cast<size_t>(size_));
        if (fd_ >= 0)
            ::close(fd_);
    }
    SharedMapping(const SharedMapping&) = delete;
    SharedMapping& operator=(const SharedMapping&) = delete;
    bool mapped() const { return data_ != nullptr; }
    QByteArray bytes() const { return QByteArray(data_, size_); }
    // Makes the file hold bytes (of its own size).
    void write(const QByteArray& bytes) { std::memcpy(data_, bytes.constData(), static_cast<size_t>(qMin(size_, bytes.size()))); }

private:
    int fd_ = -1;
    char* data_ = nullptr;
    qsizetype size_ = 0;
};

// The names of the vehicles a database file holds, in order.
QStringList vehicleNames(const QString& path)
{
    UnitList<Vehicle> vehicles;
    UnitList<Fighter> fighters;
    QStringList names;
    if (zReadDatabaseFile(path, vehicles, fighters).status == DatabaseReadResult::Read)
        for (int i = 0; i < vehicles.count(); ++i)
            if (!vehicles.isBlank(i))
                names << vehicles[i].Name;
    return names;
}

// A source changed through a shared mapping while it is imported keeps its
// stamp: only its bytes show the change. Whatever the change and whenever
// it is made, the import writes the units of the file as it stands from its
// first read to the last write, or writes nothing and says the file
// changed: a unit line moved into the part the reader has passed (so that
// the reader would not meet it), restored once the reading ended or never;
// an ignored line edited while the units convert, restored before the end
// (nothing the import read differs: written) or never; an ignored line
// edited once the last unit is written.
TEST_F(ImportFileTest, AChangeThatKeepsTheStampIsFoundInTheBytes)
{
    // Tank A, ignored lines, Tank U 3 MiB in (past the 2 MiB the reader
    // holds at its first question), ignored lines, Tank B.
    const QByteArray filler = "Note," + QByteArray(60000, 'n') + "\r\n";
    const QByteArray tankU = "Vhl,0,0,0,Tank U,20,4,1,1,4,4,4,4,0,0,\r\n";
    QByteArray lines = "Vhl,0,0,0,Tank A,20,4,1,1,4,4,4,4,0,0,\r\n";
    while (lines.size() < (3 << 20))
        lines += filler;
    lines += tankU;
    while (lines.size() < (4 << 20))
        lines += filler;
    lines += "Vhl,0,0,0,Tank B,20,4,1,1,4,4,4,4,0,0,\r\n";
    const QByteArray vdt = kHead + lines;
    // Tank U moved into a note 1 MiB in, its own place a line of the note's letters.
    QByteArray moved = vdt;
    const qsizetype uAt = vdt.indexOf(tankU);
    moved.replace(vdt.indexOf("Note,", 1 << 20) + 100, tankU.size() + 2, "\r\n" + tankU);
    moved.replace(uAt, tankU.size(), QByteArray(tankU.size() - 2, 'n') + "\r\n");
    ASSERT_EQ(moved.size(), vdt.size());
    QByteArray edited = vdt;
    edited[vdt.indexOf("Note,", 2 << 20) + 100] = 'm';

    const auto reading = [](int, const StageIndicators& now, int) { return now.stage == QLatin1String("Reading"); };
    const auto converting = [](int, const StageIndicators& now, int) { return now.stage == QLatin1String("Converting"); };
    const auto never = [](int, const StageIndicators&, int) { return false; };
    using When = std::function<bool(int n, const StageIndicators& now, int all)>;
    struct Case {
        const char* what;
        QByteArray changed; // what the file holds from the change on
        When change, restore;
        bool written;
    };
    const Case cases[] = {
        {"a unit line moved where the reader has been, restored once the reading ended", moved, reading, converting, false},
        {"a unit line moved where the reader has been, never restored", moved, reading, never, false},
        {"an ignored line edited while the units convert, then restored", edited, converting,
         [](int n, const StageIndicators& now, int all) { return now.stage == QLatin1String("Converting") && n + 1 < all; },
         true},
        {"an ignored line edited while the units convert, never restored", edited, converting, never, false},
        {"an ignored line edited once the last unit is written",
         edited, [](int n, const StageIndicators&, int all) { return n == all; }, never, false},
    };
    const int all = eventsOfAnImport(lines);
    const QByteArray existing("an older file the user agreed to replace");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A page the system wrote back to the disk meanwhile marks the next
        // write in the file's times: the case is then tried again.
        bool stampKept = false;
        for (int attempt = 0; attempt < 3 && !stampKept; ++attempt) {
            writeSource(lines);
            SharedMapping map(source);
            ASSERT_TRUE(map.mapped());
            const DatabaseFileStamp before = zDatabaseFileStamp(source);
            ASSERT_TRUE(test::writeFile(target, existing));
            indicators = StageIndicators();
            prompts.fake.shown.clear();
            int changes = 0; // 1 once changed, 2 once restored
            indicators.onEvent = [&](int n) {
                if (changes == 0 && c.change(n, indicators, all)) {
                    map.write(c.changed);
                    changes = 1;
                } else if (changes == 1 && c.restore(n, indicators, all)) {
                    map.write(vdt);
                    changes = 2;
                }
            };
            const bool written = writeImportedDatabase(source, target);
            stampKept = zDatabaseFileStamp(source) == before;
            if (!stampKept)
                continue;
            EXPECT_GE(changes, 1);
            EXPECT_EQ(written, c.written);
            EXPECT_EQ(entries(), (QStringList{QStringLiteral("new.krd"), QStringLiteral("old.vdt")}));
            if (c.written) {
                EXPECT_EQ(vehicleNames(target), (QStringList{QStringLiteral("Tank A"), QStringLiteral("Tank U"),
                                                             QStringLiteral("Tank B")}));
                EXPECT_TRUE(prompts.fake.shown.empty());
            } else {
                EXPECT_EQ(test::readFile(target), existing);
                EXPECT_EQ(titles(), QStringList{QStringLiteral("Database changed")});
                EXPECT_EQ(prompts.fake.shown.empty() ? QString() : prompts.fake.shown[0].text,
                          QStringLiteral("'%1' changed while it was being imported; nothing was written.")
                              .arg(QDir::toNativeSeparators(source)));
            }
        }
        if (!stampKept)
            GTEST_SKIP() << "writes through a shared mapping mark this file system's times every time";
    }
}

// Hides /proc from this process: a mount namespace of its own (in a user
// namespace of its own where it is not root, the same user inside), in which
// an empty file system covers /proc. Only for a child process (it cannot be
// undone, and a process of several threads cannot enter a user namespace).
// Empty when done, else why it could not be.
std::string hideProc()
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("no user namespace for this user: ") + std::strerror(errno);
        const auto put = [](const char* file, const QByteArray& text) {
            QFile f(QString::fromLatin1(file));
            return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
        };
        if (!put("/proc/self/setgroups", "deny")
            || !put("/proc/self/uid_map", QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1")
            || !put("/proc/self/gid_map", QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1"))
            return "the user namespace's ids could not be mapped";
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return std::string("no mount namespace: ") + std::strerror(errno);
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("none", "/proc", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=4k") != 0)
        return std::string("/proc could not be covered: ") + std::strerror(errno);
    if (QFileInfo::exists(QStringLiteral("/proc/self")))
        return "/proc is still there";
    return {};
}

// The source is known by its open descriptor (fstat) and its name (stat)
// alone: where no file system of process links is mounted (/proc), an
// import works as anywhere else, and a source replaced or edited during it
// is refused as anywhere else. Without /proc for real: the import runs in a
// child process whose /proc is covered (hideProc), where nothing it asks of
// /proc can answer.
TEST_F(ImportFileTest, TheSourceIsKnownWithoutProc)
{
    const QByteArray lines = "Vhl,0,0,0,Zank 01,20,4,1,1,4,4,4,4,0,0,Medium Laser;0;\r\n"
                             "Note,ignored\r\n"
                             "Vhl,0,0,0,Zank 02,20,4,1,1,4,4,4,4,0,0,\r\n";
    struct Change {
        const char* what;
        std::function<void()> make; // while the units convert; none: no change
    };
    const Change changes[] = {
        {"no change", nullptr},
        {"replaced by a copy of itself", [&] { replaceByACopy(); }},
        {"an ignored line edited in place", [&] {
             QFile f(source);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.seek(kHead.size() + lines.indexOf("ignored")));
             ASSERT_EQ(f.write("IGNORED"), 7);
         }},
    };
    // Imports the source under each change: for each, whether it was
    // written, the vehicles of the target and the titles of the messages.
    const auto importEach = [&] {
        QStringList found;
        for (const Change& c : changes) {
            writeSource(lines);
            QFile::remove(target);
            indicators = StageIndicators();
            prompts.fake.shown.clear();
            bool made = false;
            indicators.onEvent = [&](int) {
                if (c.make && !made && indicators.stage == QLatin1String("Converting")) {
                    made = true;
                    c.make();
                }
            };
            const bool written = writeImportedDatabase(source, target);
            found << QStringLiteral("%1: written %2, %3 vehicles (%4), messages: %5")
                         .arg(QLatin1String(c.what))
                         .arg(written)
                         .arg(QFileInfo::exists(target) ? QString::number(vehicleNames(target).size())
                                                        : QStringLiteral("no"))
                         .arg(vehicleNames(target).join(QLatin1Char(' ')), titles().join(QLatin1Char(' ')));
        }
        return found;
    };
    const QStringList expected{
        QStringLiteral("no change: written 1, 2 vehicles (Zank 01 Zank 02), messages: "),
        QStringLiteral("replaced by a copy of itself: written 0, no vehicles (), messages: Database changed"),
        QStringLiteral("an ignored line edited in place: written 0, no vehicles (), messages: Database changed"),
    };
    {
        SCOPED_TRACE("with /proc");
        EXPECT_EQ(importEach().join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    }
    const QByteArray fromChild = test::runInChild(std::nullopt, [&] {
        const std::string hidden = hideProc();
        if (!hidden.empty())
            return QByteArray("skip: ") + QByteArray::fromStdString(hidden);
        return importEach().join(QLatin1Char('\n')).toUtf8();
    });
    if (fromChild.startsWith("skip: "))
        GTEST_SKIP() << "the import without /proc could not run: " << fromChild.mid(6).toStdString();
    SCOPED_TRACE("without /proc");
    EXPECT_EQ(fromChild.toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

} // namespace
} // namespace korvath::legacy
