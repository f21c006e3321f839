#include "engine/SearchWorkers.h"
#include "reading/TextPieces.h"
#include "support/TempFiles.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <string>

using namespace strandel;
using namespace strandel::testing;

// A file cut into ranges of whole lines, each read and searched on its own as the workers do,
// gives exactly the units, texts and line numbers of one read of the whole file.
class SearchWorkersTest : public QObject {
    Q_OBJECT
private slots:
    void rangesGiveWhatOneReadGives_data();
    void rangesGiveWhatOneReadGives();
    void regularFileIsReadUpToItsSizeWhenOpened();
};

namespace {

struct Rows {
    QStringList texts;
    QList<qint64> lines;
    qint64 lineCount = 0;
};

void append(Rows& rows, const FoundRows& found, qint64 firstLine)
{
    for (qsizetype k = 0; k < found.count(); ++k) {
        rows.texts << found.texts.text(k).toString();
        rows.lines << firstLine + found.lines[size_t(k)];
    }
    rows.lineCount += found.lineCount;
}

QByteArray randomText(quint32 seed, qint64 size, const QByteArray& lineBreak)
{
    QRandomGenerator random(seed);
    QByteArray text;
    const QList<QByteArray> words{"alpha", "ERROR", "beta", "caf\xC3\xA9", "\xE2\x84\xAA" "elvin", "", "\xE9t\xE9"};
    while (text.size() < size) {
        // Now and then a line longer than a read.
        const int wordsInLine = random.bounded(200) == 0 ? 40000 : random.bounded(12);
        // Now and then a lone CR inside a line (never just before its break).
        if (wordsInLine > 0 && random.bounded(50) == 0)
            text += '\r';
        for (int w = 0; w < wordsInLine; ++w)
            text += words[random.bounded(int(words.size()))] + ' ';
        text += lineBreak;
    }
    return text;
}

} // namespace

void SearchWorkersTest::rangesGiveWhatOneReadGives_data()
{
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<QByteArray>("lineBreak");
    QTest::addColumn<int>("search");
    QTest::newRow("LF, every line") << QByteArray() << QByteArray("\n") << 0;
    QTest::newRow("CR LF, containing") << QByteArray() << QByteArray("\r\n") << 1;
    QTest::newRow("UTF-8 mark, CR LF, not containing") << QByteArray("\xEF\xBB\xBF") << QByteArray("\r\n") << 2;
    QTest::newRow("UTF-8 mark, LF, any case") << QByteArray("\xEF\xBB\xBF") << QByteArray("\n") << 3;
}

void SearchWorkersTest::rangesGiveWhatOneReadGives()
{
    QFETCH(QByteArray, mark);
    QFETCH(QByteArray, lineBreak);
    QFETCH(int, search);
    TempFolder folder;
    const QString path = folder.path("big.txt");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(mark + randomText(7 + quint32(search), 3 * SearchWorkers::kRangeBytes + 12345, lineBreak));
    out.close();

    std::shared_ptr<FileSearch> searches[] = {searchEveryLine(),
        searchLinesWithText(QStringLiteral("ERROR"), Qt::CaseSensitive, true),
        searchLinesWithText(QStringLiteral("alpha"), Qt::CaseSensitive, false),
        searchLinesWithText(QStringLiteral("k"), Qt::CaseInsensitive, true)};
    const FileSearch& chosen = *searches[search];
    const TextFile file(path);
    const LineRule rule = file.lineRule();

    Rows whole;
    append(whole, searchRange(file, rule, file.markLength(), file.size(), chosen), 0);

    Rows cut;
    qint64 from = file.markLength();
    for (qint64 nominal = from + SearchWorkers::kRangeBytes; from < file.size(); nominal += SearchWorkers::kRangeBytes) {
        const qint64 to = nominal >= file.size() ? file.size() : firstLineStart(file, rule, nominal);
        if (to <= from && to < file.size())
            continue;
        append(cut, searchRange(file, rule, from, to, chosen), cut.lineCount);
        from = to;
    }
    QVERIFY(whole.texts.size() > 100);
    QCOMPARE(cut.lineCount, whole.lineCount);
    QCOMPARE(cut.lines, whole.lines);
    QCOMPARE(cut.texts, whole.texts);
}

void SearchWorkersTest::regularFileIsReadUpToItsSizeWhenOpened()
{
    TempFolder folder;
    const QString path = folder.path("growing.txt");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("one\ntwo\n");
    out.flush();
    const TextFile file(path);
    // Appended after the file was opened: not read.
    out.write("three\n");
    out.close();
    const FoundRows found = searchRange(file, file.lineRule(), 0, file.size(), *searchEveryLine());
    QCOMPARE(found.count(), qsizetype(2));
    QCOMPARE(found.texts.text(1).toString(), QStringLiteral("two"));
}

QTEST_GUILESS_MAIN(SearchWorkersTest)
#include "tst_SearchWorkers.moc"
