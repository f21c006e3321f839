/*
 * Checks the conversion between the system's byte names and QString paths. pathFromNative and
 * nativePath must give back every byte string unchanged, each byte outside a valid UTF-8 sequence
 * being held as U+DC00 plus that byte. nativePath must still write valid UTF-8 for text no byte
 * name yields. localPathsFromUriList must take local paths from a dropped URI list by its
 * percent-decoded bytes.
 */
#include "platform/Paths.h"

#include <QtTest>

using namespace strandel;

class PathsTest : public QObject {
    Q_OBJECT
private slots:
    void namesFromTheSystem_data();
    void namesFromTheSystem();
    void textWithoutSystemBytes_data();
    void textWithoutSystemBytes();
    void droppedUriList_data();
    void droppedUriList();
};

void PathsTest::namesFromTheSystem_data()
{
    QTest::addColumn<QByteArray>("native");
    QTest::addColumn<QString>("path");
    QTest::newRow("ascii") << QByteArray("/tmp/a b.txt") << QStringLiteral("/tmp/a b.txt");
    QTest::newRow("valid utf-8") << QByteArray("n\xc3\xa9me/\xe2\x82\xac") << QStringLiteral(u"n\u00e9me/\u20ac");
    QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x98\x80") << QStringLiteral(u"\U0001F600");
    // The lead byte 0xE9 is not followed by a continuation byte, so it alone is kept, as U+DCE9,
    // and the rest decodes as ASCII.
    QTest::newRow("latin-1 byte") << QByteArray("n\xe9me.txt") << QStringLiteral(u"n\xdce9me.txt");
    QTest::newRow("lone continuation") << QByteArray("\x80") << QStringLiteral(u"\xdc80");
    // An unfinished sequence at the end keeps each of its bytes, giving two characters rather than
    // one replacement.
    QTest::newRow("cut sequence at end") << QByteArray("a\xe2\x82") << QStringLiteral(u"a\xdce2\xdc82");
    // These last rows are shaped like UTF-8 sequences but UTF-8 forbids them, so they are kept
    // byte by byte too.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QStringLiteral(u"\xdcc0\xdcaf");
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xb2\x80") << QStringLiteral(u"\xdced\xdcb2\xdc80");
    QTest::newRow("above unicode") << QByteArray("\xf4\x90\x80\x80") << QStringLiteral(u"\xdcf4\xdc90\xdc80\xdc80");
    QTest::newRow("byte ff") << QByteArray("\xff/x") << QStringLiteral(u"\xdcff/x");
}

// Every name the system can give comes back byte for byte.
void PathsTest::namesFromTheSystem()
{
    QFETCH(QByteArray, native);
    QFETCH(QString, path);
    // Both directions are compared, so a row fails if either conversion changes a single byte.
    QCOMPARE(pathFromNative(native), path);
    QCOMPARE(nativePath(path), native);
}

void PathsTest::textWithoutSystemBytes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("native");
    // No byte name yields a lone high surrogate, so it is written as EF BF BD, the UTF-8 of
    // U+FFFD.
    QTest::newRow("lone high surrogate") << QStringLiteral(u"a\xd800" "b") << QByteArray("a\xef\xbf\xbd" "b");
    // A byte below 0x80 is ASCII and is never kept as a surrogate, so U+DC10 is also written as
    // U+FFFD.
    QTest::newRow("lone low surrogate outside the kept bytes") << QStringLiteral(u"\xdc10") << QByteArray("\xef\xbf\xbd");
}

// Text no system name turns into still gives valid UTF-8.
void PathsTest::textWithoutSystemBytes()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, native);
    QCOMPARE(nativePath(path), native);
}

void PathsTest::droppedUriList_data()
{
    QTest::addColumn<QByteArray>("uriList");
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("two files, CR LF") << QByteArray("file:///tmp/a.txt\r\nfile:///tmp/b%20c.txt\r\n")
                                     << QStringList{"/tmp/a.txt", "/tmp/b c.txt"};
    // %E9 decodes to the byte 0xE9, which then becomes U+DCE9 just as a name from the system
    // would.
    QTest::newRow("name not valid UTF-8") << QByteArray("file:///tmp/n%E9me.txt\r\n")
                                          << QStringList{QStringLiteral(u"/tmp/n\xdce9me.txt")};
    QTest::newRow("UTF-8 escaped") << QByteArray("file:///tmp/n%C3%A9me.txt") << QStringList{QStringLiteral(u"/tmp/n\u00e9me.txt")};
    // Only file URIs with no host or with localhost are kept, with the scheme matched in any case;
    // the comment line and the other URIs give no path.
    QTest::newRow("comment, other scheme, other host, localhost")
        << QByteArray("# dragged\r\nhttp://example.org/x\r\nfile://elsewhere.invalid/tmp/x\r\nFILE://localhost/tmp/y\r\n"
                      "file:/tmp/z\r\n")
        << QStringList{"/tmp/y", "/tmp/z"};
}

// A drop names its files by the bytes of the list, not by text decoded from it.
void PathsTest::droppedUriList()
{
    QFETCH(QByteArray, uriList);
    QFETCH(QStringList, paths);
    QCOMPARE(localPathsFromUriList(uriList), paths);
}

QTEST_GUILESS_MAIN(PathsTest)
#include "tst_Paths.moc"
