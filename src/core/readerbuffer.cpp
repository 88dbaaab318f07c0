#include "readerbuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace korvath {

QByteArray exactlySizedCopy(const char* data, qsizetype n)
{
    if (n <= 0)
        return QByteArray();
    // The block is laid out as QByteArray's own, its header and then the
    // bytes, and ends with them.
    static_assert(sizeof(QArrayData) % alignof(QArrayData) == 0);
    auto* header = static_cast<QArrayData*>(std::malloc(sizeof(QArrayData) + static_cast<size_t>(n)));
    if (!header)
        throw std::bad_alloc();
    header->ref_.storeRelaxed(1);
    header->flags = QArrayData::ArrayOptions();
    header->alloc = n;
    char* bytes = reinterpret_cast<char*>(header + 1);
    std::memcpy(bytes, data, static_cast<size_t>(n));
    return QByteArray(QByteArray::DataPointer(static_cast<QTypedArrayData<char>*>(header), bytes, n));
}

} // namespace korvath
