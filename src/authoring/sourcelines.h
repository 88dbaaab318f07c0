#pragma once
// The lines of a tab-separated source, one at a time, straight from the
// file's bytes (a mapping): LF or CR LF ends a line, the empty text after
// the last line end is no line, and a line longer than 64 KiB is refused
// with its number rather than copied.
#include "core/cp1252.h"

#include <QByteArray>
#include <QString>

namespace korvath::authoring {

inline constexpr qsizetype kSourceLineCap = 64 * 1024;

class SourceLines {
public:
    explicit SourceLines(const QByteArray& bytes) : bytes_(bytes) {}

    // The next line, Windows-1252 decoded. False at the end, or when the
    // line is longer than the cap (tooLong() then true, number() its number).
    bool next(QString* line)
    {
        if (pos_ >= bytes_.size())
            return false;
        qsizetype end = bytes_.indexOf('\n', pos_);
        const qsizetype after = end < 0 ? bytes_.size() : end + 1;
        if (end < 0)
            end = bytes_.size();
        if (end > pos_ && bytes_.at(end - 1) == '\r')
            --end;
        ++number_;
        if (end - pos_ > kSourceLineCap) {
            tooLong_ = true;
            pos_ = bytes_.size();
            return false;
        }
        *line = fromCp1252(bytes_.constData() + pos_, end - pos_);
        pos_ = after;
        return true;
    }
    int number() const { return number_; }
    bool tooLong() const { return tooLong_; }
    static QString tooLongProblem()
    {
        return QStringLiteral("it is longer than %1 bytes").arg(kSourceLineCap);
    }

private:
    QByteArray bytes_;
    qsizetype pos_ = 0;
    int number_ = 0;
    bool tooLong_ = false;
};

} // namespace korvath::authoring
