#pragma once
// What every fuzz target shares: an offscreen application, a prompt that
// answers every message silently, a scratch program directory holding the
// built catalogues, a file writer for the input and the input as a buffer.
#include "core/prompt.h"
#include "core/readerbuffer.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace korvath::fuzz {

// Sets up once: the application (widgets, offscreen), the quiet prompt, the
// scratch directory as the program directory. With catalogues, the built
// reference catalogues are copied there and loaded.
void init(bool catalogues = false);

// The scratch program directory.
QString scratchDir();

// Writes data to name in the scratch directory; answers its path.
QString writeScratch(const QString& name, const uint8_t* data, size_t size);

// The input as a reader's buffer: in the fuzz build it ends at its last
// byte, as the readers' own buffers do, so that a read past it is reported.
inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return readerBuffer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

} // namespace korvath::fuzz
