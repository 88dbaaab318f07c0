#pragma once
// One bounds-checked reader and one writer for every binary file format:
// little-endian, packed, single-byte Windows-1252 text.
//
// The reader never reads past its end: a read that would is refused, the
// reader turns bad (ok() false) and every later read returns zero values.
// Counts and lengths read from a file are checked against what is left of the
// file before anything is allocated.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace korvath {

class BinReader {
public:
    BinReader() = default;
    explicit BinReader(const QByteArray& data) : data_(data) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ >= data_.size(); }
    qsizetype pos() const { return pos_; }
    qsizetype remaining() const { return ok_ ? data_.size() - pos_ : 0; }
    const QByteArray& data() const { return data_; }

    int16_t i16();
    uint16_t u16();
    int32_t i32();
    uint32_t u32();
    float f32();
    double f64();
    // The next n bytes as a buffer of their own (readerBuffer): in sanitizer
    // builds a read past them is reported.
    QByteArray bytes(qsizetype n);
    // A fixed-width text field (the bytes as they stand, blanks included).
    QString fixedText(qsizetype width);
    // A variable text: unsigned 16-bit byte count, then the bytes.
    QString text();
    // An integer list: 16-bit dimension count (1), 32-bit element count and
    // 32-bit lower bound, then the 16-bit elements. lowerBound receives the
    // stored lower bound when given.
    std::vector<int16_t> intList(int32_t* lowerBound = nullptr);

    // True when n more bytes are there; otherwise the reader turns bad as a
    // read past the end would. Reads nothing.
    bool has(qsizetype n) { return take(n); }
    // Marks the data malformed (a value no writer makes).
    void fail() { ok_ = false; }
    // True when the reader turned bad because a read ran past the end of the
    // data, as opposed to a malformed value.
    bool cut() const { return cut_; }

private:
    bool take(qsizetype n);
    QByteArray data_;
    qsizetype pos_ = 0;
    bool ok_ = true;
    bool cut_ = false;
};

class BinWriter {
public:
    void i16(int16_t v);
    void u16(uint16_t v);
    void i32(int32_t v);
    void u32(uint32_t v);
    void f32(float v);
    void f64(double v);
    void bytes(const QByteArray& b);
    // A fixed-width text field: cut or padded with blanks to width bytes.
    void fixedText(const QString& s, qsizetype width, char pad = ' ');
    // A variable text; texts longer than 65,535 bytes are cut.
    void text(const QString& s);
    void intList(const std::vector<int16_t>& v, int32_t lowerBound = 0);

    const QByteArray& data() const { return data_; }
    QByteArray& data() { return data_; }
    void reserve(qsizetype n) { data_.reserve(n); }

private:
    template <typename T> void put(T v);
    QByteArray data_;
};

} // namespace korvath
