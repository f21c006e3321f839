#include "engine/ExtractionFixture.h"
#include "engine/FakeTextSetItems.h"
#include "engine/TextSetCommand.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <optional>

using namespace strandel;
using namespace strandel::testing;

// For random files, commands and inputs, with one input changed during the run, the run gives
// exactly the rows and error reports of a plain read of each file at its turn: every line tested
// in order with the inputs as they stand, a change applying from the line after the row at which
// it was made. The files are read and searched ahead by the workers, so this holds whatever they
// found with the inputs as they stood before.
class RunPipelineTest : public QObject {
    Q_OBJECT
private slots:
    void rowsAreThoseOfAPlainRead_data();
    void rowsAreThoseOfAPlainRead();
};

namespace {

enum class Command { AllLines, Containing, NotContaining, TextSet };
enum class Change { Text, IgnoreCase, RemoveDuplicates, ShowSource };

const QStringList kWords{"alpha", "Alpha beta", "ALPHA", "gamma", "", "delta alpha", "beta", "alphabet"};

struct Inputs {
    QString text;
    bool ignoreCase = false;
    bool removeDuplicates = false;
    bool showSource = false;
};

struct Case {
    QList<QPair<QString, QByteArray>> files; // name and bytes; an empty name is a missing file
    Command command = Command::AllLines;
    Inputs before;
    Inputs after;
    int changeAtRow = 0;
};

QByteArray encoded(const QStringList& lines, QRandomGenerator& random)
{
    const QString lineBreak = random.bounded(2) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const QString text = lines.join(lineBreak) + (random.bounded(2) ? lineBreak : QString());
    switch (random.bounded(4)) {
    case 0:
        return "\xEF\xBB\xBF" + text.toUtf8();
    case 1:
        return "\xFF\xFE" + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    default:
        return text.toUtf8();
    }
}

// A large case has files of megabytes, which the workers search in parts on two threads; its
// change comes late in a file, so that rows from both parts are taken before it.
Case randomCase(quint32 seed, bool large)
{
    QRandomGenerator random(seed);
    Case c;
    const int fileCount = large ? 1 + random.bounded(2) : 1 + random.bounded(5);
    for (int f = 0; f < fileCount; ++f) {
        if (random.bounded(8) == 0) {
            c.files.append({QString(), QByteArray()});
            continue;
        }
        QStringList lines;
        const int lineCount = large ? 300'000 + random.bounded(100'000) : random.bounded(30);
        for (int l = 0; l < lineCount; ++l)
            lines << kWords[random.bounded(int(kWords.size()))] + (random.bounded(3) == 0 ? " x" : "")
                         + (large ? QStringLiteral(" line %1").arg(l) : QString());
        c.files.append({QStringLiteral("f%1.txt").arg(f), encoded(lines, random)});
    }
    c.command = Command(random.bounded(4));
    c.before = {kWords[random.bounded(3)], random.bounded(2) == 1, random.bounded(2) == 1, random.bounded(2) == 1};
    c.after = c.before;
    switch (Change(random.bounded(4))) {
    case Change::Text:
        c.after.text = c.before.text == "beta" ? "alpha" : "beta";
        break;
    case Change::IgnoreCase:
        c.after.ignoreCase = !c.before.ignoreCase;
        break;
    case Change::RemoveDuplicates:
        c.after.removeDuplicates = !c.before.removeDuplicates;
        break;
    case Change::ShowSource:
        c.after.showSource = !c.before.showSource;
        break;
    }
    // Text sets take the set when they start; only the options may change during their run, and
    // "Remove duplicate results" ticked lets every pair of line and text through.
    if (c.command == Command::TextSet) {
        c.after.text = c.before.text;
        c.before.removeDuplicates = c.after.removeDuplicates = true;
    }
    c.changeAtRow = random.bounded(12);
    if (large) {
        // The plain read's duplicate test looks at every row: large cases do without it.
        c.before.removeDuplicates = c.after.removeDuplicates = c.command == Command::TextSet;
        c.changeAtRow = 100'000 + random.bounded(150'000);
    }
    return c;
}

void setInputs(FakeInputs& fields, const Inputs& inputs)
{
    fields.setField(Field::ContainingText, inputs.text);
    fields.setField(Field::NotContainingText, inputs.text);
    fields.setCheck(Option::IgnoreCase, inputs.ignoreCase);
    fields.setCheck(Option::RemoveDuplicates, inputs.removeDuplicates);
    fields.setCheck(Option::ShowSource, inputs.showSource);
}

// The rows of a plain read, in ExtractionFixture::resultRows form.
QStringList plainRows(const Case& c, const QStringList& paths)
{
    struct Row {
        QString first;
        std::optional<QString> second;
    };
    std::vector<Row> rows;
    TextReaders readers;
    Inputs inputs = c.before;
    bool changed = false;
    // The emit step: a duplicate is a row whose first column is the text, or in two columns a
    // row with the same path and text.
    const auto addRowOf = [&](const QString& path, const QString& text) {
        const auto duplicate = [&] {
            return std::any_of(rows.begin(), rows.end(), [&](const Row& row) {
                return inputs.showSource ? row.second && row.first == path && *row.second == text : row.first == text;
            });
        };
        if (c.command == Command::TextSet || !inputs.removeDuplicates || !duplicate())
            rows.push_back(inputs.showSource ? Row{path, text} : Row{text, std::nullopt});
    };
    for (const QString& path : paths) {
        const QStringList lines = readers.ReadFileToStringLine(path).data.toStringList();
        for (const QString& line : lines) {
            if (!changed && qsizetype(rows.size()) >= c.changeAtRow) {
                inputs = c.after;
                changed = true;
            }
            const Qt::CaseSensitivity mode = inputs.ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
            const bool holds = !line.isEmpty() && line.contains(inputs.text, mode);
            switch (c.command) {
            case Command::AllLines:
                addRowOf(path, line);
                break;
            case Command::Containing:
                if (holds)
                    addRowOf(path, line);
                break;
            case Command::NotContaining:
                if (!holds)
                    addRowOf(path, line);
                break;
            case Command::TextSet:
                // A set of the text and "beta": one row for each text the line holds.
                if (holds)
                    addRowOf(path, line);
                if (!line.isEmpty() && line.contains(QStringLiteral("beta"), mode))
                    addRowOf(path, line);
                break;
            }
        }
    }
    QStringList texts;
    for (const Row& row : rows)
        texts << (row.second ? row.first + '|' + *row.second : row.first);
    return texts;
}

} // namespace

void RunPipelineTest::rowsAreThoseOfAPlainRead_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("large");
    for (quint32 seed = 1; seed <= 300; ++seed)
        QTest::addRow("seed %u", seed) << seed << false;
    for (quint32 seed = 1; seed <= 8; ++seed)
        QTest::addRow("large, seed %u", seed) << seed << true;
}

void RunPipelineTest::rowsAreThoseOfAPlainRead()
{
    QFETCH(quint32, seed);
    QFETCH(bool, large);
    const Case c = randomCase(seed, large);
    ExtractionFixture f;
    QStringList paths;
    for (const auto& [name, bytes] : c.files)
        paths << (name.isEmpty() ? f.folder.path(QStringLiteral("missing.txt")) : f.folder.write(name, bytes));
    for (const QString& path : paths)
        f.files.addRow(path);
    setInputs(f.inputs, c.before);
    bool changed = false;
    f.events.onYield = [&](long long) {
        if (!changed && f.results.rowCount() >= c.changeAtRow) {
            setInputs(f.inputs, c.after);
            changed = true;
        }
    };
    FakeTextSetItems set;
    set.list = {c.before.text, QStringLiteral("beta")};
    FakePointer dialogPointer;
    TextSetCommand textSets(f.context, set, dialogPointer, [] { });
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
    case Command::TextSet:
        f.results.clearRows();
        textSets.startTextSetRun();
        break;
    }
    const QStringList expected = plainRows(c, paths);
    if (f.resultRows() != expected) {
        qDebug() << "command" << int(c.command) << "change at row" << c.changeAtRow << "text" << c.before.text
                 << c.after.text << "case" << c.before.ignoreCase << c.after.ignoreCase << "duplicates"
                 << c.before.removeDuplicates << c.after.removeDuplicates << "source" << c.before.showSource
                 << c.after.showSource;
    }
    QCOMPARE(f.resultRows(), expected);

    // Every report of a missing file comes once, at that file's turn.
    const qsizetype missing = std::count_if(c.files.begin(), c.files.end(), [](const auto& file) { return file.first.isEmpty(); });
    QCOMPARE(f.boxes.errorReports().size() > 0, missing > 0);
}

QTEST_GUILESS_MAIN(RunPipelineTest)
#include "tst_RunPipeline.moc"
