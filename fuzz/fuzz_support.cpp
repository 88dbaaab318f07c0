/*
 * Sets up the process state the fuzz targets share and writes each input to disk. init creates one
 * offscreen QApplication, installs a prompt that never waits, and makes a temporary directory the
 * program directory. With catalogues, it copies three built .bin files there and aborts unless
 * their loaders succeed. The directory is a function-local static, so every helper uses the same
 * one for the whole run.
 */
#include "fuzz_support.h"

#include "core/globals.h"
#include "core/loaders.h"
#include "core/numeric.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace korvath::fuzz {
namespace {

class QuietPrompt final : public UserPrompt {
public:
    Answer message(Icon, const QString&, const QString&, Buttons buttons) override
    {
        // Questions get No and every other button set gets Ok, so no message blocks a run.
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::No : Answer::Ok;
    }
};

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

void init(bool catalogues)
{
    // Later calls return at once, so the catalogues argument only counts on the first call.
    static bool done = false;
    if (done)
        return;
    done = true;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "korvath-fuzz";
    static char* argv[] = {name, nullptr};
    // argc and argv are static because QApplication keeps references to them, and the application
    // is never deleted.
    new QApplication(argc, argv);
    static QuietPrompt quiet;
    setPrompt(&quiet);
    setProgramDir(scratch().path());
    if (catalogues) {
        for (const char* file : {"weapons.bin", "armorloc.bin", "intloc.bin"})
            QFile::copy(QDir(QStringLiteral(KORVATH_PROGRAM_DIR)).filePath(QString::fromLatin1(file)),
                        QDir(scratch().path()).filePath(QString::fromLatin1(file)));
        if (zLoadWeapons() != kTrue || zLoadArmor() != kTrue || zLoadInternal() != kTrue)
            std::abort(); // the build's own catalogues must load
    }
}

QString scratchDir() { return scratch().path(); }

QString writeScratch(const QString& name, const uint8_t* data, size_t size)
{
    const QString path = QDir(scratch().path()).filePath(name);
    QFile f(path);
    // Truncate drops the previous input's bytes. A failed open or short write aborts rather than
    // fuzzing a stale file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
        std::abort();
    return path;
}

} // namespace korvath::fuzz
