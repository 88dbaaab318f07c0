#pragma once
// The byte arrays readers decode from. Builds with KORVATH_EXACT_BUFFERS
// (sanitizers, fuzzing) keep a reader's bytes in a heap block that ends at
// their last byte: without the terminating NUL and the spare room a
// QByteArray keeps behind its bytes, so that a read of even one byte past
// them is reported. Elsewhere they are ordinary byte arrays, and nothing is
// copied for this.
#include <QByteArray>

namespace korvath {

// A copy of the n bytes at data in a heap block of exactly n bytes (none
// for n of 0), laid out as a QByteArray's own, so that it is grown, shrunk
// and freed as any other. May throw std::bad_alloc.
QByteArray exactlySizedCopy(const char* data, qsizetype n);

// The n bytes at data as a reader's buffer.
inline QByteArray readerBuffer(const char* data, qsizetype n)
{
#ifdef KORVATH_EXACT_BUFFERS
    return exactlySizedCopy(data, n);
#else
    return QByteArray(data, n);
#endif
}

// bytes as a reader's buffer: themselves, or an exactly sized copy.
inline QByteArray readerBuffer(QByteArray bytes)
{
#ifdef KORVATH_EXACT_BUFFERS
    return exactlySizedCopy(bytes.constData(), bytes.size());
#else
    return bytes;
#endif
}

} // namespace korvath
