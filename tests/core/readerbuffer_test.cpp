// The buffers readers decode from: the bytes given, usable as any byte
// array (the piece reader of text files drops what it has read from the
// front and grows the rest), and in sanitizer builds ending at their last
// byte.
#include "core/readerbuffer.h"

#include <gtest/gtest.h>

using namespace korvath;

namespace {

TEST(ReaderBuffer, HoldsTheBytesAndGrowsAndShrinksAsAnyByteArray)
{
    const QByteArray text("line one\rline two\r\n");
    for (QByteArray b : {readerBuffer(text.constData(), text.size()), readerBuffer(text)}) {
        EXPECT_EQ(b, text);
        b.remove(0, 9);
        EXPECT_EQ(b, QByteArray("line two\r\n"));
        b.resize(b.size() + 4096);
        b.resize(10);
        b += "and more";
        EXPECT_EQ(b, QByteArray("line two\r\nand more"));
        b = readerBuffer(std::move(b));
        b.truncate(4);
        EXPECT_EQ(b, QByteArray("line"));
    }
    EXPECT_TRUE(readerBuffer("", 0).isEmpty());
    EXPECT_TRUE(readerBuffer(QByteArray()).isEmpty());
    EXPECT_EQ(exactlySizedCopy("abc", 3), QByteArray("abc"));
}

#if defined(KORVATH_EXACT_BUFFERS) && defined(__has_feature)
#if __has_feature(address_sanitizer)
// A read of the one byte past a reader's buffer is reported, also once the
// buffer was shrunk from the front, as the piece reader does.
TEST(ReaderBufferDeathTest, SanitizerSeesAReadPastTheLastByte)
{
    const QByteArray text("line one\r");
    QByteArray fromBytes = readerBuffer(text.constData(), text.size());
    QByteArray fromArray = readerBuffer(text);
    QByteArray front = readerBuffer(text);
    front.remove(0, 5);
    const struct Case {
        const char* what;
        const QByteArray& b;
    } cases[] = {{"copied bytes", fromBytes}, {"a byte array", fromArray}, {"dropped from the front", front}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(
            {
                volatile char past = c.b.constData()[c.b.size()];
                (void)past;
            },
            "heap-buffer-overflow");
    }
}
#endif
#endif

} // namespace
