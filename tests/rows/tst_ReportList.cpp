#include "rows/ReportList.h"

#include "platform/MemoryPolicy.h"

#include <QStringEncoder>
#include <QtTest>

#include <string_view>
#include <thread>
#include <utility>

using namespace strandel;

// The rows of a list: every text comes back exactly as it went in, whichever way it was added,
// and the duplicate tests stay right through appends, removals, swaps and clearing.
class ReportListTest : public QObject {
    Q_OBJECT
private slots:
    void textsRoundTrip_data();
    void textsRoundTrip();
    void utf8LinesKeptAsTheyAre();
    void shortListTakesNoLargePage();
    void duplicateTestsFollowEveryChange();
    void linesStayWithTheirRows();
    void lineColumn_data();
    void lineColumn();
    void sourcePathOfEveryLayout();
    void batchTextsOutliveTheirChunks_data();
    void batchTextsOutliveTheirChunks();
};

namespace {

QByteArray utf8Of(const RowText& text)
{
    const std::optional<std::string_view> utf8 = text.utf8();
    return utf8 ? QByteArray(utf8->data(), qsizetype(utf8->size())) : QByteArray();
}

// Everything a caller reads from a stored text agrees with the text given.
void verifyText(const RowText& stored, const QString& text, bool utf8Carries)
{
    QCOMPARE(stored.toString(), text);
    QCOMPARE(stored.size(), text.size());
    QCOMPARE(stored.isEmpty(), text.isEmpty());
    QVERIFY(stored == text);
    QVERIFY(!(stored == QString(text + QLatin1Char('x'))));
    QString appended = QStringLiteral("cell ");
    stored.appendTo(appended);
    QCOMPARE(appended, QStringLiteral("cell ") + text);
    QCOMPARE(stored.utf8().has_value(), utf8Carries);
    if (utf8Carries)
        QCOMPARE(utf8Of(stored), text.toUtf8());
}

QString withUnit(const char* before, char16_t unit, const char* after)
{
    return QLatin1String(before) + QChar(unit) + QLatin1String(after);
}

} // namespace

void ReportListTest::textsRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    // False when the text holds an unpaired surrogate, which UTF-8 cannot carry.
    QTest::addColumn<bool>("utf8Carries");

    QTest::newRow("ASCII") << QStringLiteral("GET /index.html 200") << true;
    QTest::newRow("accented") << QStringLiteral("Grüße, déjà vu") << true;
    QTest::newRow("CJK") << QStringLiteral("ログを確認する") << true;
    QTest::newRow("four-byte emoji") << QStringLiteral("ok \U0001F600 \U0001F680") << true;
    QTest::newRow("lone high surrogate") << QString(QChar(0xD800)) << false;
    QTest::newRow("lone low surrogate inside") << withUnit("a", 0xDC00, "b") << false;
    QTest::newRow("high surrogate last, after a pair") << QStringLiteral("\U0001F600") + QChar(0xD83D) << false;
    QTest::newRow("NUL inside") << QString::fromUtf16(u"a\0b", 3) << true;
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("byte-order mark first") << QStringLiteral("\uFEFFlog line") << true;
    QTest::newRow("replacement character") << QStringLiteral("\uFFFD") << true;
    QTest::newRow("CR and LF inside") << QStringLiteral("one\r\ntwo\rthree\n") << true;
    QTest::newRow("100,000 characters, a lone surrogate last")
        << QString(100'000, QLatin1Char('x')) + QChar(0xDBFF) << false;
    QTest::newRow("3 million characters")
        << QString(1'500'000, QLatin1Char('x')) + QStringLiteral("ß") + QString(1'499'999, QLatin1Char('y')) << true;
}

void ReportListTest::textsRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(bool, utf8Carries);
    const QString path = QStringLiteral("/data/a.txt");
    const QString other = text + QLatin1Char('x');

    ReportList oneColumn;
    oneColumn.addRow(u"before");
    oneColumn.addRow(text);
    oneColumn.addRow(u"after");
    verifyText(oneColumn.firstText(1), text, utf8Carries);
    QVERIFY(oneColumn.secondText(1).isEmpty());
    QCOMPARE(oneColumn.subItemCount(1), 0);
    QVERIFY(oneColumn.containsFirstText(text));
    QVERIFY(!oneColumn.containsFirstText(other));
    // The texts of the neighbours are untouched.
    QCOMPARE(oneColumn.firstText(0).toString(), QStringLiteral("before"));
    QCOMPARE(oneColumn.firstText(2).toString(), QStringLiteral("after"));

    ReportList twoColumns;
    twoColumns.addRow(path, text);
    twoColumns.addRow(text, u"sub-item");
    verifyText(twoColumns.secondText(0), text, utf8Carries);
    verifyText(twoColumns.cellText(0, 2), text, utf8Carries);
    verifyText(twoColumns.firstText(1), text, utf8Carries);
    QVERIFY(twoColumns.containsPair(path, text));
    QVERIFY(twoColumns.containsPair(text, u"sub-item"));
    QVERIFY(twoColumns.containsFirstText(text));
    QVERIFY(!twoColumns.containsPair(path, other));
    QVERIFY(!twoColumns.containsPair(other, u"sub-item"));

    // Texts kept on another thread, as a reading worker keeps them, reach the same rows; the list
    // keeps them after the batch has ended.
    {
        KeptTexts batch;
        std::thread([&] {
            batch.add(text);
            batch.add(u"after");
            batch.add(text);
        }).join();
        QVERIFY(oneColumn.containsFirstText(batch, 0));
        QVERIFY(oneColumn.containsFirstText(batch, 1));
        QVERIFY(twoColumns.containsPair(path, batch, 0));
        QVERIFY(!twoColumns.containsPair(other, batch, 0));

        ReportList fromBatch;
        fromBatch.addRow({}, batch, 0);
        QVERIFY(!fromBatch.containsFirstText(batch, 1));
        fromBatch.addRow({&path}, batch, 2);
        batch = KeptTexts();
        KeptTexts reused;
        reused.add(QString(text.size() + 7, QLatin1Char('z')));
        verifyText(fromBatch.firstText(0), text, utf8Carries);
        verifyText(fromBatch.secondText(1), text, utf8Carries);
        QVERIFY(fromBatch.firstText(0) == oneColumn.firstText(1));
        QVERIFY(fromBatch.containsFirstText(text));
        QVERIFY(fromBatch.containsPair(path, text));
    }
    if (!utf8Carries) {
        // What a conversion to UTF-8 would have made of it is another text.
        for (const QByteArray& converted :
            {text.toUtf8(), QByteArray(QStringEncoder(QStringEncoder::Utf8).encode(text))}) {
            const QString replaced = QString::fromUtf8(converted);
            QVERIFY(replaced != text);
            QVERIFY(!oneColumn.containsFirstText(replaced));
            QVERIFY(!twoColumns.containsPair(path, replaced));
        }
    }
}

// A line of UTF-8 bytes, as a reading worker keeps it, gives back its characters wherever its one
// character beyond ASCII lies: ahead of, inside or after the stretches tested eight and thirty-two
// bytes at a time.
void ReportListTest::utf8LinesKeptAsTheyAre()
{
    for (const QString& wide : {QStringLiteral("\u00E9"), QStringLiteral("\u20AC"), QStringLiteral("\U0001F600")}) {
        for (int at = 0; at <= 70; ++at) {
            const QString line = QString(at, QLatin1Char('a')) + wide + QString(70 - at, QLatin1Char('b'));
            const QByteArray bytes = line.toUtf8();
            KeptTexts batch;
            batch.addUtf8(std::string_view(bytes.constData(), size_t(bytes.size())), true);
            QCOMPARE(batch.text(0).toString(), line);
            ReportList list;
            list.addRow({}, batch, 0);
            QCOMPARE(list.firstText(0).toString(), line);
            QVERIFY(list.containsFirstText(line));
        }
    }
}

// Every answer of containsFirstText and containsPair is checked against the rows themselves
// after each kind of change, with the indexes built before the change.
void ReportListTest::duplicateTestsFollowEveryChange()
{
    const QStringList texts = {QStringLiteral("alpha"), QStringLiteral("Alpha"), QStringLiteral("Grüße"),
        QStringLiteral("ログ"), QStringLiteral("😀"), QString(QChar(0xD800)), QStringLiteral("\uFFFD"), QString(),
        QStringLiteral("/data/a.txt"), QStringLiteral("/data/é.txt")};
    const QStringList paths = {QStringLiteral("/data/a.txt"), QStringLiteral("/data/é.txt"), QString(QChar(0xDC00))};
    ReportList list;
    int next = 0;
    const auto addRows = [&](int count) {
        for (int i = 0; i < count; ++i, ++next) {
            if (next % 3 == 2) {
                list.addRow(paths[next % paths.size()], texts[next % texts.size()]);
            } else if (next % 3 == 1) {
                // A one-column row that keeps its file: the path is no text of the row.
                const QString& source = paths[(next / 3) % paths.size()];
                list.addRow({&source, next, true}, texts[(next * 7) % texts.size()]);
            } else {
                list.addRow(texts[(next * 7) % texts.size()]);
            }
        }
    };
    const auto verifyAnswers = [&](const char* after) {
        QStringList probes = texts + paths;
        probes << QStringLiteral("absent") << QStringLiteral("alpha ");
        for (const QString& probe : probes) {
            bool first = false;
            for (qsizetype row = 0; row < list.rowCount(); ++row)
                first = first || list.firstText(row) == probe;
            QVERIFY2(list.containsFirstText(probe) == first, qPrintable(QStringLiteral("%1: %2").arg(after, probe)));
            for (const QString& path : paths) {
                bool pair = false;
                for (qsizetype row = 0; row < list.rowCount(); ++row) {
                    pair = pair
                        || (list.subItemCount(row) == 1 && list.firstText(row) == path
                            && list.secondText(row) == probe);
                }
                QVERIFY2(list.containsPair(path, probe) == pair,
                    qPrintable(QStringLiteral("%1: %2 | %3").arg(after, path, probe)));
            }
        }
    };

    addRows(40);
    verifyAnswers("the first rows");
    addRows(25);
    verifyAnswers("appends to built indexes");
    list.removeRows({0, 2, 5, 8, 11, 14, 20, 29, 38, 50, 64});
    verifyAnswers("a removal");
    list.removeRow(list.rowCount() - 1);
    verifyAnswers("the last row removed");
    for (qsizetype row = 0; row + 3 < list.rowCount(); row += 4)
        list.swapRows(row, row + 3);
    verifyAnswers("swaps");
    addRows(10);
    verifyAnswers("appends after the swaps");
    std::vector<qsizetype> everyRow;
    for (qsizetype row = 0; row < list.rowCount(); ++row)
        everyRow.push_back(row);
    list.removeRows(everyRow);
    verifyAnswers("every row removed");
    addRows(7);
    verifyAnswers("rows added to an emptied list");
    list.clearRows();
    QCOMPARE(list.rowCount(), 0);
    verifyAnswers("clearing");
}

// Each row keeps the line it was added with, whichever way it came, through removals and swaps;
// rows from no line, and lines a row record cannot hold, have none.
void ReportListTest::linesStayWithTheirRows()
{
    const QString path = QStringLiteral("/data/a.txt");
    KeptTexts batch;
    for (const char* text : {"k0", "k1", "k2", "k3", "k4"})
        batch.add(QString::fromLatin1(text));
    const std::vector<qint64> batchLines = {0, 3, 4, 9, 12};
    const qint64 lastStored = 0xfffffffeLL;

    // Row texts and the lines they must keep.
    QList<QPair<QString, qint64>> expected;
    ReportList list;
    const auto add = [&](const QString& text, qint64 line) { expected.append({text, line}); };
    list.addRow(u"file list row");
    add(QStringLiteral("file list row"), ReportList::kNoLine);
    list.addRow(path, u"pair without line");
    add(QStringLiteral("pair without line"), ReportList::kNoLine);
    list.addRow({nullptr, 0}, u"first line");
    add(QStringLiteral("first line"), 0);
    list.addRow({&path, 41}, u"two columns");
    add(QStringLiteral("two columns"), 41);
    list.addRow({&path, ReportList::kNoLine}, u"");
    add(QString(), ReportList::kNoLine);
    list.addRow({nullptr, lastStored}, u"last line a record holds");
    add(QStringLiteral("last line a record holds"), lastStored);
    list.addRow({nullptr, lastStored + 1}, u"beyond");
    add(QStringLiteral("beyond"), ReportList::kNoLine);
    list.addRow({&path, 7}, batch, 0);
    add(QStringLiteral("k0"), 7);
    list.addRows({&path, 100}, batch, 1, 3, batchLines);
    add(QStringLiteral("k1"), 103);
    add(QStringLiteral("k2"), 104);
    // With a duplicate index built, rows go in one at a time.
    QVERIFY(!list.containsFirstText(u"absent"));
    list.addRows({nullptr, 1000}, batch, 3, 5, batchLines);
    add(QStringLiteral("k3"), 1009);
    add(QStringLiteral("k4"), 1012);

    const auto verifyRows = [&](const char* after) {
        QCOMPARE(list.rowCount(), qsizetype(expected.size()));
        for (qsizetype row = 0; row < list.rowCount(); ++row) {
            const RowText text = list.subItemCount(row) == 1 ? list.secondText(row) : list.firstText(row);
            QVERIFY2(text == expected[row].first, after);
            QVERIFY2(list.line(row) == expected[row].second,
                qPrintable(QStringLiteral("%1: row %2 has line %3")
                        .arg(QLatin1String(after))
                        .arg(row)
                        .arg(list.line(row))));
        }
    };
    verifyRows("appends");
    list.swapRows(2, 9);
    expected.swapItemsAt(2, 9);
    verifyRows("a swap");
    list.removeRows({0, 3, 10});
    for (const int row : {10, 3, 0})
        expected.removeAt(row);
    verifyRows("a removal");
    list.clearRows();
    list.addRow({nullptr, 5}, u"after clearing");
    QCOMPARE(list.line(0), qint64(5));
}

void ReportListTest::lineColumn_data()
{
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<bool>("shown");
    // "caption/width twips" of each shown column.
    QTest::addColumn<QStringList>("columns");
    // The cells of a two-column row from line index 41, and of a blank row.
    QTest::addColumn<QStringList>("rowWithLine");
    QTest::addColumn<QStringList>("blankRow");

    const QStringList two = {"Source Filename", "Extraction Results"};
    QTest::newRow("two columns, hidden") << two << false
                                         << QStringList{"Source Filename/3000", "Extraction Results/4400"}
                                         << QStringList{"/a.txt", "found"} << QStringList{"/a.txt", ""};
    QTest::newRow("two columns, shown") << two << true
                                        << QStringList{"Source Filename/3000", "Line/600", "Extraction Results/3800"}
                                        << QStringList{"/a.txt", "42", "found"} << QStringList{"/a.txt", "", ""};
    QTest::newRow("one column, shown first") << QStringList{"Results"} << true
                                             << QStringList{"Line/600", "Results/6400"}
                                             << QStringList{"42", "/a.txt"} << QStringList{"", "/a.txt"};
    QTest::newRow("no headers: no line column") << QStringList{} << true << QStringList{} << QStringList{}
                                                << QStringList{};
}

// The line column is a column of the shown layout only: the headers, the texts and the duplicate
// tests stay as they are.
void ReportListTest::lineColumn()
{
    QFETCH(QStringList, headers);
    QFETCH(bool, shown);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, rowWithLine);
    QFETCH(QStringList, blankRow);
    const QList<int> widths = {3000, 4400};

    ReportList list;
    for (qsizetype column = 0; column < headers.size(); ++column) {
        list.addHeader(headers[column]);
        list.setHeaderWidth(int(column) + 1, headers.size() == 1 ? 7000 : widths[column]);
    }
    const QString path = QStringLiteral("/a.txt");
    list.addRow({&path, 41}, u"found");
    list.addRow({&path}, u"");
    list.setLineColumnShown(shown);

    QCOMPARE(list.headerCount(), int(headers.size()));
    QStringList shownColumns;
    for (int column = 1; column <= list.columnCount(); ++column)
        shownColumns << QStringLiteral("%1/%2").arg(list.columnCaption(column)).arg(list.columnWidthTwips(column));
    QCOMPARE(shownColumns, columns);
    for (const auto& [row, cells] : {std::pair{0, rowWithLine}, std::pair{1, blankRow}}) {
        QStringList texts;
        for (int column = 1; column <= list.columnCount(); ++column)
            texts << list.cellText(row, column).toString();
        QCOMPARE(texts, cells);
    }
    QCOMPARE(list.firstText(0).toString(), path);
    QCOMPARE(list.secondText(0).toString(), QStringLiteral("found"));
    QVERIFY(list.containsPair(path, u"found"));
    QVERIFY(!list.containsFirstText(u"42"));
    QVERIFY(!list.containsPair(path, u"42"));
}

// Every row of an extraction run knows its file, whether its layout shows it or not; rows from
// no file know none. A kept path is no text of its row: neither the duplicate tests nor the
// texts see it.
void ReportListTest::sourcePathOfEveryLayout()
{
    const QString path = QStringLiteral("/data/caf\u00e9 log.txt");
    const QString empty;
    ReportList list;
    list.addRow(u"file list row");
    list.addRow({&path, 3}, u"two columns");
    list.addRow({&path, 4, true}, u"one column");
    list.addRow({&empty, 5, true}, u"a run without files");
    list.addRow({nullptr, 6}, u"no path given");
    KeptTexts batch;
    batch.add(u"kept");
    list.addRows({&path, 10, true}, batch, 0, 1, std::vector<qint64>{2});

    const QStringList expected = {"", path, path, "", "", path};
    for (qsizetype row = 0; row < list.rowCount(); ++row)
        QCOMPARE(list.sourcePath(row).toString(), expected[row]);
    QCOMPARE(list.subItemCount(2), 0);
    QCOMPARE(list.firstText(2).toString(), QStringLiteral("one column"));
    QCOMPARE(list.firstText(5).toString(), QStringLiteral("kept"));
    QCOMPARE(list.line(5), qint64(12));
    QVERIFY(list.containsFirstText(path)); // the two-column row shows it
    list.removeRow(1);
    QVERIFY(!list.containsFirstText(path));
    QVERIFY(!list.containsPair(path, u"one column"));
    QCOMPARE(list.sourcePath(1).toString(), path);
    list.swapRows(0, 1);
    QCOMPARE(list.sourcePath(0).toString(), path);
    QVERIFY(list.sourcePath(1).isEmpty());
}

void ReportListTest::batchTextsOutliveTheirChunks_data()
{
    QTest::addColumn<int>("textBytes");
    QTest::addColumn<int>("count");
    QTest::newRow("a few lines, in the small first chunk") << 80 << 3;
    QTest::newRow("filling the small first chunk, then a large one") << 100 << 3000;
    QTest::newRow("past a large chunk") << 1000 << 2500;
    QTest::newRow("too long for the room the first chunk has left") << 40000 << 3;
}

// A batch's texts lie in chunks of two sizes that go back to their pools when the batch ends, and
// the next batches write over them: the rows a list took from a batch, shared or copied, stay
// the texts they were.
void ReportListTest::batchTextsOutliveTheirChunks()
{
    QFETCH(int, textBytes);
    QFETCH(int, count);
    const auto textOf = [&](int k, char fill) {
        std::string text(size_t(textBytes), fill);
        const std::string number = std::to_string(k);
        text.replace(0, number.size(), number);
        return text;
    };
    ReportList list;
    std::vector<qint64> lines(size_t(count), 0);
    {
        KeptTexts batch;
        for (int k = 0; k < count; ++k)
            batch.addUtf8(textOf(k, 'a'), true);
        list.addRows({}, batch, 0, count, lines);
    }
    for (int round = 0; round < 3; ++round) {
        KeptTexts overwriting;
        for (int k = 0; k < count; ++k)
            overwriting.addUtf8(textOf(k, char('p' + round)), false);
    }
    QCOMPARE(list.rowCount(), qsizetype(count));
    for (int k = 0; k < count; ++k) {
        const std::string expected = textOf(k, 'a');
        QVERIFY2(list.firstText(k) == RowText(expected, TextForm::Ascii), qPrintable(QString::number(k)));
        QVERIFY(list.containsFirstText(QString::fromStdString(expected)));
    }
}

// A list of a few thousand rows (a file list, a short run's rows) lies in heap memory faulted in
// as it fills; large pages come with the rows after it, and every text reads back across the
// change.
void ReportListTest::shortListTakesNoLargePage()
{
    const auto text = [](int row) { return QStringLiteral("row %1 of a list, some words to fill it out: %2").arg(row).arg(row * 7919); };
    const size_t largeBefore = memoryPolicy::largePageBytesInUse();
    ReportList list;
    constexpr int kShort = 3000;
    for (int row = 0; row < kShort; ++row)
        list.addRow(QStringLiteral("/data/f%1.txt").arg(row % 7), text(row));
    QCOMPARE(memoryPolicy::largePageBytesInUse(), largeBefore);

    constexpr int kLong = 40000;
    for (int row = kShort; row < kLong; ++row)
        list.addRow(QStringLiteral("/data/f%1.txt").arg(row % 7), text(row));
    QVERIFY(memoryPolicy::largePageBytesInUse() > largeBefore);
    for (int row = 0; row < kLong; ++row) {
        QCOMPARE(list.firstText(row).toString(), QStringLiteral("/data/f%1.txt").arg(row % 7));
        QCOMPARE(list.secondText(row).toString(), text(row));
    }
}

QTEST_MAIN(ReportListTest)
#include "tst_ReportList.moc"
