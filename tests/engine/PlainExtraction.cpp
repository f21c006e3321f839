/*
 * Builds an independent model of what each extraction command should put in the results list, and
 * checks the engine against it on the same case. plainOutcome decodes each file by its byte order
 * mark, or as UTF-8 with a per-byte Windows-1252 fallback. It then cuts lines or between-pieces
 * and applies the duplicate, source column and blank row rules through PlainRows. engineOutcome
 * runs the real commands in an ExtractionFixture whose yield hook switches the inputs mid-run.
 * differenceOf runs both sides and returns an empty string or a description of the first mismatch.
 */
#include "engine/PlainExtraction.h"

#include "engine/BetweenCommand.h"
#include "engine/ExtractionFixture.h"
#include "engine/FakeTextSetItems.h"
#include "engine/TextSetCommand.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace strandel::testing::plain {

namespace {

// The characters of the bytes 0x80 to 0x9F in Windows-1252; its five unassigned bytes stand for
// the C1 control of the same code.
constexpr char16_t kWindows1252[32] = {u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020',
    u'\u2021', u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F', u'\u0090',
    u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014', u'\u02DC', u'\u2122', u'\u0161',
    u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178'};

QChar windows1252(unsigned char byte)
{
    // Outside 0x80 to 0x9F, each byte becomes the character of the same code, so 0xE9 gives
    // U+00E9. Inside that range, byte 0x85 reads entry 5 of the table.
    return byte >= 0x80 && byte < 0xA0 ? QChar(kWindows1252[byte - 0x80]) : QChar(byte);
}

// The code point of the well-formed UTF-8 sequence at i, and its length; nothing when the bytes
// there are no well-formed sequence (a stray continuation, a cut sequence, an overlong form, a
// surrogate, a value past U+10FFFF).
std::optional<std::pair<char32_t, int>> wellFormedAt(const QByteArray& bytes, qsizetype i)
{
    // Bytes are read as unsigned so the masks and comparisons below work whatever the signedness
    // of char.
    const auto byte = [&](qsizetype at) { return static_cast<unsigned char>(bytes[at]); };
    const unsigned char lead = byte(i);
    int length = 0;
    char32_t code = 0;
    if (lead < 0x80)
        return std::pair{char32_t(lead), 1};
    // The lead's high bits give the length and its low bits the first payload bits. For example,
    // 0xC3 matches 110xxxxx, giving length 2 and payload 0x03.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
    } else {
        // Continuation bytes (10xxxxxx) and leads from 0xF8 up start no sequence.
        return std::nullopt;
    }
    // A sequence cut by the end of the data is rejected before any continuation byte is read.
    if (i + length > bytes.size())
        return std::nullopt;
    for (int k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return std::nullopt;
        // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Indexed by length, this is the smallest code each length may carry. C0 80 decodes to 0,
    // which is below 0x80, so it is rejected as overlong.
    const char32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    return std::pair{code, length};
}

void append(QString& text, char32_t code)
{
    // Codes above U+FFFF need a UTF-16 surrogate pair, so U+1F600 appends two QChars.
    if (QChar::requiresSurrogates(code)) {
        text += QChar(QChar::highSurrogate(code));
        text += QChar(QChar::lowSurrogate(code));
    } else {
        text += QChar(char16_t(code));
    }
}

QString decodeUtf16(const QByteArray& bytes, qsizetype from, bool bigEndian)
{
    QString text;
    text.reserve(bytes.size() / 2 + 1);
    qsizetype i = from;
    // The loop stops when fewer than two bytes remain. Units are stored as they come, with no
    // check that surrogates pair up.
    for (; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        text += QChar(bigEndian ? char16_t((a << 8) | b) : char16_t((b << 8) | a));
    }
    // A single odd trailing byte becomes one replacement character.
    if (i < bytes.size())
        text += QChar(QChar::ReplacementCharacter);
    return text;
}

QString decodeUtf32(const QByteArray& bytes, qsizetype from, bool bigEndian)
{
    QString text;
    text.reserve(bytes.size() / 2 + 1);
    qsizetype i = from;
    for (; i + 3 < bytes.size(); i += 4) {
        char32_t code = 0;
        for (int k = 0; k < 4; ++k)
            code |= char32_t(static_cast<unsigned char>(bytes[i + (bigEndian ? k : 3 - k)])) << (8 * (3 - k));
        // Values past U+10FFFF and surrogate codes each become one replacement character instead
        // of a code point.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            text += QChar(QChar::ReplacementCharacter);
        else
            append(text, code);
    }
    // One to three leftover bytes add a single replacement character.
    if (i < bytes.size())
        text += QChar(QChar::ReplacementCharacter);
    return text;
}

// A line ends at LF, a CR just before it dropped; a break at the very end adds no line.
QStringList streamLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // The last piece is skipped, so a final line with no LF after it keeps a trailing CR. For
    // example, "a\r\nb\n" splits into "a\r", "b", "" and ends as "a", "b".
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].endsWith(QLatin1Char('\r')))
            lines[i].chop(1);
    }
    // The size test keeps the single empty line of an empty text. "\n" alone splits into two empty
    // pieces and ends as one empty line.
    if (lines.size() > 1 && text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    return lines;
}

bool firstLineEndsInCrLf(const QString& text)
{
    const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'));
    // lineFeed >= 1 rules out both a text with no LF (-1) and an LF at offset 0, which has nothing
    // before it.
    return lineFeed >= 1 && text.at(lineFeed - 1) == QLatin1Char('\r');
}

Qt::CaseSensitivity modeOf(const Inputs& inputs)
{
    return inputs.ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

// The results list as the plain way fills it, with the sets that answer its duplicate tests.
class PlainRows {
public:
    void add(const QString& path, const QString& text, bool showSource, qint64 line)
    {
        // Every row notes its line, blank rows included with -1, so lines_ stays in step with
        // rows_.
        lines_ << line;
        if (showSource) {
            rows_ << path + QLatin1Char('|') + text;
            // With the source column the first column is the path, so firstColumns_ holds paths
            // and the duplicate test uses path and text pairs. Without it, the text itself is the
            // first column.
            firstColumns_.insert(path);
            pairs_.insert({path, text});
        } else {
            rows_ << text;
            firstColumns_.insert(text);
        }
    }
    // The emit step of the line commands and between X and Y.
    void emitRow(const QString& path, const QString& text, const Inputs& inputs, qint64 line)
    {
        // Blank rows were recorded through add too, so with removeDuplicates on an empty line
        // after a blank row counts as a duplicate.
        if (inputs.removeDuplicates
            && (inputs.showSource ? pairs_.contains({path, text}) : firstColumns_.contains(text)))
            return;
        add(path, text, inputs.showSource, line);
    }
    // The text sets' own test: with "Remove duplicate results" clear, a row whose first column
    // is the key (the line, or the path, a space and the line) keeps the pair out.
    void emitTextSetPair(const QString& path, const QString& line, const Inputs& inputs, qint64 lineIndex)
    {
        // For example, path "a.txt" and line "x" give the key "a.txt x". With the source column,
        // firstColumns_ holds paths, so the key must equal an earlier path to match.
        const QString key = inputs.showSource ? path + QLatin1Char(' ') + line : line;
        if (!inputs.removeDuplicates && firstColumns_.contains(key))
            return;
        add(path, line, inputs.showSource, lineIndex);
    }
    // A blank row has an empty text and line -1, so with the source column it reads "path|".
    void blankRow(const QString& path, const Inputs& inputs) { add(path, QString(), inputs.showSource, -1); }
    qsizetype count() const { return rows_.size(); }
    const QStringList& rows() const { return rows_; }
    const QList<qint64>& lines() const { return lines_; }

private:
    QStringList rows_;
    QList<qint64> lines_;
    QSet<QString> firstColumns_;
    QSet<std::pair<QString, QString>> pairs_;
};

QList<qsizetype> lineNumbersOf(const QString& typed)
{
    QList<qsizetype> numbers;
    // Each entry is trimmed and read as a number; an empty or non-numeric entry gives 0. Line
    // numbers are compared from 1, so 0 matches no line: " 3, 5" gives 3 and 5.
    for (const QString& entry : typed.split(QLatin1Char(',')))
        numbers << entry.trimmed().toLongLong();
    return numbers;
}

// The raw pieces between X and Y of one text, each with where it starts in the text: cut at every
// Y (exact); in each segment but the last, the first X (in the case mode) starts a piece that runs
// to the segment's end.
QList<std::pair<QString, qsizetype>> piecesBetween(
    const QString& text, const QString& x, const QString& y, Qt::CaseSensitivity caseOfX)
{
    QList<std::pair<QString, qsizetype>> pieces;
    // An empty text gives no segments. Empty parts are kept so offsets stay exact. Only segments
    // followed by a Y are searched, so text after the last Y never yields a piece.
    const QStringList segments = text.isEmpty() ? QStringList() : text.split(y, Qt::KeepEmptyParts, Qt::CaseSensitive);
    qsizetype segmentStart = 0;
    for (qsizetype s = 0; s + 1 < segments.size(); ++s) {
        const qsizetype at = segments[s].indexOf(x, 0, caseOfX);
        if (at >= 0)
            pieces.append({segments[s].mid(at), segmentStart + at});
        // Offsets count through the whole text. In "aXbYcXdY" with X "X" and Y "Y", the segments
        // are "aXb", "cXd" and "", giving "Xb" at 1 and "Xd" at 5.
        segmentStart += segments[s].size() + y.size();
    }
    return pieces;
}

// The index of the line that holds offset of a file's whole text, as the file's lines are cut.
qint64 lineAt(const Decoded& decoded, qsizetype offset)
{
    // Counts breaks before offset with the rule linesOf uses. A UTF-8 marked file cut at CR LF
    // counts CR LF pairs; every other file counts LFs. So offset 5 in "ab\ncdX" is on line index
    // 1.
    const QStringView before = QStringView(decoded.text).left(offset);
    if (decoded.utf8Marked && (decoded.text.contains(QStringLiteral("\r\n")) || !decoded.text.contains(QLatin1Char('\n'))))
        return before.count(QStringLiteral("\r\n"));
    return before.count(QLatin1Char('\n'));
}

QString withCrLf(QString text)
{
    // Used when the file's first line ends in CR LF, so an X or Y typed with LF breaks matches the
    // file's breaks: "a\nb" becomes "a\r\nb".
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

} // namespace

QString decodeUnmarked(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        // Each position takes a well-formed UTF-8 sequence when one starts there, else one byte
        // through windows1252. C3 A9 gives U+00E9, and so does a lone E9 followed by 'A', which is
        // then read as 'A'.
        if (const auto sequence = wellFormedAt(bytes, i)) {
            append(text, sequence->first);
            i += sequence->second;
        } else {
            text += windows1252(static_cast<unsigned char>(bytes[i]));
            ++i;
        }
    }
    return text;
}

Decoded decodeFile(const QByteArray& bytes)
{
    const auto startsWith = [&](std::initializer_list<unsigned char> mark) {
        // The file is compared with the mark from its first byte; a file shorter than the mark
        // never matches.
        if (bytes.size() < qsizetype(mark.size()))
            return false;
        qsizetype i = 0;
        for (const unsigned char byte : mark) {
            if (static_cast<unsigned char>(bytes[i++]) != byte)
                return false;
        }
        return true;
    };
    // The UTF-32 little-endian mark begins with the UTF-16 little-endian mark FF FE, so it must be
    // tested first. Otherwise a file starting FF FE 00 00 would be read as UTF-16.
    if (startsWith({0xFF, 0xFE, 0x00, 0x00}))
        return {decodeUtf32(bytes, 4, false)};
    if (startsWith({0x00, 0x00, 0xFE, 0xFF}))
        return {decodeUtf32(bytes, 4, true)};
    // The UTF-8 mark is stripped and the rest is decoded like unmarked text. The true flag sets
    // utf8Marked, which changes how lines and line offsets are cut.
    if (startsWith({0xEF, 0xBB, 0xBF}))
        return {decodeUnmarked(bytes.mid(3)), true};
    if (startsWith({0xFF, 0xFE}))
        return {decodeUtf16(bytes, 2, false)};
    if (startsWith({0xFE, 0xFF}))
        return {decodeUtf16(bytes, 2, true)};
    // Data with no mark, empty data included, gets the UTF-8 and Windows-1252 decoding.
    return {decodeUnmarked(bytes)};
}

QStringList linesOf(const QByteArray& bytes)
{
    const Decoded decoded = decodeFile(bytes);
    if (!decoded.utf8Marked)
        return streamLines(decoded.text);
    // A file with the UTF-8 mark splits at every CR LF when it holds one, else at every LF.
    const bool crLf = decoded.text.contains(QStringLiteral("\r\n")) || !decoded.text.contains(QLatin1Char('\n'));
    // Unlike streamLines, this split keeps a final empty line after a trailing break, and keeps
    // CRs when it splits at LF: "a\nb\n" gives "a", "b", "".
    return decoded.text.split(crLf ? QStringLiteral("\r\n") : QStringLiteral("\n"));
}

InputFile fileOf(const QString& name, const QByteArray& bytes)
{
    InputFile file;
    file.name = name;
    file.bytes = bytes;
    return file;
}

InputFile missingFile(const QString& name)
{
    InputFile file;
    file.name = name;
    // The engine side lists a missing file by a folder path without writing it, so it can report
    // the file.
    file.missing = true;
    return file;
}

QString commandName(Command command)
{
    switch (command) {
    case Command::AllLines:
        return QStringLiteral("all lines");
    case Command::Containing:
        return QStringLiteral("containing");
    case Command::NotContaining:
        return QStringLiteral("not containing");
    case Command::ByNumber:
        return QStringLiteral("by number");
    case Command::Between:
        return QStringLiteral("between");
    case Command::TextSet:
        return QStringLiteral("text set");
    }
    // Reached only for a value outside the listed commands, giving an empty name.
    return {};
}

// Walks the files in order and builds the rows, line indices and reports the engine should give.
// paths holds each file's listed path. reportsOfAMissingFile is appended once for each missing
// file, before that file's rows.
Outcome plainOutcome(const Case& c, const QStringList& paths, const QStringList& reportsOfAMissingFile)
{
    PlainRows rows;
    QStringList reports;
    Inputs inputs = c.before;
    // inputs starts as c.before and switches to c.after at most once, which changed tracks.
    bool changed = false;
    const QList<qsizetype> numbers = lineNumbersOf(c.lineNumbers);
    for (qsizetype f = 0; f < c.files.size(); ++f) {
        const InputFile& file = c.files[f];
        const QString& path = paths[f];
        if (file.missing)
            reports << reportsOfAMissingFile;
        bool nothingFound = true;
        if (c.command == Command::Between) {
            // For between X and Y, the change takes effect as file changeAtFile starts, before any
            // of its pieces.
            if (!changed && c.changeAtFile == f) {
                inputs = c.after;
                changed = true;
            }
            // A missing file decodes to an empty text, so it yields no pieces.
            const Decoded decoded = file.missing ? Decoded{} : decodeFile(file.bytes);
            const QString& text = decoded.text;
            const bool crLf = firstLineEndsInCrLf(text);
            const QString x = crLf ? withCrLf(inputs.x) : inputs.x;
            const QString y = crLf ? withCrLf(inputs.y) : inputs.y;
            for (auto [piece, start] : piecesBetween(text, x, y, modeOf(inputs))) {
                // Each piece starts with X. Without includeX, X's length is cut from the front.
                // includeY appends Y back, since the split removed it. A piece left empty is
                // skipped and does not clear nothingFound.
                if (!inputs.includeX)
                    piece.remove(0, x.size());
                if (inputs.includeY)
                    piece += y;
                if (piece.isEmpty())
                    continue;
                rows.emitRow(path, piece, inputs, lineAt(decoded, start));
                nothingFound = false;
            }
        } else {
            // A missing file counts as one empty line, so All lines adds an empty row for it.
            const QStringList lines = file.missing ? QStringList{QString()} : linesOf(file.bytes);
            for (qsizetype j = 0; j < lines.size(); ++j) {
                const QString& line = lines[j];
                // From the first line read after the results hold changeAtRow rows, c.after
                // applies. With changeAtRow 2, the third row on uses it. Lines dropped as
                // duplicates add nothing to the count.
                if (!changed && c.changeAtRow >= 0 && rows.count() >= c.changeAtRow) {
                    inputs = c.after;
                    changed = true;
                }
                // An empty line never holds the text, so Not containing always emits it. A
                // non-empty line holds an empty text.
                const bool holds = line.contains(inputs.text, modeOf(inputs)) && !line.isEmpty();
                switch (c.command) {
                case Command::AllLines:
                    rows.emitRow(path, line, inputs, j);
                    break;
                case Command::Containing:
                case Command::NotContaining:
                    // holds must be true for Containing and false for Not containing, so one test
                    // serves both.
                    if (holds == (c.command == Command::Containing)) {
                        rows.emitRow(path, line, inputs, j);
                        nothingFound = false;
                    }
                    break;
                case Command::ByNumber:
                    // Typed numbers count from 1 and j from 0.
                    if (numbers.contains(j + 1))
                        rows.emitRow(path, line, inputs, j);
                    break;
                case Command::TextSet:
                    // Every item the line contains offers the line once more, and emitTextSetPair
                    // decides whether each offer adds a row.
                    for (const QString& item : c.textSet) {
                        if (!line.isEmpty() && line.contains(item, modeOf(inputs)))
                            rows.emitTextSetPair(path, line, inputs, j);
                    }
                    break;
                case Command::Between:
                    break;
                }
            }
        }
        // Only these three commands add a blank row for a file that gave no rows. Between sets
        // nothingFound only when a non-empty piece is emitted; Containing and Not containing set
        // it only on an emitted line. The blankRow setting read here is the current one, after any
        // change.
        const bool blankRowStep
            = c.command == Command::Containing || c.command == Command::NotContaining || c.command == Command::Between;
        if (blankRowStep && nothingFound && inputs.blankRow)
            rows.blankRow(path, inputs);
    }
    return {rows.rows(), rows.lines(), reports};
}

namespace {

class FakeBetweenInputs : public BetweenInputs {
public:
    QString startText() const override { return inputs.x; }
    QString endText() const override { return inputs.y; }
    // Check values are 1 for set and 0 for clear.
    int includeStartValue() const override { return inputs.includeX ? 1 : 0; }
    int includeEndValue() const override { return inputs.includeY ? 1 : 0; }
    quint64 inputsVersion() const override { return version; }

    void set(const Inputs& newInputs)
    {
        inputs = newInputs;
        // Each set raises the reported inputsVersion.
        ++version;
    }

    Inputs inputs;
    quint64 version = 0;
};

// The results list's own sink, noting the line of every row it takes.
class LineNotingSink : public ResultsListSink {
public:
    LineNotingSink(ReportList& results, bool takesWrittenRows)
        : ResultsListSink(results)
    {
        // Without written rows, both forms stay empty pointers.
        if (!takesWrittenRows)
            return;
        oneColumn_ = std::make_shared<WrittenRowForm>();
        auto twoColumns = std::make_shared<WrittenRowForm>();
        // The two-column form prefixes each written row with its path and a tab; addWrittenRows
        // splits at that tab.
        twoColumns->sourcePrefix = [](const QString& path) { return (path + QStringLiteral("\t")).toStdString(); };
        twoColumns_ = std::move(twoColumns);
    }
    std::shared_ptr<const WrittenRowForm> writtenRows(bool sourceColumn) const override
    {
        return sourceColumn ? twoColumns_ : oneColumn_;
    }
    // Each written row becomes the row of its text, with its path where it has one; one
    // without its row end stands out.
    void addWrittenRows(FoundRows& found, qsizetype from, qsizetype to, qint64 firstLine) override
    {
        for (qsizetype k = from; k < to; ++k) {
            const std::string_view bytes = found.writtenBytes(k, k + 1);
            // LF is the row end; it is removed and the rest is read as UTF-8.
            QString text = bytes.empty() || bytes.back() != '\n'
                ? QStringLiteral("(no row end) ") + QString::fromUtf8(bytes.data(), qsizetype(bytes.size()))
                : QString::fromUtf8(bytes.data(), qsizetype(bytes.size()) - 1);
            // found.lines holds each row's line relative to firstLine.
            const qint64 line = firstLine + found.lines[size_t(k)];
            // An empty writtenPrefix means the rows were written without a source column.
            // Otherwise the text before the first tab is the path and the rest is the row.
            if (found.writtenPrefix.empty()) {
                ResultsListSink::addRow(nullptr, ResultText(QStringView(text)), line);
            } else {
                const qsizetype tab = text.indexOf(QLatin1Char('\t'));
                const QString path = text.left(tab);
                ResultsListSink::addRow(&path, ResultText(QStringView(text).mid(tab + 1)), line);
            }
            lines << line;
        }
    }
    void addRow(const QString* path, const ResultText& text, qint64 line) override
    {
        // Both pass-through overrides give the rows to the real sink and note their lines, in the
        // order the rows are added.
        ResultsListSink::addRow(path, text, line);
        lines << line;
    }
    void addRows(const QString* path, FoundRows& found, qsizetype from, qsizetype to, qint64 firstLine) override
    {
        ResultsListSink::addRows(path, found, from, to, firstLine);
        for (qsizetype k = from; k < to; ++k)
            lines << firstLine + found.lines[size_t(k)];
    }
    QList<qint64> lines;

private:
    std::shared_ptr<const WrittenRowForm> oneColumn_;
    std::shared_ptr<const WrittenRowForm> twoColumns_;
};

void setMainWindowInputs(FakeInputs& fields, const Inputs& inputs, const QString& lineNumbers)
{
    // The containing and not-containing fields both get inputs.text, so whichever command runs
    // reads the same text. Booleans become check values 0 or 1.
    fields.setField(Field::ContainingText, inputs.text);
    fields.setField(Field::NotContainingText, inputs.text);
    fields.setField(Field::LineNumbers, lineNumbers);
    fields.setCheck(Option::IgnoreCase, inputs.ignoreCase);
    fields.setCheck(Option::RemoveDuplicates, inputs.removeDuplicates);
    fields.setCheck(Option::ShowSource, inputs.showSource);
    fields.setCheck(Option::BlankRowIfNothingFound, inputs.blankRow);
}

} // namespace

// Runs the real command on the case in a fresh fixture. It returns the results rows, the lines the
// noting sink saw, and the error reports shown through the message box fake.
Outcome engineOutcome(const Case& c, QStringList* paths)
{
    ExtractionFixture f;
    QStringList listed;
    for (const InputFile& file : c.files) {
        // An existing path is listed as it is, and a missing file by a folder path with nothing
        // written. Every other file is written first.
        if (!file.existingPath.isEmpty())
            listed << file.existingPath;
        else if (file.missing)
            listed << f.folder.path(file.name);
        else
            listed << f.folder.write(file.name, file.bytes);
    }
    for (const QString& path : listed)
        f.files.addRow(path);
    if (paths)
        *paths = listed;

    LineNotingSink sink(f.results, c.writtenRows);
    // The noting sink is set on the context before the commands are built and run.
    f.context.sink = &sink;
    FakeBetweenInputs dialog;
    dialog.set(c.before);
    FakePointer dialogPointer;
    BetweenCommand between(f.context, dialog, dialogPointer);
    FakeTextSetItems set;
    set.list = c.textSet;
    TextSetCommand textSets(f.context, set, dialogPointer, [] {});
    setMainWindowInputs(f.inputs, c.before, c.lineNumbers);

    bool changed = false;
    const auto change = [&] {
        // c.after goes to both the main window fields and the between dialog, so whichever one the
        // command reads sees it.
        setMainWindowInputs(f.inputs, c.after, c.lineNumbers);
        dialog.set(c.after);
        changed = true;
    };
    // An index outside the files leaves the caption empty, so a Between run then never changes its
    // inputs.
    const QString changeCaption = c.changeAtFile >= 0 && c.changeAtFile < c.files.size()
        ? QStringLiteral("Processing: ") + c.files[c.changeAtFile].name
        : QString();
    // Runs at each event loop yield and makes the change at most once.
    f.events.onYield = [&](long long) {
        if (changed)
            return;
        if (c.command == Command::Between) {
            // A Between run changes when the last progress text names file changeAtFile.
            if (!changeCaption.isEmpty() && !f.progress.texts.isEmpty() && f.progress.texts.last() == changeCaption)
                change();
        } else if (c.changeAtRow >= 0 && f.results.rowCount() >= c.changeAtRow) {
            change();
        }
    };
    switch (c.command) {
    case Command::AllLines:
        f.commands.startAllLinesRun();
        break;
    case Command::Containing:
        f.commands.startContainingRun();
        break;
    case Command::NotContaining:
        f.commands.startNotContainingRun();
        break;
    case Command::ByNumber:
        f.commands.startByNumberRun();
        break;
    case Command::Between:
        between.startBetweenRun();
        break;
    case Command::TextSet:
        // The results are cleared before a text set run.
        f.results.clearRows();
        textSets.startTextSetRun();
        break;
    }
    // Rows are read back from the results list, lines from the sink.
    return {f.resultRows(), sink.lines, f.boxes.errorReports()};
}

QString differenceOf(const Case& c)
{
    QStringList paths;
    // paths receives the engine's listed paths so the model builds the same path column.
    Outcome engine = engineOutcome(c, &paths);

    QStringList reportsOfAMissingFile;
    // The expected reports for one missing file come from an engine run on that file alone, with
    // no input change.
    if (std::any_of(c.files.begin(), c.files.end(), [](const InputFile& file) { return file.missing; })) {
        Case alone = c;
        alone.files = {missingFile(QStringLiteral("missing.txt"))};
        alone.changeAtRow = -1;
        alone.changeAtFile = -1;
        reportsOfAMissingFile = engineOutcome(alone, nullptr).reports;
    }
    Outcome plain = plainOutcome(c, paths, reportsOfAMissingFile);
    // Written rows are UTF-8: a lone surrogate is written as the conversion gives it.
    if (c.writtenRows) {
        // Both sides take the round trip, so a lone surrogate compares the same way on each.
        for (QStringList* rows : {&engine.rows, &plain.rows}) {
            for (QString& row : *rows)
                row = QString::fromUtf8(row.toUtf8());
        }
    }
    // Returns an empty string only when rows, lines and reports all agree.
    if (engine.rows == plain.rows && engine.lines == plain.lines && engine.reports == plain.reports)
        return {};

    QString description = commandName(c.command) + QStringLiteral(": ");
    if (engine.reports != plain.reports)
        description += QStringLiteral("%1 reports, expected %2; ").arg(engine.reports.size()).arg(plain.reports.size());
    if (engine.rows.size() != plain.rows.size())
        description += QStringLiteral("%1 rows, expected %2; ").arg(engine.rows.size()).arg(plain.rows.size());
    for (qsizetype i = 0; i < std::min(engine.rows.size(), plain.rows.size()); ++i) {
        if (engine.rows[i] != plain.rows[i]) {
            const auto shown = [](const QString& row) {
                QString text = row.size() > 120 ? row.left(120) + QStringLiteral("...") : row;
                QString escaped;
                for (const QChar ch : text)
                    escaped += ch.unicode() < 0x20 || ch.unicode() >= 0x7F
                        ? QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'))
                        : QString(ch);
                return escaped + QStringLiteral(" (%1 units)").arg(row.size());
            };
            description += QStringLiteral("first difference at row %1: \"%2\", expected \"%3\"")
                               .arg(i)
                               .arg(shown(engine.rows[i]), shown(plain.rows[i]));
            break;
        }
    }
    // Lines are compared only when the rows match and both lists have the same length. The first
    // row whose line differs is named.
    if (engine.rows == plain.rows && engine.lines.size() == plain.lines.size()) {
        for (qsizetype i = 0; i < engine.lines.size(); ++i) {
            if (engine.lines[i] != plain.lines[i]) {
                description += QStringLiteral("row %1 from line %2, expected line %3")
                                   .arg(i)
                                   .arg(engine.lines[i])
                                   .arg(plain.lines[i]);
                break;
            }
        }
    }
    return description;
}

} // namespace strandel::testing::plain
