/*
 * Tests the UTF-8 routines: validation, the length of an unfinished tail, Windows-1252 fallback
 * decoding, the UTF-16 and UTF-32 to UTF-8 transcoders, byte counting, row copying and UTF-16
 * length. Most cases check the dispatching function and then each vector path in utf8Paths, the
 * AVX2 ones only when avx2Supported says the CPU has them. Results are compared with table rows,
 * with Qt's decoding through utf16OfUtf8, or with Utf8TextReference. Random cases use fixed seeds
 * so that a failure repeats. The transcoders are also fed one byte at a time, which must give the
 * same output as one call.
 */
#include "Utf8TextReference.h"

#include "reading/Decoding.h"
#include "reading/TextPieces.h"
#include "reading/Utf8Text.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <cstring>

using namespace strandel;
using strandel::testing::Utf8TextReference;
using strandel::testing::ansiAsUtf8;
using strandel::testing::transcoded;
using strandel::testing::utf16OfUtf8;
using strandel::testing::viewOf;

namespace {

// Random bytes that meet the decoders' edge cases often: runs of ASCII long enough to cross the
// vector blocks, leads and continuation bytes at the edges of their ranges, surrogate halves of
// both byte orders, Windows-1252 bytes and whole valid sequences.
QByteArray trickyBytes(QRandomGenerator& random)
{
    // Single bytes, each appended on its own at a randomly drawn index.
    static const char tricky[] = {'\x00', '\n', '\r', '\x7F', '\x80', '\x81', '\x8D', '\x8F', '\x90', '\x9D', '\x9F',
        '\xA0', '\xBF', '\xC0', '\xC1', '\xC2', '\xDF', '\xE0', '\xED', '\xEF', '\xF0', '\xF4', '\xF5', '\xFF', '\xFE',
        '\xD8', '\xDB', '\xDC', '\x10', '\x11'};
    // Code points appended as their UTF-8 bytes; any in the surrogate range are skipped below.
    static const char32_t edgeCodes[]
        = {0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFEFF, 0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
    // bounded(n) gives 0 to n - 1, so one text in eight has up to 59 parts and the rest have up to
    // 11; zero parts gives an empty text.
    const int parts = random.bounded(random.bounded(8) == 0 ? 60 : 12);
    QByteArray bytes;
    for (int i = 0; i < parts; ++i) {
        // Kinds 0 to 2 add an ASCII run, 3 to 5 a tricky byte, 6 and 7 a whole code point, and 8
        // and 9 any byte: 30, 30, 20 and 20 percent.
        const int kind = random.bounded(10);
        if (kind < 3) {
            // A run repeats one lowercase letter; it is up to 79 long in a quarter of cases and up
            // to 7 otherwise.
            bytes += QByteArray(random.bounded(random.bounded(4) == 0 ? 80 : 8), 'a' + char(random.bounded(26)));
        } else if (kind < 6) {
            bytes += tricky[random.bounded(int(sizeof tricky))];
        } else if (kind < 8) {
            // Half the code points come from the edge table; the other half are any value below
            // 0x110000.
            const char32_t code = random.bounded(2) == 0 ? edgeCodes[random.bounded(int(std::size(edgeCodes)))]
                                                         : char32_t(random.bounded(0x110000));
            // Not QString::fromUcs4, which drops a U+FEFF at the start.
            if (code < 0xD800 || code > 0xDFFF)
                bytes += QStringView(QChar::fromUcs4(code)).toUtf8();
        } else {
            bytes += char(random.bounded(256));
        }
    }
    return bytes;
}

// Writes each UTF-16 code unit of the text as two bytes in the chosen order, with no mark. A
// character outside the BMP appears as its two surrogate units, and 'a' gives 61 00 little-endian
// or 00 61 big-endian.
QByteArray unitsOf(const QString& text, bool bigEndian)
{
    QByteArray bytes;
    for (const QChar unit : text) {
        const char high = char(unit.unicode() >> 8);
        const char low = char(unit.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low);
        bytes.append(bigEndian ? low : high);
    }
    return bytes;
}

} // namespace

class Utf8TextTest : public QObject {
    Q_OBJECT
private slots:
    void validity_data();
    void validity();
    void unfinishedTail_data();
    void unfinishedTail();
    void ansiDecodingAsUtf8_data();
    void ansiDecodingAsUtf8();
    void longInvalidTextAcrossPieces();
    void utf16_data();
    void utf16();
    void utf32_data();
    void utf32();
    void encodedSurrogate_data();
    void encodedSurrogate();
    void countByteAcrossBlocks();
    void copiedRowsAreTheLines_data();
    void copiedRowsAreTheLines();
    void utf16LengthOfLongTexts();
    void randomTextsDecodeAsTheReference();
};

void Utf8TextTest::validity_data()
{
    // A row is valid exactly when it is well-formed UTF-8: shortest form, no surrogates, nothing
    // above U+10FFFF, and each lead followed by the right number of continuation bytes. A
    // byte-order mark counts as an ordinary character wherever it stands.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("ascii with nul") << QByteArray("a\0b", 3) << true;
    QTest::newRow("two-byte") << QByteArray("\xC3\xA9") << true;
    QTest::newRow("three-byte") << QByteArray("\xE2\x82\xAC") << true;
    QTest::newRow("four-byte") << QByteArray("\xF0\x9F\x98\x80") << true;
    QTest::newRow("highest code point") << QByteArray("\xF4\x8F\xBF\xBF") << true;
    QTest::newRow("last before surrogates") << QByteArray("\xED\x9F\xBF") << true;
    QTest::newRow("first after surrogates") << QByteArray("\xEE\x80\x80") << true;
    QTest::newRow("byte-order mark at the start") << QByteArray("\xEF\xBB\xBF" "b") << true;
    QTest::newRow("byte-order mark inside text") << QByteArray("a\xEF\xBB\xBF" "b") << true;
    QTest::newRow("smallest three-byte") << QByteArray("\xE0\xA0\x80") << true;
    QTest::newRow("smallest four-byte") << QByteArray("\xF0\x90\x80\x80") << true;
    QTest::newRow("overlong slash C0") << QByteArray("\xC0\xAF") << false;
    QTest::newRow("overlong C1") << QByteArray("\xC1\xBF") << false;
    QTest::newRow("overlong three-byte") << QByteArray("\xE0\x9F\xBF") << false;
    QTest::newRow("overlong four-byte") << QByteArray("\xF0\x8F\xBF\xBF") << false;
    QTest::newRow("high surrogate") << QByteArray("\xED\xA0\x80") << false;
    QTest::newRow("low surrogate") << QByteArray("\xED\xBF\xBF") << false;
    QTest::newRow("above 10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
    QTest::newRow("lead F5") << QByteArray("\xF5\x80\x80\x80") << false;
    QTest::newRow("lead FF") << QByteArray("\xFF") << false;
    QTest::newRow("lone continuation") << QByteArray("a\x80" "b") << false;
    QTest::newRow("continuation after complete") << QByteArray("\xC3\xA9\xA9") << false;
    QTest::newRow("five continuations after four-byte lead") << QByteArray("\xF0\x9F\x98\x80\x80") << false;
    QTest::newRow("two-byte cut at end") << QByteArray("\xC3") << false;
    QTest::newRow("three-byte cut at end") << QByteArray("\xE2\x82") << false;
    QTest::newRow("four-byte cut at end") << QByteArray("\xF0\x9F\x98") << false;
    QTest::newRow("lead followed by ascii") << QByteArray("\xE2" "ab") << false;
    QTest::newRow("lead followed by lead") << QByteArray("\xC3\xC3\xA9") << false;
    QTest::newRow("undefined 1252 bytes") << QByteArray("\x81\x8D\x8F\x90\x9D") << false;
    QTest::newRow("latin-1 text") << QByteArray("caf\xE9") << false;
}

// Each case also sits at every offset in a text of ASCII, so that it meets every place in the
// vector blocks, the block edges and the padded rest.
void Utf8TextTest::validity()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    // validByDecodeAnsi reaches the same judgement through the reference, so each row is checked
    // against two implementations before the vector paths.
    QCOMPARE(strandel::testing::validByDecodeAnsi(bytes), valid);
    QCOMPARE(isValidUtf8(viewOf(bytes)), valid);
    for (int before = 0; before <= 140; ++before) {
        for (const int after : {0, 1, 5, 70}) {
            const QByteArray text = QByteArray(before, 'x') + bytes + QByteArray(after, 'y');
            const QString where = QStringLiteral("%1 bytes before, %2 after").arg(before).arg(after);
            QVERIFY2(utf8Paths::isValidUtf8Sse2(viewOf(text)) == valid, qPrintable(where));
            if (utf8Paths::avx2Supported())
                QVERIFY2(utf8Paths::isValidUtf8Avx2(viewOf(text)) == valid, qPrintable(where));
        }
    }
}

void Utf8TextTest::unfinishedTail_data()
{
    // tail counts the bytes at the end that begin a sequence further bytes could still complete.
    // It is 0 when the end is complete or can never become valid, as with an overlong, surrogate
    // or too-high start. For example, "x" then a four-byte lead and two continuations gives 3, and
    // a lead after a lead gives 1, since only the last lead can still finish.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("tail");
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("ascii") << QByteArray("abc") << 0;
    QTest::newRow("two-byte lead") << QByteArray("a\xC3") << 1;
    QTest::newRow("complete two-byte") << QByteArray("a\xC3\xA9") << 0;
    QTest::newRow("three-byte lead") << QByteArray("\xE2") << 1;
    QTest::newRow("three-byte lead and one") << QByteArray("\xE2\x82") << 2;
    QTest::newRow("complete three-byte") << QByteArray("\xE2\x82\xAC") << 0;
    QTest::newRow("four-byte lead and two") << QByteArray("x\xF0\x9F\x98") << 3;
    QTest::newRow("complete four-byte") << QByteArray("\xF0\x9F\x98\x80") << 0;
    QTest::newRow("overlong lead C0") << QByteArray("\xC0") << 0;
    QTest::newRow("lead F5") << QByteArray("\xF5") << 0;
    QTest::newRow("overlong E0 80") << QByteArray("\xE0\x80") << 0;
    QTest::newRow("smallest E0 A0") << QByteArray("\xE0\xA0") << 2;
    QTest::newRow("surrogate ED A0") << QByteArray("\xED\xA0") << 0;
    QTest::newRow("ED 9F") << QByteArray("\xED\x9F") << 2;
    QTest::newRow("overlong F0 8F") << QByteArray("\xF0\x8F\xBF") << 0;
    QTest::newRow("F4 90 above 10FFFF") << QByteArray("\xF4\x90") << 0;
    QTest::newRow("F4 8F") << QByteArray("\xF4\x8F\xBF") << 3;
    QTest::newRow("three continuations") << QByteArray("\x80\x80\x80") << 0;
    QTest::newRow("lead four back") << QByteArray("\xF0\x9F\x98\x80\x80") << 0;
    QTest::newRow("lead after lead") << QByteArray("\xE2\xC3") << 1;
}

void Utf8TextTest::unfinishedTail()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, tail);
    QCOMPARE(strandel::testing::unfinishedTailByDecodeAnsi(bytes), size_t(tail));
    QCOMPARE(unfinishedUtf8Tail(viewOf(bytes)), size_t(tail));
}

void Utf8TextTest::ansiDecodingAsUtf8_data()
{
    // Windows-1252 punctuation maps to its Unicode characters and Latin-1 bytes map to the same
    // code points. Each byte of an invalid sequence decodes alone, while valid sequences beside it
    // decode as UTF-8. A UTF-8 mark at the start is kept as U+FEFF.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("undefined 1252 bytes") << QByteArray("\x81\x8D\x8F\x90\x9D")
                                          << QStringLiteral("\u0081\u008D\u008F\u0090\u009D");
    QTest::newRow("1252 punctuation") << QByteArray("\x80\x85\x93\x94\x99") << QStringLiteral("\u20AC\u2026\u201C\u201D\u2122");
    QTest::newRow("latin-1 letters") << QByteArray("caf\xE9 \xFF") << QStringLiteral("caf\u00E9 \u00FF");
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << QStringLiteral("\u00C0\u00AF");
    QTest::newRow("surrogate half") << QByteArray("\xED\xA0\x80") << QStringLiteral("\u00ED\u00A0\u20AC");
    QTest::newRow("above 10FFFF") << QByteArray("\xF4\x90\x80\x80") << QStringLiteral("\u00F4\u0090\u20AC\u20AC");
    QTest::newRow("truncated sequence at end") << QByteArray("ok\xE2\x82") << QStringLiteral("ok\u00E2\u201A");
    QTest::newRow("valid beside invalid") << QByteArray("\xC3\xA9\xE9\xF0\x9F\x98\x80") << QStringLiteral("\u00E9\u00E9\U0001F600");
    QTest::newRow("byte-order mark at the start") << QByteArray("\xEF\xBB\xBF" "b\xFF") << QStringLiteral("\uFEFFb\u00FF");
    QTest::newRow("byte-order mark inside text") << QByteArray("a\xEF\xBB\xBF\xEF\xBB") << QStringLiteral("a\uFEFF\u00EF\u00BB");
    QTest::newRow("long ascii run then invalid") << QByteArray("abcdefghijklmnopqrstuvwxyz\x96") << QStringLiteral("abcdefghijklmnopqrstuvwxyz\u2013");
}

void Utf8TextTest::ansiDecodingAsUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // The same text must come from decodeAnsi straight to UTF-16, from the UTF-8 that ansiAsUtf8
    // gives, and from appendAnsiAsUtf8, which adds to the string's end and keeps "kept " before
    // it.
    QCOMPARE(decodeAnsi(viewOf(bytes)), text);
    QCOMPARE(utf16OfUtf8(ansiAsUtf8(bytes)), text);
    std::string out = "kept ";
    appendAnsiAsUtf8(viewOf(bytes), out);
    QCOMPARE(utf16OfUtf8(out), QStringLiteral("kept ") + text);
}

// More than one piece of the transcoder, valid and invalid pieces, with sequences across the
// piece edges.
void Utf8TextTest::longInvalidTextAcrossPieces()
{
    // Each repeat is 8 bytes of three- and four-byte sequences and ASCII, and every thousandth is
    // a single invalid byte, so about 48000 bytes with six invalid spots. Shifts 0 to 3 move every
    // sequence across each alignment of the piece edges.
    for (const int shift : {0, 1, 2, 3}) {
        QByteArray bytes(shift, 'a');
        for (int i = 0; i < 6000; ++i)
            bytes += (i % 1000 == 999) ? QByteArray("\xE9") : QByteArray("\xE2\x82\xAC\xF0\x9F\x98\x80x");
        QCOMPARE(utf16OfUtf8(ansiAsUtf8(bytes)), decodeAnsi(viewOf(bytes)));
    }
}

void Utf8TextTest::utf16_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("loneSurrogate");
    // loneSurrogate says the output holds a surrogate encoded on its own, which generalized UTF-8
    // allows and valid UTF-8 does not. Unpaired surrogates pass through as themselves, a pair
    // becomes one character, and a trailing odd byte becomes U+FFFD. In "two highs then low", the
    // first high stays alone and the second pairs with the low.
    QTest::newRow("ascii LE") << QByteArray("a\0b\0", 4) << false << QStringLiteral("ab") << false;
    QTest::newRow("ascii BE") << QByteArray("\0a\0b", 4) << true << QStringLiteral("ab") << false;
    const QString mixed = QString(20, QLatin1Char('z')) + QStringLiteral("\u00E9\U0001F600") + QString(19, QLatin1Char('y'));
    QTest::newRow("long mixed LE") << unitsOf(mixed, false) << false << mixed << false;
    QTest::newRow("long mixed BE") << unitsOf(mixed, true) << true << mixed << false;
    QTest::newRow("bmp characters") << QByteArray("\xE9\x00\xAC\x20\xFF\xFE", 6) << false
                                    << QStringLiteral("\u00E9\u20AC\uFEFF") << false;
    QTest::newRow("non-BMP pair") << QByteArray("\xD8\x3D\xDE\x00", 4) << true << QStringLiteral("\U0001F600") << false;
    QTest::newRow("odd length") << QByteArray("a\0b", 3) << false << QStringLiteral("a\uFFFD") << false;
    QTest::newRow("one byte") << QByteArray("a") << true << QStringLiteral("\uFFFD") << false;
    QTest::newRow("lone high at end") << QByteArray("\xD8\x3D", 2) << true << QString(QChar(0xD83D)) << true;
    QTest::newRow("lone high then odd byte") << QByteArray("\x3D\xD8z", 3) << false
                                             << QString(QChar(0xD83D)) + QChar(0xFFFD) << true;
    QTest::newRow("lone high before ascii") << QByteArray("\xD8\x3D\x00z", 4) << true
                                            << QString(QChar(0xD83D)) + QLatin1Char('z') << true;
    QTest::newRow("two highs then low") << QByteArray("\xD8\x3D\xD8\x3D\xDE\x00", 6) << true
                                        << QString(QChar(0xD83D)) + QStringLiteral("\U0001F600") << true;
    QTest::newRow("lone low") << QByteArray("\x00\xDE", 2) << false << QString(QChar(0xDE00)) << true;
    QTest::newRow("low then high") << QByteArray("\xDE\x00\xD8\x3D", 4) << true
                                   << QString(QChar(0xDE00)) + QChar(0xD83D) << true;
    QTest::newRow("nul") << QByteArray("\0\0", 2) << false << QString(QChar(0)) << false;
}

void Utf8TextTest::utf16()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, bigEndian);
    QFETCH(QString, text);
    QFETCH(bool, loneSurrogate);
    QCOMPARE(decodeUtf16(viewOf(bytes), bigEndian), text);
    const std::string out = transcoded<Utf16ToUtf8>(bigEndian, {bytes});
    // The output is checked by decoding it back with the generalized decoder, by its UTF-16
    // length, and by whether it holds an encoded surrogate. It must be valid UTF-8 exactly when no
    // surrogate stands alone, and only then is Qt's decoder asked to read it.
    QCOMPARE(utf16FromGeneralizedUtf8(out), text);
    QCOMPARE(utf16Length(out), size_t(text.size()));
    QCOMPARE(holdsEncodedSurrogate(out), loneSurrogate);
    QCOMPARE(isValidUtf8(out), !loneSurrogate);
    if (!loneSurrogate)
        QCOMPARE(utf16OfUtf8(out), text);
    QByteArrayList bytesOneByOne;
    for (const char byte : bytes)
        bytesOneByOne << QByteArray(1, byte);
    // With one byte per append, whatever the transcoder keeps between calls (half a unit, or a
    // high surrogate waiting for its low) must end in the same bytes as one call once finish
    // closes the stream.
    Utf16ToUtf8 byteByByte(bigEndian);
    std::string pieced;
    for (const QByteArray& byte : bytesOneByOne)
        byteByByte.append(viewOf(byte), pieced);
    byteByByte.finish(pieced);
    QCOMPARE(pieced, out);
}

void Utf8TextTest::utf32_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<QString>("text");
    // Values above U+10FFFF, surrogate code points and a final unit shorter than four bytes each
    // become U+FFFD; for example, 6 bytes give "b" then U+FFFD. U+FEFF is kept as text, even when
    // it comes first.
    QTest::newRow("ascii LE") << QByteArray("a\0\0\0", 4) << false << QStringLiteral("a");
    QTest::newRow("ascii BE") << QByteArray("\0\0\0a", 4) << true << QStringLiteral("a");
    QTest::newRow("non-BMP") << QByteArray("\0\x01\xF6\0", 4) << true << QStringLiteral("\U0001F600");
    QTest::newRow("highest code point") << QByteArray("\xFF\xFF\x10\0", 4) << false << QStringLiteral("\U0010FFFF");
    QTest::newRow("above 10FFFF") << QByteArray("\0\x11\0\0", 4) << true << QStringLiteral("\uFFFD");
    QTest::newRow("far above") << QByteArray("\xFF\xFF\xFF\xFF", 4) << false << QStringLiteral("\uFFFD");
    QTest::newRow("surrogate code point") << QByteArray("\0\xD8\0\0", 4) << false << QStringLiteral("\uFFFD");
    QTest::newRow("incomplete unit at end") << QByteArray("b\0\0\0c\0", 6) << false << QStringLiteral("b\uFFFD");
    QTest::newRow("nul") << QByteArray("\0\0\0\0", 4) << true << QString(QChar(0));
    QTest::newRow("U+FEFF first after the mark") << QByteArray("\xFF\xFE\0\0a\0\0\0", 8) << false
                                                 << QStringLiteral("\uFEFFa");
    QTest::newRow("U+FEFF inside text") << QByteArray("\0\0\0a\0\0\xFE\xFF\0\0\0b", 12) << true
                                        << QStringLiteral("a\uFEFFb");
}

void Utf8TextTest::utf32()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, bigEndian);
    QFETCH(QString, text);
    QCOMPARE(decodeUtf32(viewOf(bytes), bigEndian), text);
    const std::string out = transcoded<Utf32ToUtf8>(bigEndian, {bytes});
    QCOMPARE(utf16OfUtf8(out), text);
    // Unlike UTF-16, every UTF-32 input gives valid UTF-8, since each value that is not a
    // character is replaced.
    QVERIFY(isValidUtf8(out));
    Utf32ToUtf8 byteByByte(bigEndian);
    std::string pieced;
    for (const char byte : bytes)
        byteByByte.append(std::string_view(&byte, 1), pieced);
    byteByByte.finish(pieced);
    QCOMPARE(pieced, out);
}

void Utf8TextTest::encodedSurrogate_data()
{
    // A surrogate is held only where ED is followed by a continuation byte of A0 or more. ED 9F
    // starts an ordinary character, and ED at the end or before a non-continuation byte holds
    // none.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("holds");
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("ED 9F is a character") << QByteArray("\xED\x9F\xBF") << false;
    QTest::newRow("high surrogate") << QByteArray("ab\xED\xA0\x80") << true;
    QTest::newRow("low surrogate") << QByteArray("\xED\xBF\xBF" "cd") << true;
    QTest::newRow("ED at end") << QByteArray("ab\xED") << false;
    QTest::newRow("ED C0") << QByteArray("\xED\xC0") << false;
}

void Utf8TextTest::encodedSurrogate()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, holds);
    QCOMPARE(holdsEncodedSurrogate(viewOf(bytes)), holds);
}

// The byte-wide counters of the vector count overflow after 255 blocks; texts around those
// sizes and every short length.
void Utf8TextTest::countByteAcrossBlocks()
{
    // The seed is fixed at 11. At first every byte is LF, so the count equals the size. Then about
    // a quarter of the bytes are LF and the rest random, and three bytes are counted: LF, FF with
    // its high bit set, and NUL. The largest size is 255 * 64 * 3 + 77 = 49037.
    QRandomGenerator random(11);
    for (const qsizetype size : {0, 1, 15, 16, 31, 32, 33, 63, 64, 65, 255 * 32, 255 * 64, 255 * 64 + 1, 255 * 64 * 3 + 77}) {
        QByteArray bytes(size, '\n');
        QCOMPARE(countByte(viewOf(bytes), '\n'), size_t(size));
        QCOMPARE(utf8Paths::countByteSse2(viewOf(bytes), '\n'), size_t(size));
        for (char& byte : bytes)
            byte = random.bounded(4) == 0 ? '\n' : char(random.bounded(256));
        for (const char byte : {'\n', '\xFF', '\0'}) {
            const size_t expected = size_t(std::count(bytes.begin(), bytes.end(), byte));
            QCOMPARE(utf8Paths::countByteSse2(viewOf(bytes), byte), expected);
            if (utf8Paths::avx2Supported())
                QCOMPARE(utf8Paths::countByteAvx2(viewOf(bytes), byte), expected);
        }
    }
}

void Utf8TextTest::copiedRowsAreTheLines_data()
{
    // Alphabet 0 mixes CR, LF, ASCII letters, a space and a two-byte character; 1 uses only CR and
    // LF; 2 uses CR, LF, letters and a space, with one two-byte character placed at random.
    QTest::addColumn<bool>("lineFeedAloneEnds");
    QTest::addColumn<int>("alphabet");
    QTest::newRow("LF ends a row, CR LF and lone CR mixed") << true << 0;
    QTest::newRow("CR LF ends a row, lone LF and lone CR mixed") << false << 0;
    QTest::newRow("LF ends a row, breaks only") << true << 1;
    QTest::newRow("CR LF ends a row, breaks only") << false << 1;
    QTest::newRow("LF ends a row, one letter outside ASCII anywhere") << true << 2;
    QTest::newRow("CR LF ends a row, one letter outside ASCII anywhere") << false << 2;
}

// copyRows gives the rows the line rules give (lineEnd, lineText): each line's text and an LF,
// the last line without a break as it is. Texts around every block size, CRs at block edges.
void Utf8TextTest::copiedRowsAreTheLines()
{
    QFETCH(bool, lineFeedAloneEnds);
    QFETCH(int, alphabet);
    const LineRule rule = lineFeedAloneEnds ? LineRule::Stream : LineRule::CrLf;
    // The seed differs per alphabet, so each row draws its own texts.
    QRandomGenerator random(29 + quint32(alphabet));
    const char* const letters = alphabet == 0 ? "\r\n\r\nab\xC3\xA9 " : alphabet == 1 ? "\r\n" : "\r\n\r\nab ";
    const int letterCount = int(std::strlen(letters));
    for (int round = 0; round < 400; ++round) {
        // The first 200 rounds take every size from 0 to 199; the rest take random sizes below
        // 2000.
        const qsizetype size = round < 200 ? round : random.bounded(2000);
        QByteArray text(size, 'x');
        for (char& byte : text)
            byte = letters[random.bounded(letterCount)];
        // The pair overwrites two neighbouring bytes, so the size must be at least 2 and at stays
        // below size - 1.
        if (alphabet == 2 && size >= 2) {
            const qsizetype at = random.bounded(size - 1);
            text[at] = '\xC3';
            text[at + 1] = '\xA9';
        }
        const std::string_view t(text.constData(), size_t(text.size()));
        QByteArray rows;
        // Both lists start with 7, so the copy must append to found rather than replace it. Each
        // end is the row's end offset in the output plus the 100 passed as the copy's fourth
        // argument. For example, "a\r\nb" under the CR LF rule gives rows "a\n" then "b", and ends
        // {7, 102}.
        std::vector<size_t> ends{7};
        for (size_t at = 0; at < t.size();) {
            const size_t end = lineEnd(t, at, rule);
            const std::string_view line = t.substr(at, end - at);
            const std::string_view kept = lineText(line, rule);
            rows.append(kept.data(), qsizetype(kept.size()));
            if (endsInBreak(line, rule)) {
                rows.append('\n');
                ends.push_back(100 + size_t(rows.size()));
            }
            at = end;
        }
        // metNonAscii must report whether any byte of the text has its high bit set.
        const bool nonAscii = std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
        using Copy = CopiedRows (*)(std::string_view, bool, char*, size_t, std::vector<size_t>&);
        std::vector<Copy> paths{&utf8Paths::copyRowsSse2};
        if (utf8Paths::avx2Supported())
            paths.push_back(&utf8Paths::copyRowsAvx2);
        for (const Copy copy : paths) {
            std::vector<size_t> found{7};
            // out starts at the input size filled with '?', which is enough because kept text plus
            // one LF per break is never longer than the input; only the first copied.size bytes
            // are compared.
            QByteArray out(size, '?');
            const CopiedRows copied = copy(t, lineFeedAloneEnds, out.data(), 100, found);
            QCOMPARE(out.left(qsizetype(copied.size)), rows);
            QCOMPARE(found, ends);
            QCOMPARE(copied.metNonAscii, nonAscii);
        }
    }
}

// The byte-wide counters of utf16Length are summed every 127 blocks; long texts of every kind of
// character around that size.
void Utf8TextTest::utf16LengthOfLongTexts()
{
    // The five characters are one to four bytes long, plus an encoded surrogate that counts as one
    // UTF-16 unit. Each is repeated 2016, 2035, 2048 or 10167 times, around the 127-block summing
    // point.
    for (const char* character : {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xED\xA0\x80"}) {
        for (const int count : {126 * 16, 127 * 16 + 3, 128 * 16, 127 * 16 * 5 + 7}) {
            QByteArray text;
            for (int i = 0; i < count; ++i)
                text += character;
            QCOMPARE(utf16Length(viewOf(text)), size_t(utf16FromGeneralizedUtf8(viewOf(text)).size()));
        }
    }
}

void Utf8TextTest::randomTextsDecodeAsTheReference()
{
    // For each of 4000 texts from seed 24, the reference judges the whole text and every cut from
    // 0 to the full length. The cut loop also counts prefixes ending in an unfinished sequence,
    // and the SSE2 validator must agree with isValidUtf8 on the whole text.
    QRandomGenerator random(24);
    int invalid = 0;
    int unfinished = 0;
    for (int i = 0; i < 4000; ++i) {
        const QByteArray bytes = trickyBytes(random);
        const Utf8TextReference reference(bytes);
        if (const char* broken = reference.brokenWhole())
            QFAIL(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(broken), QLatin1String(bytes.toHex(' ')))));
        for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
            if (const char* broken = reference.brokenWhenCut(cut))
                QFAIL(qPrintable(QStringLiteral("%1, cut at %2: %3")
                                     .arg(QLatin1String(broken))
                                     .arg(cut)
                                     .arg(QLatin1String(bytes.toHex(' ')))));
            unfinished += unfinishedUtf8Tail(viewOf(bytes.left(cut))) > 0;
        }
        const bool valid = isValidUtf8(viewOf(bytes));
        QCOMPARE(utf8Paths::isValidUtf8Sse2(viewOf(bytes)), valid);
        invalid += !valid;
    }
    // The generator must reach both sides of each judgement.
    QVERIFY(invalid > 1000 && invalid < 3900);
    QVERIFY(unfinished > 1000);
}

QTEST_GUILESS_MAIN(Utf8TextTest)
#include "tst_Utf8Text.moc"
