#include "engine/SearchWorkers.h"
#include "reading/TextPieces.h"
#include "support/Fakes.h"
#include "support/TempFiles.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QtTest>

#include <string>

using namespace strandel;
using namespace strandel::testing;

Q_DECLARE_METATYPE(strandel::TextMark)

// A file cut into ranges of whole lines, each read and searched on its own as the workers do,
// gives exactly the units, texts and line numbers of one read of the whole file.
class SearchWorkersTest : public QObject {
    Q_OBJECT
private slots:
    void rangesGiveWhatOneReadGives_data();
    void rangesGiveWhatOneReadGives();
    void regularFileIsReadUpToItsSizeWhenOpened();
    void manyFilesComeInOrder_data();
    void manyFilesComeInOrder();
    void rangesOfAChosenSizeGiveWhatOneReadGives_data();
    void rangesOfAChosenSizeGiveWhatOneReadGives();
    void fileChangedWhileItWaitedIsReadAgain();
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
    const QList<QByteArray> words{
        "alpha", "ERROR", "beta", "caf\xC3\xA9", "\xE2\x84\xAA" "elvin", "", "\xE9t\xE9", "\xF0\x9F\x98\x80"};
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

// The text of UTF-8 bytes with the mark of `mark` and in its encoding (TextMark::None: the bytes
// as they are). Each "beta" of UTF-16 text starts with a lone high surrogate instead of its b.
QByteArray encoded(const QByteArray& utf8, TextMark mark)
{
    QString text = QString::fromUtf8(utf8);
    QStringEncoder::Encoding encoding = QStringEncoder::Utf8;
    switch (mark) {
    case TextMark::None:
        return utf8;
    case TextMark::Utf8:
        return "\xEF\xBB\xBF" + utf8;
    case TextMark::Utf16Le:
    case TextMark::Utf16Be: {
        text.replace(QStringLiteral("beta"), QChar(0xD800) + QStringLiteral("eta"));
        QByteArray bytes(mark == TextMark::Utf16Le ? "\xFF\xFE" : "\xFE\xFF");
        for (const QChar unit : std::as_const(text)) {
            const char low = char(unit.unicode() & 0xFF);
            const char high = char(unit.unicode() >> 8);
            bytes.append(mark == TextMark::Utf16Le ? low : high).append(mark == TextMark::Utf16Le ? high : low);
        }
        return bytes;
    }
    case TextMark::Utf32Le:
        encoding = QStringEncoder::Utf32LE;
        break;
    case TextMark::Utf32Be:
        encoding = QStringEncoder::Utf32BE;
        break;
    }
    QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
    return encoder.encode(text);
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
    QTest::newRow("UTF-16 LE, CR LF, every line") << QByteArray("UTF-16 LE") << QByteArray("\r\n") << 0;
    QTest::newRow("UTF-32 BE, LF, any case") << QByteArray("UTF-32 BE") << QByteArray("\n") << 3;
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
    const QByteArray text = randomText(7 + quint32(search), 3 * SearchWorkers::kRangeBytes + 12345, lineBreak);
    if (mark == "UTF-16 LE")
        out.write(encoded(text, TextMark::Utf16Le));
    else if (mark == "UTF-32 BE")
        out.write(encoded(text, TextMark::Utf32Be));
    else
        out.write(mark + text);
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

// Files are queued a batch at a time and the workers are woken when found text is taken only if
// the bound held one back: however many files, whatever the bound and the number of workers, and
// with the search changed part way (which drops what was queued with the old one), every file
// comes at its turn with what the search of that turn finds in it.
void SearchWorkersTest::manyFilesComeInOrder_data()
{
    QTest::addColumn<int>("workers");
    QTest::addColumn<qint64>("mostAhead");
    QTest::addColumn<int>("changeAt");
    // Every so many files one larger than a worker searches among the files it claimed at once
    // (0: none).
    QTest::addColumn<int>("largeEvery");
    QTest::newRow("two workers") << 2 << SearchWorkers::kMostAhead << 0 << 0;
    QTest::newRow("two workers, every file over the bound") << 2 << qint64(1) << 0 << 0;
    QTest::newRow("one worker, every file over the bound") << 1 << qint64(1) << 0 << 0;
    QTest::newRow("two workers, search changed at file 70") << 2 << SearchWorkers::kMostAhead << 70 << 0;
    QTest::newRow("one worker over the bound, search changed at file 33") << 1 << qint64(1) << 33 << 0;
    QTest::newRow("two workers, every fifth file large") << 2 << SearchWorkers::kMostAhead << 0 << 5;
    QTest::newRow("two workers, every third file large, search changed at file 40")
        << 2 << SearchWorkers::kMostAhead << 40 << 3;
    QTest::newRow("one worker over the bound, every seventh file large") << 1 << qint64(1) << 0 << 7;
}

void SearchWorkersTest::manyFilesComeInOrder()
{
    QFETCH(int, workers);
    QFETCH(qint64, mostAhead);
    QFETCH(int, changeAt);
    QFETCH(int, largeEvery);
    SearchWorkers::setWorkerCount(workers);
    SearchWorkers::setMostAhead(mostAhead);
    const auto restore = qScopeGuard([] {
        SearchWorkers::setWorkerCount(0);
        SearchWorkers::setMostAhead(SearchWorkers::kMostAhead);
    });
    TempFolder folder;
    constexpr int kFiles = 3 * SearchWorkers::kMostQueued + 7;
    QStringList paths;
    const auto lineThree = [&](int n) {
        return QStringLiteral("line three")
            + (largeEvery > 0 && n % largeEvery == 0 ? QString(SearchWorkers::kSmallFileBytes, ' ') : QString());
    };
    for (int n = 1; n <= kFiles; ++n) {
        paths << folder.write(QStringLiteral("f%1.txt").arg(n),
            QStringLiteral("file %1\nodd %2\n%3\n").arg(n).arg(n % 2 ? "yes" : "no", lineThree(n)).toUtf8());
    }
    const std::shared_ptr<const FileSearch> everyLine = searchEveryLine();
    const std::shared_ptr<const FileSearch> odd = searchLinesWithText(QStringLiteral("yes"), Qt::CaseSensitive, true);
    std::shared_ptr<const FileSearch> search = everyLine;
    const auto pathAt = [&paths](qsizetype position) { return paths[position - 1]; };

    SearchWorkers run;
    run.queueFrom(1, kFiles, pathAt, search);
    for (int n = 1; n <= kFiles; ++n) {
        if (n == changeAt)
            search = odd;
        TakenFile taken = run.take(n, paths[n - 1], search, {});
        run.queueFrom(n + 1, kFiles, pathAt, search);
        QVERIFY(!taken.failed);
        Rows rows;
        while (std::optional<TakenRange> range = run.nextRange(taken, {})) {
            QVERIFY(range->search->sameAs(*search));
            append(rows, range->found, range->firstLine);
        }
        run.release(taken);
        const QStringList expected = search == everyLine
            ? QStringList{QStringLiteral("file %1").arg(n), QStringLiteral("odd %1").arg(n % 2 ? "yes" : "no"),
                  lineThree(n)}
            : (n % 2 ? QStringList{QStringLiteral("odd yes")} : QStringList{});
        QCOMPARE(rows.texts, expected);
        QCOMPARE(rows.lineCount, qint64(3));
    }
}

// A run that holds less found text (strandel-cli writing rows as they come) cuts a large file
// into smaller ranges; the run takes them in order, numbering their lines as one read would.
void SearchWorkersTest::rangesOfAChosenSizeGiveWhatOneReadGives_data()
{
    QTest::addColumn<TextMark>("mark");
    QTest::addColumn<bool>("everyLine");
    QTest::newRow("no mark, containing") << TextMark::None << false;
    QTest::newRow("UTF-16 LE, every line") << TextMark::Utf16Le << true;
    QTest::newRow("UTF-16 BE, containing") << TextMark::Utf16Be << false;
    QTest::newRow("UTF-32 LE, every line") << TextMark::Utf32Le << true;
    QTest::newRow("UTF-32 BE, every line") << TextMark::Utf32Be << true;
}

// A file cut by the workers into ranges of a chosen size, UTF-16 and UTF-32 text too (cut only
// after a whole line feed unit, never inside a pair or a CR LF), gives what one read gives.
void SearchWorkersTest::rangesOfAChosenSizeGiveWhatOneReadGives()
{
    QFETCH(TextMark, mark);
    QFETCH(bool, everyLine);
    constexpr qint64 kRange = qint64(64) << 10;
    SearchWorkers::setRangeBytes(kRange);
    const auto restore = qScopeGuard([] { SearchWorkers::setRangeBytes(SearchWorkers::kRangeBytes); });
    TempFolder folder;
    const QString path = folder.write(QStringLiteral("big.txt"), encoded(randomText(11, 40 * kRange, "\r\n"), mark));
    const std::shared_ptr<const FileSearch> search = everyLine
        ? searchEveryLine()
        : searchLinesWithText(QStringLiteral("ERROR"), Qt::CaseSensitive, true);
    const TextFile file(path);
    Rows whole;
    append(whole, searchRange(file, file.lineRule(), file.markLength(), file.size(), *search), 0);

    SearchWorkers run;
    run.queueFrom(1, 1, [&path](qsizetype) { return path; }, search);
    TakenFile taken = run.take(1, path, search, {});
    Rows ranges;
    qsizetype rangeCount = 0;
    while (std::optional<TakenRange> range = run.nextRange(taken, {})) {
        append(ranges, range->found, range->firstLine);
        ++rangeCount;
    }
    run.release(taken);
    QVERIFY2(rangeCount > 5, qPrintable(QString::number(rangeCount)));
    QVERIFY(whole.texts.size() > 100);
    QCOMPARE(ranges.lineCount, whole.lineCount);
    QCOMPARE(ranges.lines, whole.lines);
    QCOMPARE(ranges.texts, whole.texts);
}

QTEST_GUILESS_MAIN(SearchWorkersTest)
#include "tst_SearchWorkers.moc"

// A worker opens files ahead of the run. A file changed after its opening is read again at its
// turn, as it is then, when the change came more than a moment after the opening, even with no
// events run between (a modal box runs events of its own).
void SearchWorkersTest::fileChangedWhileItWaitedIsReadAgain()
{
    TempFolder folder;
    const QStringList paths{folder.write("a.txt", "a1\n"), folder.write("b.txt", "b1\n")};
    FakeEventLoop events;
    SearchWorkers run(&events);
    const std::shared_ptr<const FileSearch> everyLine = searchEveryLine();
    run.queueFrom(1, 2, [&](qsizetype position) { return paths[position - 1]; }, everyLine);
    TakenFile first = run.take(1, paths[0], everyLine, {});
    run.release(first);
    // b.txt was queued with a.txt and is opened by now.
    QTest::qWait(200);
    folder.write("b.txt", "b1 changed\nb2\n");
    TakenFile second = run.take(2, paths[1], everyLine, {});
    Rows rows;
    while (std::optional<TakenRange> range = run.nextRange(second, {}))
        append(rows, range->found, range->firstLine);
    run.release(second);
    QCOMPARE(rows.texts, (QStringList{"b1 changed", "b2"}));
}
