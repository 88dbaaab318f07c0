// The readers' view of a file: read whole or mapped, the start of a file,
// and anything but a regular file refused without waiting.
#include "core/filereaders.h"
#include "test_support.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <iostream>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace korvath;
using namespace korvath::test;

namespace {

// Writes a file of these bytes in dir and opens it into m.
void openWritten(const ScratchProgramDir& dir, const QString& name, const QByteArray& bytes, MappedFile& m)
{
    dir.write(name, bytes);
    ErrorInfo e;
    ASSERT_TRUE(m.open(dir.file(name), &e)) << e.description.toStdString();
}

TEST(MappedFile, MapsWhatIsThereAndNamesWhatIsNot)
{
    ensureCoreApp();
    ScratchProgramDir dir;
    dir.write(QStringLiteral("a.bin"), "abc");
    dir.write(QStringLiteral("empty.bin"), "");
    MappedFile a;
    ErrorInfo e;
    ASSERT_TRUE(a.open(dir.file(QStringLiteral("a.bin")), &e));
    EXPECT_EQ(a.bytes(), QByteArray("abc"));
    MappedFile empty;
    ASSERT_TRUE(empty.open(dir.file(QStringLiteral("empty.bin")), &e));
    EXPECT_EQ(empty.size(), 0);
    EXPECT_TRUE(empty.bytes().isEmpty());
    MappedFile missing;
    EXPECT_FALSE(missing.open(dir.file(QStringLiteral("missing.bin")), &e));
    EXPECT_EQ(e.number, err::FileNotFound);
    EXPECT_TRUE(e.description.contains(QStringLiteral("missing.bin")));
}

// The start of a file: the first n bytes, or all of a shorter file, and
// nothing past them is read (a sparse file of 1 GiB answers at once, with
// the process's read count grown by n bytes at the most); a missing file is
// named.
TEST(ReadFileStart, ReadsTheFirstBytesAndNoMore)
{
    ensureCoreApp();
    ScratchProgramDir dir;
    QByteArray text;
    for (int i = 0; i < 300; ++i)
        text += char('a' + i % 26);
    dir.write(QStringLiteral("text.bin"), text);
    dir.write(QStringLiteral("empty.bin"), "");
    const QString huge = dir.file(QStringLiteral("huge.bin"));
    const bool sparse = writeSparseFile(huge, text, qint64(1) << 30);
    for (const qsizetype n : {0, 1, 32, 299, 300, 301, 4096}) {
        for (const QString& name : {QStringLiteral("text.bin"), QStringLiteral("empty.bin"), QStringLiteral("huge.bin")}) {
            if (name == QStringLiteral("huge.bin") && !sparse)
                continue;
            SCOPED_TRACE(name.toStdString() + " " + std::to_string(n));
            QByteArray start("left over");
            ErrorInfo e;
            const qint64 before = bytesReadSoFar();
            ASSERT_TRUE(zReadFileStart(dir.file(name), n, &start, &e)) << e.description.toStdString();
            const qint64 read = bytesReadSoFar() - before;
            const QByteArray whole = name == QStringLiteral("empty.bin") ? QByteArray() : text;
            EXPECT_EQ(start, name == QStringLiteral("huge.bin") && n > whole.size()
                                 ? whole + QByteArray(n - whole.size(), '\0')
                                 : whole.left(n));
            if (before >= 0) {
                // The counter's own read of /proc/self/io counts as well.
                EXPECT_LE(read, n + 4096);
            }
        }
    }
    QByteArray start;
    ErrorInfo e;
    EXPECT_FALSE(zReadFileStart(dir.file(QStringLiteral("missing.bin")), 32, &start, &e));
    EXPECT_EQ(e.number, err::FileNotFound);
    EXPECT_TRUE(e.description.contains(QStringLiteral("missing.bin")));
}

// Anything but a regular file is refused at once, naming it, by both ways
// of reading: a named pipe nobody writes to (which an ordinary open waits
// on for ever), a device, a socket and a directory.
TEST(Reading, RefusesAnythingButARegularFileWithoutWaiting)
{
    ensureCoreApp();
    ScratchProgramDir dir;
    const QString pipe = dir.file(QStringLiteral("pipe.krd"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString socketPath = dir.file(QStringLiteral("socket.krd"));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketName = QFile::encodeName(socketPath);
    ASSERT_LT(size_t(socketName.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketName.constData(), size_t(socketName.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    QDir(dir.path()).mkdir(QStringLiteral("folder.krd"));

    // Any reader; a reader still waiting after 3 s fails the case, and the
    // pipe is then opened for writing to release it.
    enum class Reader { Bytes, Lines, Start };
    auto refusedAtOnce = [&](const QString& path, Reader how) {
        std::packaged_task<std::pair<bool, ErrorInfo>()> task([path, how] {
            ErrorInfo e;
            bool opened = false;
            if (how == Reader::Bytes) {
                MappedFile m;
                opened = m.open(path, &e);
            } else if (how == Reader::Lines) {
                QFile f;
                opened = zOpenForReading(f, path, &e);
            } else {
                QByteArray start;
                opened = zReadFileStart(path, 32, &start, &e);
            }
            return std::make_pair(opened, e);
        });
        auto result = task.get_future();
        std::thread reader(std::move(task));
        const bool waited = result.wait_for(std::chrono::seconds(3)) == std::future_status::timeout;
        if (waited) {
            const int release = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_CLOEXEC);
            result.wait();
            ::close(release);
        }
        reader.join();
        EXPECT_FALSE(waited) << "the open waited";
        const auto [opened, e] = result.get();
        EXPECT_FALSE(opened);
        EXPECT_EQ(e.number, err::PathFileAccessError);
        EXPECT_EQ(e.description.toStdString(),
                  (QStringLiteral("Path/File access error (") + QDir::toNativeSeparators(path) + QStringLiteral(")"))
                      .toStdString());
    };
    for (const QString& path : {pipe, QStringLiteral("/dev/null"), socketPath, dir.file(QStringLiteral("folder.krd"))})
        for (const auto& [how, what] : {std::pair(Reader::Bytes, ", bytes"), std::pair(Reader::Lines, ", lines"),
                                        std::pair(Reader::Start, ", start")}) {
            SCOPED_TRACE((path + QLatin1String(what)).toStdString());
            refusedAtOnce(path, how);
        }
    ::close(sock);
}

// A normal-sized file is read whole, and kept without a copy; a larger one
// is mapped and kept as a copy of the part asked for.
TEST(MappedFile, KeepsWhatItReadWithoutACopy)
{
    ensureCoreApp();
    ScratchProgramDir dir;
    MappedFile a;
    openWritten(dir, QStringLiteral("a.bin"), "records+junk", a);
    const QByteArray whole = a.keep(a.size());
    EXPECT_EQ(whole, QByteArray("records+junk"));
    EXPECT_EQ(a.keep(7), QByteArray("records"));
#ifndef KORVATH_EXACT_BUFFERS
    EXPECT_EQ(whole.constData(), a.data()) << "the buffer read is kept as it is";
#endif
    const QString huge = dir.file(QStringLiteral("huge.bin"));
    if (!writeSparseFile(huge, "head", kReadWholeBytes + 1))
        GTEST_SKIP() << "no sparse files here";
    QByteArray kept;
    {
        MappedFile h;
        ErrorInfo e;
        ASSERT_TRUE(h.open(huge, &e));
        EXPECT_EQ(h.size(), kReadWholeBytes + 1);
        kept = h.keep(4);
    }
    EXPECT_EQ(kept, QByteArray("head")) << "the part kept outlives the mapping";
    QFile::remove(huge);
}

// The copy of a large (mapped) file has its pages made at once, before the
// copy, not by a page fault per 4 KiB as the copy goes, which is most of the
// open where faults are dear. The faults the copy takes in its own code are
// counted (the system's count of the process's page faults, which leaves
// out the pages the kernel makes at once; the mapped file's own faults are
// taken before). Passed over where the system gives no count, where the
// kernel cannot make pages at once (before 5.14), and in the sanitizer
// builds, whose readers copy into buffers of their own.
TEST(MappedFile, ALargeFilesCopyTakesNoFaultPerPage)
{
#if defined(KORVATH_EXACT_BUFFERS) || !defined(MADV_POPULATE_WRITE)
    GTEST_SKIP() << "no pages made at once in this build";
#else
    ensureCoreApp();
    const long page = ::sysconf(_SC_PAGESIZE);
    void* probe = ::mmap(nullptr, static_cast<size_t>(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(probe, MAP_FAILED);
    const bool populates = ::madvise(probe, static_cast<size_t>(page), MADV_POPULATE_WRITE) == 0;
    ::munmap(probe, static_cast<size_t>(page));
    if (!populates)
        GTEST_SKIP() << "this kernel does not make pages at once (MADV_POPULATE_WRITE)";
    struct perf_event_attr attr {};
    attr.size = sizeof attr;
    attr.type = PERF_TYPE_SOFTWARE;
    attr.config = PERF_COUNT_SW_PAGE_FAULTS;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    const int counter = static_cast<int>(::syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC));
    if (counter < 0)
        GTEST_SKIP() << "no count of page faults here (perf_event_open: " << std::strerror(errno) << ")";
    const auto faults = [counter] {
        long long n = -1;
        return ::read(counter, &n, sizeof n) == sizeof n ? n : -1;
    };
    ScratchProgramDir dir;
    const QString huge = dir.file(QStringLiteral("huge.bin"));
    const qint64 size = kReadWholeBytes + 1;
    if (!writeSparseFile(huge, "head", size)) {
        ::close(counter);
        GTEST_SKIP() << "no sparse files here";
    }
    MappedFile h;
    ErrorInfo e;
    ASSERT_TRUE(h.open(huge, &e));
    // The mapped file's pages, read once, fault no more.
    unsigned sum = 0;
    for (qint64 at = 0; at < size; at += page)
        sum += static_cast<unsigned char>(h.data()[at]);
    const long long before = faults();
    const QByteArray kept = h.keep(size);
    const long long taken = faults() - before;
    ::close(counter);
    EXPECT_EQ(kept.left(4), QByteArray("head")) << sum;
    const long long pages = size / page;
    std::cout << "[ figure   ] the copy of " << size / (1 << 20) << " MiB took " << taken << " page faults ("
              << pages << " pages)" << std::endl;
    ASSERT_GE(before, 0);
    EXPECT_LT(taken, pages / 16);
    QFile::remove(huge);
#endif
}

#if defined(KORVATH_EXACT_BUFFERS) && defined(__has_feature)
#if __has_feature(address_sanitizer)
// In sanitizer builds a reader's buffer ends exactly where the file does,
// and so do the bytes it keeps (decoded later, after the file is closed):
// a read of the one byte past their end is reported.
TEST(MappedFileDeathTest, SanitizerSeesAReadPastTheEnd)
{
    ensureCoreApp();
    ScratchProgramDir dir;
    MappedFile m;
    openWritten(dir, QStringLiteral("cut.bin"), "cut+junk", m);
    const QByteArray whole = m.keep(m.size());
    const QByteArray part = m.keep(3);
    ASSERT_EQ(part, QByteArray("cut"));
    struct Case {
        const char* what;
        const char* data;
        qint64 size;
    };
    const Case cases[] = {
        {"the buffer read", m.data(), m.size()},
        {"the whole file kept", whole.constData(), whole.size()},
        {"a part kept", part.constData(), part.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(
            {
                volatile char past = c.data[c.size];
                (void)past;
            },
            "heap-buffer-overflow");
    }
}
#endif
#endif

} // namespace

