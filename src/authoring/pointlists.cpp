/*
 * Builds point lists for the sheet tools and writes or shows them, writing each point as a
 * double-quoted "x,y" text. Fixed lists come from FixedRows groups expanded row by row, and are
 * then mirrored, paired or merged into text. gridPointList and makeBlock build lists from entered
 * numbers instead: each entry is checked before any point is made, and the size is held within
 * kMaxListPoints. Each command pairs a list builder with writeListFile, which saves the text in
 * the program directory, or with the input box, and ends with a message.
 */
#include "pointlists.h"

#include "catalogueauthoring.h"

#include "core/errorreport.h"
#include "core/numeric.h"
#include "core/prompt.h"
#include "core/version.h"

#include <QLocale>
#include <cmath>

namespace korvath::authoring {
namespace {

// Rows of a fixed list: every X of xs at every Y of ys, row by row.
struct FixedRows {
    // The Y values come first: each y forms one row that holds every x of xs in order.
    std::vector<int> ys;
    std::vector<int> xs;
};

// Example: {{37, 44}, {86, 93}} gives (86,37), (93,37), (86,44) and (93,44).
std::vector<QPoint> expand(const std::vector<FixedRows>& rows)
{
    std::vector<QPoint> out;
    for (const FixedRows& r : rows)
        for (int y : r.ys)
            for (int x : r.xs)
                out.emplace_back(x, y);
    return out;
}

// first, first + step, ... up to last.
std::vector<int> steps(int first, int last, int step)
{
    // last is included only when it is reached exactly. steps(117, 144, 9) gives 117, 126, 135 and
    // 144, and steps(117, 150, 9) also stops at 144.
    std::vector<int> v;
    for (int x = first; x <= last; x += step)
        v.push_back(x);
    return v;
}

QString pointText(const QPoint& p) { return QStringLiteral("%1,%2").arg(p.x()).arg(p.y()); }

QString quoted(const QString& pointText) { return QLatin1Char('"') + pointText + QLatin1Char('"'); }

void say(const QString& text)
{
    prompt().message(UserPrompt::Icon::None, appTitle(), text, UserPrompt::Buttons::Ok);
}

void refuse(const QString& text)
{
    prompt().message(UserPrompt::Icon::Warning, appTitle(), text, UserPrompt::Buttons::Ok);
}

// Writes the list as one CR LF line to programDirectory/fileName through a
// temporary file beside it; a failure is reported under operation.
bool writeListFile(const QString& programDirectory, const QString& fileName, const QString& list,
                   const QString& operation)
{
    ErrorInfo e;
    // The text goes out as Latin-1 bytes followed by one CR LF.
    if (!saveCatalogueFile(programDirectory, fileName, list.toLatin1() + "\r\n", &e)) {
        zHandleError(operation, e);
        return false;
    }
    return true;
}

// A typed number rounded half to even, within [lo, hi]; nullopt otherwise.
std::optional<long long> wholeWithin(const QString& text, long long lo, long long hi)
{
    const std::optional<double> v = typedNumber(text);
    if (!v)
        return std::nullopt;
    // Rounding comes before the range check. For example, 32767.4 passes as 32767, while 32767.5
    // rounds to 32768 and fails.
    const double w = std::nearbyint(*v);
    if (w < static_cast<double>(lo) || w > static_cast<double>(hi))
        return std::nullopt;
    return static_cast<long long>(w);
}

QString wantNumber(const QString& field, long long lo, long long hi)
{
    return QStringLiteral("%1 needs a number from %2 to %3.").arg(field).arg(lo).arg(hi);
}

} // namespace

// Joins the two texts as given, without checking them. quotedPoint of 10 and 20 gives 10,20 inside
// double quotes.
QString quotedPoint(const QString& x, const QString& y) { return quoted(x + QLatin1Char(',') + y); }

std::optional<double> typedNumber(const QString& text)
{
    // The C locale makes the decimal point a dot whatever the system locale is.
    // RejectGroupSeparator makes "1,000" fail instead of reading as 1000.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(text.trimmed(), &ok);
    // Infinities and NaN are refused, so the later rounding and range checks only ever see finite
    // values.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// ---- armor array creator --------------------------------------------------

GridOutcome gridPointList(const GridEntries& entries)
{
    GridOutcome out;
    // Entries are checked in form order, and only the first failure becomes the refusal. No list
    // is made in that case.
    const std::optional<long long> x0 = wholeWithin(entries.beginX, INT16_MIN, INT16_MAX);
    if (!x0) {
        out.refusal = wantNumber(QStringLiteral("Beginning X"), INT16_MIN, INT16_MAX);
        return out;
    }
    const std::optional<long long> y0 = wholeWithin(entries.beginY, INT16_MIN, INT16_MAX);
    if (!y0) {
        out.refusal = wantNumber(QStringLiteral("Beginning Y"), INT16_MIN, INT16_MAX);
        return out;
    }
    // Offsets are not rounded, so fractional spacing carries into the point texts.
    const std::optional<double> dx = typedNumber(entries.xOffset);
    if (!dx) {
        out.refusal = QStringLiteral("X Offset needs a number.");
        return out;
    }
    const std::optional<double> dy = typedNumber(entries.yOffset);
    if (!dy) {
        out.refusal = QStringLiteral("Y Offset needs a number.");
        return out;
    }
    // The last index is the length less one, rounded half to even, and must
    // be a 16-bit number.
    auto lastIndex = [&](const QString& text, const QString& field) -> std::optional<long long> {
        // Example: a length of 2.5 gives 1.5, which rounds to a last index of 2 and so three
        // points. A length of 3.5 gives 2.5, which also rounds to 2. A length of 0 gives -1 and so
        // no points.
        const std::optional<double> len = typedNumber(text);
        const double last = len ? std::nearbyint(*len - 1.0) : 0.0;
        if (!len || last < INT16_MIN || last > INT16_MAX) {
            // The message states the length range, which is one above the index range.
            out.refusal = wantNumber(field, INT16_MIN + 1, INT16_MAX + 1);
            return std::nullopt;
        }
        return static_cast<long long>(last);
    };
    const std::optional<long long> lastI = lastIndex(entries.xLength, QStringLiteral("X Length"));
    if (!lastI)
        return out;
    const std::optional<long long> lastJ = lastIndex(entries.yLength, QStringLiteral("Y Length"));
    if (!lastJ)
        return out;
    // A negative last index counts as zero points, so the product never goes negative. The limit
    // is checked before any text is built.
    const long long count = std::max(0LL, *lastI + 1) * std::max(0LL, *lastJ + 1);
    if (count > kMaxListPoints) {
        out.refusal = QStringLiteral("The grid would hold %1 points; a list holds at most %2.")
                          .arg(count)
                          .arg(kMaxListPoints);
        return out;
    }

    // Fifteen significant digits keep whole results free of a decimal part: 17.0 is written as 17,
    // and 12.5 as 12.5.
    auto number = [](double v) { return QString::number(v, 'g', 15); };
    QStringList points;
    points.reserve(static_cast<qsizetype>(count));
    auto add = [&](long long i, long long j) {
        const double x = *dx * static_cast<double>(i) + static_cast<double>(*x0);
        const double y = *dy * static_cast<double>(j) + static_cast<double>(*y0);
        points << quotedPoint(number(x), number(y));
    };
    // Without walkY, the X index turns fastest. Example: begin 10,20, offsets 7 and 9, and lengths
    // 2 and 2 give 10,20 17,20 10,29 17,29. With walkY the same points come as 10,20 10,29 17,20
    // 17,29.
    if (!entries.walkY) {
        for (long long j = 0; j <= *lastJ; ++j)
            for (long long i = 0; i <= *lastI; ++i)
                add(i, j);
    } else {
        for (long long i = 0; i <= *lastI; ++i)
            for (long long j = 0; j <= *lastJ; ++j)
                add(i, j);
    }
    out.ok = true;
    // Points are joined by commas and, unlike the fixed lists, carry no trailing comma.
    out.list = points.join(QLatin1Char(','));
    return out;
}

const std::vector<QPoint>& makeMidFixedList()
{
    // Built on the first call and kept, so every later call returns the same vector.
    static const std::vector<QPoint> list = expand({
        {steps(86, 184, 7), {37, 44, 51, 58, 65}},
        {{191, 198, 205}, {30, 37, 44, 51}},
        {{212, 219, 226, 233}, {30, 37, 44}},
        {{156, 163, 170, 177, 184}, {30}},
        {{107, 114, 121, 128, 135}, {72}},
        {steps(142, 184, 7), {72, 79}},
    });
    return list;
}

QString makeMidPointList()
{
    QString out;
    for (const QPoint& p : makeMidFixedList()) {
        // Each X is mirrored about 121 while Y stays, so (37, 86) becomes 205,86.
        const int16_t x = ck16(242 - p.x());
        out += quoted(pointText(QPoint(x, p.y()))) + QLatin1Char(',');
    }
    // Every point keeps its trailing comma, and the text xxx follows the last one.
    return out + QStringLiteral("xxx");
}

// ---- sheet point tools -------------------------------------------------------

QString oppositePointList()
{
    // Mirrored about X 180 when written (360 - X), so (135, 160) is written as 225,160.
    static const std::vector<QPoint> leftWing = expand({
        {{160}, {135}},
        {{169}, steps(117, 144, 9)},
        {{178}, steps(108, 144, 9)},
        {{187}, steps(99, 153, 9)},
        {{196}, steps(81, 153, 9)},
        {{205}, steps(72, 162, 9)},
        {{214}, steps(64, 154, 9)},
        {{223}, steps(54, 135, 9)},
        {{232}, steps(54, 117, 9)},
        {{241}, steps(54, 81, 9)},
    });
    QString out;
    for (const QPoint& p : leftWing)
        out += quoted(pointText(QPoint(360 - p.x(), p.y()))) + QLatin1Char(',');
    // The last point keeps its trailing comma.
    return out;
}

QString alternatePointList()
{
    // A, row by row with X falling; B holds the same rows mirrored about
    // X 116 (232 - X), with X rising.
    static const std::vector<QPoint> a = expand({
        {{27}, {112}},
        {{35}, {112, 104, 96}},
        {{43, 51}, {112, 104, 96, 88}},
        {{59}, {112, 104, 96}},
        {{67, 75}, {112, 104}},
    });
    QString out;
    // Each A point is followed at once by its mirror, so the text alternates: (112, 27) and then
    // (120, 27).
    for (const QPoint& p : a) {
        out += quoted(pointText(p)) + QLatin1Char(',');
        out += quoted(pointText(QPoint(232 - p.x(), p.y()))) + QLatin1Char(',');
    }
    return out;
}

ChunksResult chunksPointList()
{
    // Seven rows, from 275 to 317, with three X values per row on each side, so A and B hold 21
    // points apiece.
    const std::vector<int> rows = steps(275, 317, 7);
    std::vector<QString> a, b;
    for (const QPoint& p : expand({{rows, {162, 169, 176}}}))
        a.push_back(pointText(p));
    for (const QPoint& p : expand({{rows, {184, 191, 198}}}))
        b.push_back(pointText(p));

    constexpr int kChunk = 3;
    ChunksResult r;
    std::vector<QString>& c = r.merged;
    // The first A point fills this empty slot instead of being appended after it.
    c.emplace_back(); // one empty slot to start with
    int position = 1;
    size_t nextB = 0;
    // position counts the A points in the current run. When a fourth would come, up to three B
    // points go in first, and the A point then opens a new run at position 2. The result is A A A
    // B B B A A A and so on: seven A runs with six B runs between them, leaving takenA at 21 and
    // takenB at 18.
    for (const QString& point : a) {
        if (position > kChunk) {
            for (int k = 0; k < kChunk && nextB < b.size(); ++k, ++nextB, ++r.takenB)
                c.push_back(b[nextB]);
            c.push_back(point);
            position = 2;
        } else {
            if (c.front().isEmpty())
                c.front() = point;
            else
                c.push_back(point);
            ++position;
        }
        ++r.takenA;
    }
    // While fewer B points than A points have been taken, the remaining B points are appended.
    // Here that is the last three, making takenB 21 and the merged list 42 points.
    if (r.takenB < r.takenA)
        for (; nextB < b.size(); ++nextB, ++r.takenB)
            c.push_back(b[nextB]);

    // These are last indexes, one less than the sizes: 20, 20 and 41 here, against totals of 21
    // and 21.
    r.lastA = static_cast<int>(a.size()) - 1;
    r.lastB = static_cast<int>(b.size()) - 1;
    r.lastC = static_cast<int>(c.size()) - 1;
    QStringList quotedPoints;
    for (const QString& p : c)
        quotedPoints << quoted(p);
    r.list = quotedPoints.join(QLatin1Char(','));
    r.counts = QStringLiteral("1: %1\r\n2: %2\r\n3: %3\r\n\r\nTotal from 1: %4\r\nTotal from 2: %5")
                   .arg(r.lastA)
                   .arg(r.lastB)
                   .arg(r.lastC)
                   .arg(r.takenA)
                   .arg(r.takenB);
    return r;
}

bool opposite(const QString& programDirectory)
{
    if (!writeListFile(programDirectory, QStringLiteral("output.txt"), oppositePointList(), QStringLiteral("Opposite")))
        return false;
    say(QStringLiteral("Done"));
    return true;
}

bool alternate(const QString& programDirectory)
{
    if (!writeListFile(programDirectory, QStringLiteral("alter.txt"), alternatePointList(), QStringLiteral("Alternate")))
        return false;
    say(QStringLiteral("Done"));
    return true;
}

bool makeBlock(const QString& programDirectory, InputBox& input)
{
    // Dots in a run lie 9 units apart, both across and down.
    constexpr int kSpacing = 9;
    // Asks until the answer is a number within [lo, hi]; nullopt when the
    // user gives an empty answer (or cancels).
    auto askNumber = [&](const QString& question, long long lo, long long hi) -> std::optional<long long> {
        for (;;) {
            const QString answer = input.ask(question);
            // Only an empty answer ends the question. A number that is out of range, or text that
            // is not a number, is refused and asked again.
            if (answer.trimmed().isEmpty())
                return std::nullopt;
            if (const std::optional<long long> v = wholeWithin(answer, lo, hi))
                return v;
            refuse(QStringLiteral("Please enter a number from %1 to %2.").arg(lo).arg(hi));
        }
    };
    // The most dots a row or column from start may have before its last
    // coordinate leaves the 16-bit range, and before the list grows too long.
    auto mostDots = [](long long start, long long room) {
        // Example: a start of 32700 allows (32767 - 32700) / 9 + 1 = 8 dots, the last at 32763.
        return std::min<long long>({INT16_MAX, (INT16_MAX - start) / kSpacing + 1, room});
    };

    // A count of 0 or less makes no runs, and the empty text is still offered for saving.
    const std::optional<long long> runs = askNumber(QStringLiteral("How many runs do you want?"), INT16_MIN, INT16_MAX);
    if (!runs)
        return false;
    QString total;
    long long points = 0;
    for (long long run = 1; run <= *runs; ++run) {
        const std::optional<long long> x0 = askNumber(QStringLiteral("Starting X coordinate please..."), INT16_MIN,
                                                      INT16_MAX);
        if (!x0)
            return false;
        const std::optional<long long> y0 = askNumber(QStringLiteral("Starting Y coordinate please..."), INT16_MIN,
                                                      INT16_MAX);
        if (!y0)
            return false;
        // room is what the list can still take, so each run is capped by the points that earlier
        // runs used.
        const long long room = kMaxListPoints - points;
        // A count of zero or less is accepted and makes an empty run.
        const std::optional<long long> across = askNumber(QStringLiteral("Number of dots across..."), INT16_MIN,
                                                          mostDots(*x0, room));
        if (!across)
            return false;
        // Dividing the room by the width keeps across times down within room. With a width of 0 or
        // less, the run is empty anyway.
        const long long rowRoom = *across > 0 ? room / *across : room;
        const std::optional<long long> down = askNumber(QStringLiteral("Number of dots down..."), INT16_MIN,
                                                        mostDots(*y0, rowRoom));
        if (!down)
            return false;
        QString runText;
        // Rows run down and dots run across, so each row is written with X rising, and each point
        // carries a trailing comma.
        for (long long r = 0; r < *down; ++r)
            for (long long c = 0; c < *across; ++c) {
                runText += quoted(pointText(QPoint(static_cast<int>(*x0 + kSpacing * c),
                                                   static_cast<int>(*y0 + kSpacing * r))))
                           + QLatin1Char(',');
                ++points;
            }
        total += runText;
    }

    QString name;
    for (;;) {
        name = input.ask(QStringLiteral("Filename please..."));
        // An empty name ends the command without writing anything.
        if (name.isEmpty())
            return false;
        // A bare name only: the file goes into the program directory.
        const bool bare = !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
                          && name != QLatin1String(".") && name != QLatin1String("..")
                          && !name.contains(QChar(0));
        if (bare)
            break;
        refuse(QStringLiteral("Please enter a file name without a folder: the file is written to the program's "
                              "folder."));
    }
    if (!writeListFile(programDirectory, name, total, QStringLiteral("MakeBlock")))
        return false;
    // The finished text is shown once more through the input box before the closing message.
    input.ask(QStringLiteral("Here's the data"), total);
    say(QStringLiteral("Done"));
    return true;
}

void chunks(InputBox& input)
{
    // The counts appear first and then the list through the input box. Nothing is written to a
    // file.
    const ChunksResult r = chunksPointList();
    say(r.counts);
    input.ask(QStringLiteral("Here's the data"), r.list);
}

} // namespace korvath::authoring
