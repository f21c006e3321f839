#include "engine/PlainExtraction.h"

#include <QHash>
#include <QRandomGenerator>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace strandel;
using namespace strandel::testing;
using namespace strandel::testing::plain;

// Every command, run by the engine over random files, gives exactly the rows and error reports of
// the plain way (tests/engine/PlainExtraction.h): each file decoded whole into a QString, cut into
// lines, searched with QString in Qt's case modes, one input changed during the run. The files
// mix every decoding and line break, and put what is hard to cut (a CR LF, a UTF-8 sequence, a
// surrogate pair, X, Y, a text of the set) across the offsets at which a reader working in
// pieces of 256 KiB, or in ranges of 4 MiB, cuts a file.
class BytesEngineTest : public QObject {
    Q_OBJECT
private slots:
    void smallFiles_data();
    void smallFiles();
    void largeFiles_data();
    void largeFiles();
    void lineBreaksInXAndY_data();
    void lineBreaksInXAndY();
    void caseFolding_data();
    void caseFolding();
    void fifo_data();
    void fifo();
};

namespace {

enum class Encoding { Utf8, Utf8Invalid, Windows1252, Utf8Marked, Utf16Le, Utf16Be, Utf32Le, Utf32Be };

// Words whose letters have partners of another case outside ASCII: KELVIN SIGN, long s, final
// sigma, dotted and dotless i, sharp s and its capital, and letters outside the BMP.
const QStringList kWords{QStringLiteral("alpha"), QStringLiteral("ALPHA"), QStringLiteral("Alpha beta"),
    QStringLiteral("beta"), QStringLiteral("gamma"), QStringLiteral("delta alpha"), QStringLiteral("x"),
    QStringLiteral("\u212Aelvin"), QStringLiteral("kelvin"), QStringLiteral("KELVIN"), QStringLiteral("\u017Fun"),
    QStringLiteral("sun"), QStringLiteral("SUN"), QStringLiteral("\u03BF\u03B4\u03BF\u03C2"),
    QStringLiteral("\u039F\u0394\u039F\u03A3"), QStringLiteral("\u03BF\u03B4\u03BF\u03C3"),
    QStringLiteral("\u0130stanbul"), QStringLiteral("istanbul"), QStringLiteral("\u0131stanbul"),
    QStringLiteral("ISTANBUL"), QStringLiteral("stra\u00DFe"), QStringLiteral("STRA\u1E9EE"), QStringLiteral("STRASSE"),
    QStringLiteral("\U00010428\U0001042F"), QStringLiteral("\U00010400\U00010407"), QStringLiteral("\U0001F600"),
    QStringLiteral("\u00E9t\u00E9"), QStringLiteral("\u00C9T\u00C9"), QStringLiteral("\u20AC5"), QStringLiteral("")};

// The texts searched for: the words' pieces in either case.
const QStringList kSearched{QStringLiteral("alpha"), QStringLiteral("ALPHA"), QStringLiteral("beta"),
    QStringLiteral("kelvin"), QStringLiteral("\u212A"), QStringLiteral("K"), QStringLiteral("sun"),
    QStringLiteral("\u017F"), QStringLiteral("S"), QStringLiteral("\u039F\u0394\u039F\u03A3"), QStringLiteral("\u03C2"),
    QStringLiteral("\u03C3"), QStringLiteral("i"), QStringLiteral("I"), QStringLiteral("\u0130"),
    QStringLiteral("\u0131"), QStringLiteral("\u00DF"), QStringLiteral("\u1E9E"), QStringLiteral("ss"),
    QStringLiteral("\U00010428"), QStringLiteral("\U00010400"), QStringLiteral("\U0001F600"), QStringLiteral("\u00C9"),
    QStringLiteral("a b"), QStringLiteral(" ")};

// X and Y of between X and Y; a typed line break is LF.
const QStringList kStarts{QStringLiteral("alpha"), QStringLiteral("a"), QStringLiteral("\u212A"), QStringLiteral("k"),
    QStringLiteral("\u03C3"), QStringLiteral("\u00DF"), QStringLiteral("\U00010400"), QStringLiteral("\nbeta"),
    QStringLiteral("\u00E9"), QStringLiteral("S"), QStringLiteral("\n"), QStringLiteral("\u212A\n")};
const QStringList kEnds{QStringLiteral("beta"), QStringLiteral("a"), QStringLiteral("\n"), QStringLiteral("\u03C2"),
    QStringLiteral("x"), QStringLiteral("\U0001F600"), QStringLiteral("e"), QStringLiteral("\nALPHA"),
    QStringLiteral("n"), QStringLiteral("\n\n"), QStringLiteral("a\nb")};

// Windows-1252 text, with the five bytes that code has no character for.
const QList<QByteArray> kWindows1252{
    QByteArray("\x93quoted\x94"), QByteArray("\xE9t\xE9"), QByteArray("\x81\x8D\x8F\x90\x9D")};

// Byte runs that are no valid UTF-8: a lone lead, cut sequences, a surrogate, overlong forms, a
// value past U+10FFFF, bytes never used, and Windows-1252 text.
const QList<QByteArray> kInvalidUtf8
    = QList<QByteArray>{QByteArray("\xC3"), QByteArray("\xE2\x82"), QByteArray("\xED\xA0\x80"), QByteArray("\xC0\xAF"),
          QByteArray("\xE0\x80\x80"), QByteArray("\xF4\x90\x80\x80"), QByteArray("\xFF"), QByteArray("\x80"),
          QByteArray("\xF0\x9F\x98"), QByteArray("\xF8\x88\x80\x80\x80")}
    + kWindows1252;

const QStringList kLineBreaks{QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")};

template <typename T> const T& pick(QRandomGenerator& random, const QList<T>& list)
{
    return list[random.bounded(int(list.size()))];
}

// A file's bytes, written in one encoding, with raw bytes or code units where the encoding can
// hold what is no text.
class FileBuilder {
public:
    explicit FileBuilder(Encoding encoding)
        : encoding_(encoding)
    {
    }

    void mark()
    {
        switch (encoding_) {
        case Encoding::Utf8Marked:
            bytes_ += "\xEF\xBB\xBF";
            break;
        case Encoding::Utf16Le:
            bytes_ += "\xFF\xFE";
            break;
        case Encoding::Utf16Be:
            bytes_ += "\xFE\xFF";
            break;
        case Encoding::Utf32Le:
            bytes_ += QByteArray("\xFF\xFE\x00\x00", 4);
            break;
        case Encoding::Utf32Be:
            bytes_ += QByteArray("\x00\x00\xFE\xFF", 4);
            break;
        default:
            break;
        }
    }

    void text(const QString& text)
    {
        switch (encoding_) {
        case Encoding::Utf16Le:
        case Encoding::Utf16Be:
            for (const QChar ch : text)
                unit(ch.unicode());
            break;
        case Encoding::Utf32Le:
        case Encoding::Utf32Be:
            for (const char32_t code : text.toUcs4())
                unit(code);
            break;
        default:
            bytes_ += text.toUtf8();
            break;
        }
    }

    // Something the encoding holds that is no text: invalid UTF-8 or Windows-1252 bytes, a lone
    // surrogate in UTF-16, a surrogate or a value past U+10FFFF in UTF-32.
    void oddity(QRandomGenerator& random)
    {
        switch (encoding_) {
        case Encoding::Utf8:
            break;
        case Encoding::Windows1252:
            bytes_ += pick(random, kWindows1252);
            break;
        case Encoding::Utf16Le:
        case Encoding::Utf16Be:
            unit(random.bounded(2) ? 0xD800 + random.bounded(0x400) : 0xDC00 + random.bounded(0x400));
            break;
        case Encoding::Utf32Le:
        case Encoding::Utf32Be:
            unit(random.bounded(2) ? 0xD812 : 0x110000 + random.bounded(1000));
            break;
        default:
            bytes_ += pick(random, kInvalidUtf8);
            break;
        }
    }

    // The size of one code unit: the padding that places a text at an offset comes in units.
    qsizetype unitSize() const
    {
        switch (encoding_) {
        case Encoding::Utf16Le:
        case Encoding::Utf16Be:
            return 2;
        case Encoding::Utf32Le:
        case Encoding::Utf32Be:
            return 4;
        default:
            return 1;
        }
    }

    bool oddityAllowed() const { return encoding_ != Encoding::Utf8; }
    qsizetype size() const { return bytes_.size(); }
    const QByteArray& bytes() const { return bytes_; }

private:
    void unit(char32_t code)
    {
        const int width = int(unitSize());
        for (int k = 0; k < width; ++k) {
            const int shift
                = encoding_ == Encoding::Utf16Be || encoding_ == Encoding::Utf32Be ? 8 * (width - 1 - k) : 8 * k;
            bytes_ += char((code >> shift) & 0xFF);
        }
    }

    Encoding encoding_;
    QByteArray bytes_;
};

QString randomLine(QRandomGenerator& random, int mostWords)
{
    QStringList words;
    const int count = random.bounded(mostWords + 1);
    for (int w = 0; w < count; ++w)
        words << pick(random, kWords);
    return words.join(random.bounded(4) == 0 ? QString() : QStringLiteral(" "));
}

QByteArray smallFile(QRandomGenerator& random)
{
    switch (random.bounded(12)) {
    case 0:
        return {};
    case 1: {
        const QList<QByteArray> marks{QByteArray("\xEF\xBB\xBF"), QByteArray("\xFF\xFE"), QByteArray("\xFE\xFF"),
            QByteArray("\xFF\xFE\x00\x00", 4), QByteArray("\x00\x00\xFE\xFF", 4)};
        return pick(random, marks);
    }
    default:
        break;
    }
    const auto encoding = Encoding(random.bounded(8));
    FileBuilder file(encoding);
    file.mark();
    // One line break for the whole file, or any break for every line.
    const QString fileBreak = random.bounded(3) == 0 ? QString() : pick(random, kLineBreaks);
    const int lineCount = random.bounded(12);
    for (int l = 0; l < lineCount; ++l) {
        file.text(randomLine(random, 4));
        if (file.oddityAllowed() && random.bounded(3) == 0)
            file.oddity(random);
        if (l + 1 < lineCount || random.bounded(2))
            file.text(fileBreak.isEmpty() ? pick(random, kLineBreaks) : fileBreak);
    }
    return file.bytes();
}

Inputs randomInputs(QRandomGenerator& random)
{
    Inputs inputs;
    inputs.text = pick(random, kSearched);
    inputs.ignoreCase = random.bounded(2);
    inputs.removeDuplicates = random.bounded(2);
    inputs.showSource = random.bounded(2);
    inputs.blankRow = random.bounded(2);
    inputs.x = pick(random, kStarts);
    inputs.y = pick(random, kEnds);
    inputs.includeX = random.bounded(2);
    inputs.includeY = random.bounded(2);
    return inputs;
}

QStringList randomTextSet(QRandomGenerator& random)
{
    QStringList set;
    const int count = 1 + random.bounded(4);
    for (int i = 0; i < count; ++i)
        set << pick(random, kSearched);
    // An empty item matches every line that is not empty; a repeated item makes a second
    // candidate of its own.
    if (random.bounded(6) == 0)
        set << QString();
    if (random.bounded(6) == 0)
        set << set.first();
    return set;
}

QString randomLineNumbers(QRandomGenerator& random, int largest)
{
    QStringList numbers;
    const int count = 1 + random.bounded(5);
    for (int i = 0; i < count; ++i)
        numbers << QString::number(1 + random.bounded(largest))
                + (random.bounded(3) == 0 ? QStringLiteral(" ") : QString());
    return numbers.join(QLatin1Char(','));
}

// The one input changed during the run: whatever the command reads while it runs.
void changeOneInput(Case& c, QRandomGenerator& random)
{
    c.after = c.before;
    switch (random.bounded(c.command == Command::Between ? 7 : 5)) {
    case 0:
        c.after.ignoreCase = !c.before.ignoreCase;
        break;
    case 1:
        c.after.removeDuplicates = !c.before.removeDuplicates;
        break;
    case 2:
        c.after.showSource = !c.before.showSource;
        break;
    case 3:
        c.after.blankRow = !c.before.blankRow;
        break;
    case 4:
        c.after.text = pick(random, kSearched);
        break;
    case 5:
        c.after.x = pick(random, kStarts);
        c.after.y = pick(random, kEnds);
        break;
    case 6:
        c.after.includeX = !c.before.includeX;
        c.after.includeY = random.bounded(2);
        break;
    }
}

Case smallCase(quint32 seed)
{
    QRandomGenerator random(seed);
    Case c;
    c.command = Command(seed % 6);
    const int fileCount = 1 + random.bounded(5);
    for (int f = 0; f < fileCount; ++f) {
        const QString name = QStringLiteral("file-%1.txt").arg(f);
        c.files << (random.bounded(10) == 0 ? missingFile(name) : fileOf(name, smallFile(random)));
    }
    c.before = randomInputs(random);
    c.lineNumbers = randomLineNumbers(random, 8);
    c.textSet = randomTextSet(random);
    changeOneInput(c, random);
    c.changeAtRow = random.bounded(12);
    c.changeAtFile = random.bounded(fileCount + 1);
    c.writtenRows = (seed / 6) % 2 == 1;
    return c;
}

// Large files: what is hard to cut lies across every multiple of 256 KiB (4 and 8 MiB among them),
// placed so that the offset falls at a random point of it.
const QStringList kHardToCut{QStringLiteral("\r\n"), QStringLiteral("\u00E9"), QStringLiteral("\u20AC"),
    QStringLiteral("\U0001F600"), QStringLiteral("\U00010400"), QStringLiteral("\u212A"), QStringLiteral("\u017F"),
    QStringLiteral("\u03C2"), QStringLiteral("\u1E9E"), QStringLiteral("alpha"), QStringLiteral("beta"),
    QStringLiteral("\nbeta"), QStringLiteral("\nALPHA"), QStringLiteral("kelvin")};

constexpr qsizetype kPiece = qsizetype(256) << 10;

struct LargeLayout {
    Encoding encoding;
    qsizetype size;
    // Line breaks: one of kLineBreaks by index, or -1 for any break on every line.
    int lineBreak;
    // A line without a break that runs from this offset for longLine bytes (0: none).
    qsizetype longLineFrom;
    qsizetype longLine;
    // A UTF-8-marked file with LF breaks only until one CR LF at this offset; -1: LF breaks
    // only; 0: any break.
    qsizetype firstCrLfAt;
};

QByteArray largeFile(const LargeLayout& layout, quint32 seed)
{
    QRandomGenerator random(seed);
    FileBuilder file(layout.encoding);
    file.mark();
    qsizetype boundary = kPiece;
    bool crLfWritten = false;
    while (file.size() < layout.size) {
        const bool inLongLine = layout.longLine > 0 && file.size() >= layout.longLineFrom
            && file.size() < layout.longLineFrom + layout.longLine;
        const bool lineFeedsFirst = layout.firstCrLfAt != 0;
        const auto lineBreak = [&] {
            if (lineFeedsFirst) {
                if (!crLfWritten && layout.firstCrLfAt > 0 && file.size() >= layout.firstCrLfAt) {
                    crLfWritten = true;
                    return QStringLiteral("\r\n");
                }
                return crLfWritten && random.bounded(2) ? QStringLiteral("\r\n") : QStringLiteral("\n");
            }
            return layout.lineBreak < 0 ? pick(random, kLineBreaks) : kLineBreaks[layout.lineBreak];
        };
        if (file.size() + 400 >= boundary) {
            // A cluster of hard texts, the offset at a random point inside it.
            QString cluster;
            const int parts = 2 + random.bounded(4);
            for (int p = 0; p < parts; ++p) {
                QString hard = pick(random, kHardToCut);
                // No break inside the long line, and no CR LF before the marked file's first.
                if ((inLongLine && (hard.contains(QLatin1Char('\n')) || hard.contains(QLatin1Char('\r'))))
                    || (lineFeedsFirst && !crLfWritten && hard.contains(QLatin1Char('\r'))))
                    hard = QStringLiteral("\u00E9");
                cluster += hard;
            }
            FileBuilder measure(layout.encoding);
            measure.text(cluster);
            const qsizetype unit = file.unitSize();
            const qsizetype shift = (1 + random.bounded(int(measure.size()))) / unit * unit;
            const qsizetype start = boundary - shift;
            while (file.size() + unit <= start)
                file.text(QStringLiteral("y"));
            file.text(cluster);
            if (file.oddityAllowed() && random.bounded(3) == 0)
                file.oddity(random);
            boundary += kPiece;
            continue;
        }
        file.text(randomLine(random, 8));
        if (file.oddityAllowed() && random.bounded(8) == 0)
            file.oddity(random);
        if (!inLongLine)
            file.text(lineBreak());
    }
    return file.bytes();
}

struct LargeSet {
    QString name;
    QList<LargeLayout> layouts;
    // The small sets run every command in both case modes; a huge one runs these, each in one
    // mode, and the other huge set the rest.
    QList<std::pair<Command, bool>> runs;
};

QList<std::pair<Command, bool>> everyRun()
{
    QList<std::pair<Command, bool>> runs;
    for (int command = 0; command < 6; ++command)
        runs << std::pair{Command(command), false} << std::pair{Command(command), true};
    return runs;
}

const QList<LargeSet>& largeSets()
{
    static const QList<LargeSet> sets{
        {QStringLiteral("unmarked UTF-8 with invalid bytes and UTF-16 LE"),
            {{Encoding::Utf8Invalid, 3 * kPiece + 1000, 1, kPiece - 5000, kPiece + 20000, 0},
                {Encoding::Utf16Le, 2 * kPiece + 3000, -1, 0, 0, 0}},
            everyRun()},
        {QStringLiteral("UTF-16 BE and UTF-8 marked with its first CR LF past 256 KiB"),
            {{Encoding::Utf16Be, 3 * kPiece, 0, 0, 0, 0}, {Encoding::Utf8Marked, 3 * kPiece, 0, 0, 0, kPiece + 7777}},
            everyRun()},
        {QStringLiteral("UTF-8 marked with LF only, Windows-1252 with lone CRs, empty"),
            {{Encoding::Utf8Marked, 2 * kPiece + 100, 0, 0, 0, -1}, {Encoding::Windows1252, 2 * kPiece, -1, 0, 0, 0},
                {Encoding::Utf8, 0, 0, 0, 0, 0}},
            everyRun()},
        {QStringLiteral("unmarked UTF-8, one line over 8 MiB"),
            {{Encoding::Utf8Invalid, 33 * kPiece + 5000, -1, 60000, 32 * kPiece + 1000, 0}},
            {{Command::AllLines, false}, {Command::NotContaining, true}, {Command::Between, false},
                {Command::TextSet, true}}},
        {QStringLiteral("UTF-8 marked, its first CR LF past 8 MiB"),
            {{Encoding::Utf8Marked, 33 * kPiece + 100, 0, 0, 0, 32 * kPiece + 333}},
            {{Command::ByNumber, false}, {Command::Containing, true}, {Command::Between, true},
                {Command::TextSet, false}}},
    };
    return sets;
}

const QList<InputFile>& largeSetFiles(int set)
{
    static QHash<int, QList<InputFile>> made;
    if (!made.contains(set)) {
        QList<InputFile> files;
        const QList<LargeLayout>& layouts = largeSets()[set].layouts;
        for (qsizetype f = 0; f < layouts.size(); ++f)
            files << fileOf(QStringLiteral("large-%1.txt").arg(f), largeFile(layouts[f], quint32(100 * set + f)));
        made.insert(set, files);
    }
    return made[set];
}

// Characters and their partners of another case; each stands in the files and is searched for.
const QStringList& caseVariants()
{
    static const QStringList variants{QStringLiteral("\u212A"), QStringLiteral("k"), QStringLiteral("K"),
        QStringLiteral("\u017F"), QStringLiteral("s"), QStringLiteral("S"), QStringLiteral("\u03C2"),
        QStringLiteral("\u03C3"), QStringLiteral("\u03A3"), QStringLiteral("\u0130"), QStringLiteral("\u0131"),
        QStringLiteral("i"), QStringLiteral("I"), QStringLiteral("\u00DF"), QStringLiteral("\u1E9E"),
        QStringLiteral("ss"), QStringLiteral("\U00010400"), QStringLiteral("\U00010428"), QStringLiteral("\u00E5"),
        QStringLiteral("\u212B"), QStringLiteral("\u0345"), QStringLiteral("\u03B9"), QStringLiteral("\u1FBE"),
        QStringLiteral("\u01C5"), QStringLiteral("\u01C4"), QStringLiteral("\u01C6")};
    return variants;
}

void expectSameAsPlain(const Case& c)
{
    const QString difference = differenceOf(c);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

} // namespace

Q_DECLARE_METATYPE(strandel::testing::plain::Command)

void BytesEngineTest::smallFiles_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 600; ++seed)
        QTest::addRow("%s, seed %u", qPrintable(commandName(Command(seed % 6))), seed) << seed;
}

void BytesEngineTest::smallFiles()
{
    QFETCH(quint32, seed);
    expectSameAsPlain(smallCase(seed));
}

void BytesEngineTest::largeFiles_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<Command>("command");
    QTest::addColumn<bool>("ignoreCase");
    for (int set = 0; set < largeSets().size(); ++set) {
        for (const auto& [command, ignoreCase] : largeSets()[set].runs) {
            QTest::addRow("%s, %s%s", qPrintable(largeSets()[set].name), qPrintable(commandName(command)),
                ignoreCase ? ", any case" : "")
                << set << command << ignoreCase;
        }
    }
}

void BytesEngineTest::largeFiles()
{
    QFETCH(int, set);
    QFETCH(Command, command);
    QFETCH(bool, ignoreCase);
    QRandomGenerator random(quint32(1000 * set + 10 * int(command) + ignoreCase));
    Case c;
    c.command = command;
    c.files = largeSetFiles(set);
    c.before = randomInputs(random);
    c.before.ignoreCase = ignoreCase;
    c.before.x = pick(random, QStringList{QStringLiteral("alpha"), QStringLiteral("\u212A"), QStringLiteral("\nbeta")});
    c.before.y = pick(random, QStringList{QStringLiteral("beta"), QStringLiteral("\u03C2"), QStringLiteral("\nALPHA")});
    c.lineNumbers = randomLineNumbers(random, 8000) + QStringLiteral(",1,2");
    c.textSet = randomTextSet(random);
    // Texts that lie across the offsets, in one case or another.
    const QStringList cut{QStringLiteral("alpha"), QStringLiteral("KELVIN"), QStringLiteral("\u212A"),
        QStringLiteral("\U0001F600"), QStringLiteral("\u03C3"), QStringLiteral("\u00DF"), QStringLiteral("\U00010428")};
    if (random.bounded(3) != 0)
        c.before.text = pick(random, cut);
    c.textSet.insert(random.bounded(int(c.textSet.size()) + 1), pick(random, cut));
    changeOneInput(c, random);
    // The change comes late in a file, so that rows of more than one piece are taken before it.
    c.changeAtRow = 2000 + random.bounded(8000);
    c.changeAtFile = c.files.size() > 1 ? 1 : -1;
    c.writtenRows = (set + int(command)) % 2 == 1;
    expectSameAsPlain(c);
}

// A line break typed in X or Y stands for CR LF in a file whose first line ends in CR LF, also
// where X is dropped from a piece and Y appended to it; elsewhere it stays LF.
void BytesEngineTest::lineBreaksInXAndY_data()
{
    QTest::addColumn<QStringList>("breaks"); // the break after each line, in turn
    QTest::addColumn<int>("encoding");
    QTest::addRow("CR LF") << QStringList{QStringLiteral("\r\n")} << int(Encoding::Utf8);
    QTest::addRow("LF") << QStringList{QStringLiteral("\n")} << int(Encoding::Utf8);
    QTest::addRow("CR LF first, then LF")
        << QStringList{QStringLiteral("\r\n"), QStringLiteral("\n")} << int(Encoding::Utf8);
    QTest::addRow("LF first, then CR LF")
        << QStringList{QStringLiteral("\n"), QStringLiteral("\r\n")} << int(Encoding::Utf8);
    QTest::addRow("lone CR first, then CR LF")
        << QStringList{QStringLiteral("\r"), QStringLiteral("\r\n")} << int(Encoding::Utf8);
    QTest::addRow("UTF-8 marked, CR LF") << QStringList{QStringLiteral("\r\n")} << int(Encoding::Utf8Marked);
    QTest::addRow("UTF-16 LE, CR LF first, then LF")
        << QStringList{QStringLiteral("\r\n"), QStringLiteral("\n")} << int(Encoding::Utf16Le);
}

void BytesEngineTest::lineBreaksInXAndY()
{
    QFETCH(QStringList, breaks);
    QFETCH(int, encoding);
    const QStringList lines{QStringLiteral("alpha one"), QStringLiteral("beta two"), QStringLiteral("\u212Aelvin"),
        QString(), QStringLiteral("ALPHA beta"), QStringLiteral("kelvin"), QString(), QStringLiteral("alpha")};
    FileBuilder file{Encoding(encoding)};
    file.mark();
    for (qsizetype l = 0; l < lines.size(); ++l)
        file.text(lines[l] + breaks[l % breaks.size()]);
    const QStringList starts{QStringLiteral("alpha"), QStringLiteral("\nbeta"), QStringLiteral("k\n"),
        QStringLiteral("\n"), QStringLiteral("e\n\n")};
    const QStringList ends{QStringLiteral("\n"), QStringLiteral("\n\n"), QStringLiteral("beta"), QStringLiteral("a\nb"),
        QStringLiteral("n\n")};
    for (const QString& x : starts) {
        for (const QString& y : ends) {
            for (int options = 0; options < 8; ++options) {
                Case c;
                c.command = Command::Between;
                c.files = {fileOf(QStringLiteral("breaks.txt"), file.bytes())};
                c.before.x = x;
                c.before.y = y;
                c.before.includeX = options & 1;
                c.before.includeY = options & 2;
                c.before.ignoreCase = options & 4;
                c.after = c.before;
                expectSameAsPlain(c);
            }
        }
    }
}

// Qt's case-insensitive comparison is the rule, in the files and in the searched texts alike:
// characters that fold into ASCII, final sigma, the two i's of Turkish, sharp s and its capital,
// letters outside the BMP, and letters whose UTF-8 forms differ in length.
void BytesEngineTest::caseFolding_data()
{
    QTest::addColumn<QString>("searched");
    for (const QString& searched : caseVariants())
        QTest::addRow("%s", qPrintable(searched)) << searched;
}

void BytesEngineTest::caseFolding()
{
    QFETCH(QString, searched);
    for (const Encoding encoding : {Encoding::Utf8, Encoding::Utf8Marked, Encoding::Utf16Be}) {
        FileBuilder file(encoding);
        file.mark();
        for (const QString& variant : caseVariants())
            file.text(QStringLiteral("<") + variant + QStringLiteral(">\r\n"));
        for (const Command command :
            {Command::Containing, Command::NotContaining, Command::Between, Command::TextSet}) {
            Case c;
            c.command = command;
            c.files = {fileOf(QStringLiteral("pairs.txt"), file.bytes())};
            c.before.ignoreCase = true;
            c.before.text = searched;
            c.before.x = searched;
            c.before.y = QStringLiteral(">");
            c.textSet = {searched, QStringLiteral("\u212A")};
            c.after = c.before;
            expectSameAsPlain(c);
        }
    }
}

// A FIFO gives what waits in it: bytes a slow writer put there in pieces, the piece breaks
// falling inside a UTF-8 sequence, a surrogate pair and a CR LF.
void BytesEngineTest::fifo_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<Command>("command");
    const QList<std::pair<Encoding, const char*>> encodings{{Encoding::Utf8Invalid, "unmarked, invalid UTF-8"},
        {Encoding::Utf8Marked, "UTF-8 marked"}, {Encoding::Utf16Le, "UTF-16 LE"}};
    for (const auto& [encoding, name] : encodings) {
        for (const Command command : {Command::AllLines, Command::Containing, Command::Between, Command::TextSet})
            QTest::addRow("%s, %s", name, qPrintable(commandName(command))) << int(encoding) << command;
    }
}

void BytesEngineTest::fifo()
{
    QFETCH(int, encoding);
    QFETCH(Command, command);
    QRandomGenerator random(7 + uint(encoding));
    FileBuilder file{Encoding(encoding)};
    file.mark();
    while (file.size() < 200'000) {
        file.text(randomLine(random, 6));
        if (file.oddityAllowed() && random.bounded(5) == 0)
            file.oddity(random);
        file.text(random.bounded(2) ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    }
    const QByteArray bytes = file.bytes();

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("stream"));
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // A writer holds the FIFO open from before the run and writes slowly while the run reads:
    // the stream is read until the writer closes it.
    const int writer = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(writer >= 0);
    std::thread slowWriter([&] {
        // Odd piece sizes, so that the breaks fall anywhere.
        for (qsizetype at = 0; at < bytes.size(); at += 4093) {
            const qsizetype count = std::min<qsizetype>(4093, bytes.size() - at);
            if (::write(writer, bytes.constData() + at, size_t(count)) != count)
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        ::close(writer);
    });

    Case c;
    c.command = command;
    InputFile stream = fileOf(QStringLiteral("stream"), bytes);
    stream.existingPath = path;
    c.files
        = {fileOf(QStringLiteral("before.txt"), "alpha\nbeta\n"), stream, fileOf(QStringLiteral("after.txt"), "beta")};
    c.before.text = QStringLiteral("alpha");
    c.before.x = QStringLiteral("alpha");
    c.before.y = QStringLiteral("beta");
    c.textSet = {QStringLiteral("alpha"), QStringLiteral("\u212A")};
    c.before.ignoreCase = true;
    c.after = c.before;
    c.writtenRows = encoding != int(Encoding::Utf8Marked);
    const QString difference = differenceOf(c);
    slowWriter.join();
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

QTEST_GUILESS_MAIN(BytesEngineTest)
#include "tst_BytesEngine.moc"
