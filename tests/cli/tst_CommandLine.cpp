// strandel-cli as a user runs it: a separate process, with a home folder of its own. Its text
// file must be the very file the window saves for the same files, inputs and options.
#include "app/FakeDesktop.h"
#include "app/Form1.h"
#include "app/Form2.h"
#include "app/Form3.h"
#include "support/ControlGroups.h"
#include "support/TempFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>

#include <optional>

#include <sys/resource.h>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace strandel;
using namespace strandel::testing;

namespace {

const QString kCli = QStringLiteral(STRANDEL_CLI_PATH);

struct CliOutcome {
    int exitStatus = -1;
    QByteArray out;
    QByteArray err;
};

// The environment strandel-cli runs in: a home folder of its own, no display, and CLI naming the
// program for a shell script.
QProcessEnvironment cliEnvironment(const QTemporaryDir& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("CLI"), kCli);
    return environment;
}

CliOutcome outcomeOf(QProcess& process);

// Runs strandel-cli in folder with a home folder of its own, within an address-space limit when
// one is given. Standard input is the file named, else an empty pipe.
CliOutcome runCli(const QStringList& arguments, const QString& folder, std::optional<rlim_t> addressSpace = {},
    const QString& standardInput = {}, const QString& program = kCli)
{
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(cliEnvironment(home));
    process.setWorkingDirectory(folder);
    if (addressSpace) {
        process.setChildProcessModifier([limit = *addressSpace] {
            const rlimit bounds{limit, limit};
            setrlimit(RLIMIT_AS, &bounds);
        });
    }
    if (!standardInput.isEmpty())
        process.setStandardInputFile(standardInput);
    process.start(program, arguments);
    process.closeWriteChannel();
    return outcomeOf(process);
}

// Runs a bash script in folder, in strandel-cli's environment ($CLI names it), with input on
// its standard input (a pipe).
CliOutcome runScript(const QString& script, const QString& folder, const QByteArray& input = {})
{
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(cliEnvironment(home));
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
    process.write(input);
    process.closeWriteChannel();
    return outcomeOf(process);
}

CliOutcome outcomeOf(QProcess& process)
{
    CliOutcome outcome;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return outcome;
    }
    outcome.exitStatus = process.exitCode();
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    return outcome;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing " + path.toUtf8() + ">");
}

QByteArray utf16Le(const QString& text)
{
    QByteArray bytes("\xFF\xFE");
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

// The files every case runs on: LF, CR LF and UTF-16 files, one where nothing is found, a folder
// with a subfolder, and a text set file.
struct Corpus {
    Corpus()
    {
        temp.write("a.txt", "alpha\nbeta ERROR ref=1 target\ngamma\nbeta ERROR ref=1 target\n");
        temp.write("b.txt", "one\r\ntwo error ref=2\r\n target three\r\nalpha\r\n");
        temp.write("c.txt", utf16Le(QStringLiteral("Zeile error ein\u00DF\nalpha\nref=\u6771 target\n")));
        temp.write("empty.txt", "");
        temp.write("tree/d.log", "delta ERROR\nref=4 target and ref=5 target\n");
        temp.write("tree/skip.txt", "not a log\n");
        temp.write("tree/sub/e.log", "epsilon\nalpha\n");
        temp.write("set.txt", "error\n   \nalpha\n");
        temp.write("list.txt", "b.txt\r\n\r\ntree/sub/e.log\n");
    }
    QString path(const QString& name) const { return temp.path(name); }

    TempFolder temp;
};

// The main window with recording fakes for the desktop and the stored options of a case, those
// of its own group too.
struct Window : FakeDesktop {
    explicit Window(QMap<QString, QString> stored, QMap<QString, QString> windowGroup = {})
    {
        settings.values = std::move(stored);
        windowState.values = std::move(windowGroup);
        form = std::make_unique<Form1>(services());
    }
    std::unique_ptr<Form1> form;
};

// Fills the window's file list as the command line takes its inputs: a name ending in "/" is a
// folder scanned for the extension, any other name is added as it is.
void addInputs(Window& w, const Corpus& corpus, const QStringList& inputs, const QString& extension)
{
    for (const QString& input : inputs) {
        if (input.endsWith('/')) {
            w.boxes.inputAnswers.push_back(extension);
            w.dialogs.folderAnswers.push_back(corpus.path(input.chopped(1)));
            w.form->PushButton5_Click();
        } else {
            w.form->fileList().addRow(corpus.path(input));
        }
    }
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void textFileIsTheWindowsSave_data();
    void textFileIsTheWindowsSave();
    void workbookIsTheWindowsSheet();
    void exitStatus_data();
    void exitStatus();
    void standardOutputRows_data();
    void standardOutputRows();
    void rowsWrittenAsFoundAreTheListsRows_data();
    void rowsWrittenAsFoundAreTheListsRows();
    void rowsBeyondOneWriteKeepTheDuplicateRule();
    void interruptedRunLeavesWholeRows();
    void helpAndVersion();
    void fileTooLargeForTheMemoryLeft();
    void fileTooLargeForAParentGroupsLimit();
    void streamsAreReadWhole_data();
    void streamsAreReadWhole();
    void socketAsStandardInputIsReadWhole();
    void growingFileIsReadToItsSizeAtOpen();
    void asAShellToolIsUsed_data();
    void asAShellToolIsUsed();
    void splitRunEqualsOneRun_data();
    void splitRunEqualsOneRun();
    void completionsOfTheOptionTable_data();
    void completionsOfTheOptionTable();
    void saveThatWritesNothingIsTold();
    void saveIntoAFullFileSystemIsTold();
    void refusedStandardOutputIsTold_data();
    void refusedStandardOutputIsTold();
    void stopSignalDuringASave_data();
    void stopSignalDuringASave();
};

void CommandLineTest::textFileIsTheWindowsSave_data()
{
    QTest::addColumn<QStringList>("command"); // the command and its own arguments
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("extension");

    const QStringList files{"a.txt", "b.txt", "c.txt"};
    QTest::newRow("every line") << QStringList{"all-lines"} << QStringList{} << files << QStringLiteral("*");
    QTest::newRow("every line, two columns, folder, duplicates")
        << QStringList{"all-lines"} << QStringList{"-s", "-d"} << QStringList{"a.txt", "tree/", "a.txt"} << QStringLiteral("log");
    QTest::newRow("containing, any case, blank rows, missing file")
        << QStringList{"containing", "error"} << QStringList{"-i", "-b"}
        << QStringList{"a.txt", "empty.txt", "missing.txt", "b.txt", "c.txt"} << QStringLiteral("*");
    QTest::newRow("containing, case kept, two columns, duplicates")
        << QStringList{"containing", "ERROR"} << QStringList{"-s", "-d"} << QStringList{"a.txt", "tree/", "a.txt"}
        << QStringLiteral("*");
    QTest::newRow("not containing, two columns, blank rows")
        << QStringList{"not-containing", "alpha"} << QStringList{"-s", "-b", "-i"}
        << QStringList{"a.txt", "empty.txt", "c.txt", "tree/"} << QStringLiteral("log");
    QTest::newRow("containing, line numbers, blank rows, missing file")
        << QStringList{"containing", "error"} << QStringList{"-i", "-b", "-n"}
        << QStringList{"a.txt", "empty.txt", "missing.txt", "b.txt", "c.txt"} << QStringLiteral("*");
    QTest::newRow("between, line numbers after the source, across lines")
        << QStringList{"between", "ref=", " target"} << QStringList{"-s", "-n"}
        << QStringList{"a.txt", "b.txt", "c.txt", "tree/"} << QStringLiteral("log");
    QTest::newRow("by number, duplicates") << QStringList{"by-number", "1,2,9"} << QStringList{"-d"}
                                           << QStringList{"a.txt", "b.txt", "c.txt", "tree/", "missing.txt"} << QStringLiteral("*");
    QTest::newRow("between, two columns, across lines")
        << QStringList{"between", "ref=", " target"} << QStringList{"-s"} << QStringList{"a.txt", "b.txt", "c.txt", "tree/"}
        << QStringLiteral("log");
    QTest::newRow("between, X and Y kept, duplicates, blank rows")
        << QStringList{"between", "REF=", " target"} << QStringList{"--keep-x", "--keep-y", "-i", "-d", "-b"}
        << QStringList{"a.txt", "b.txt", "empty.txt", "c.txt"} << QStringLiteral("*");
    QTest::newRow("text set, repeats looked for") << QStringList{"text-set", "set.txt"} << QStringList{"-i"}
                                                  << QStringList{"a.txt", "b.txt", "c.txt", "tree/"} << QStringLiteral("*");
    QTest::newRow("text set, two columns, every pair")
        << QStringList{"text-set", "set.txt"} << QStringList{"-s", "-d"} << QStringList{"a.txt", "c.txt", "a.txt"}
        << QStringLiteral("*");
}

void CommandLineTest::textFileIsTheWindowsSave()
{
    QFETCH(QStringList, command);
    QFETCH(QStringList, options);
    QFETCH(QStringList, inputs);
    QFETCH(QString, extension);
    Corpus corpus;
    const QString name = command.first();

    // The window: options as stored, the command's own text typed, the same inputs, one click.
    QMap<QString, QString> stored{{"Check14", options.contains("-s") ? "1" : "0"},
        {"Check1", options.contains("-d") ? "1" : "0"}, {"Check2", options.contains("-i") ? "1" : "0"},
        {"Check3", options.contains("-b") ? "1" : "0"}, {"Check21", options.contains("--keep-x") ? "1" : "0"},
        {"Check22", options.contains("--keep-y") ? "1" : "0"}};
    if (name == "containing")
        stored["Text1"] = command[1];
    if (name == "not-containing")
        stored["Text2"] = command[1];
    if (name == "by-number")
        stored["Text5"] = command[1];
    if (name == "between") {
        stored["StartWith"] = command[1];
        stored["EndWith"] = command[2];
    }
    // -n is "Show line number", kept in the window's own group.
    Window w(stored, {{"ShowLineNumber", options.contains("-n") ? "1" : "0"}});
    addInputs(w, corpus, inputs, extension);
    if (name == "all-lines")
        w.form->PushButton13_Click();
    else if (name == "containing")
        w.form->PushButton2_Click();
    else if (name == "not-containing")
        w.form->PushButton8_Click();
    else if (name == "by-number")
        w.form->PushButton7_Click();
    else if (name == "between") {
        w.form->PushButton4_Click();
        w.form->findChild<Form2*>()->PushButton4_Click();
    } else {
        w.form->PushButton15_Click();
        auto* dialog = w.form->findChild<Form3*>();
        w.dialogs.openAnswers.push_back({corpus.path("set.txt")});
        dialog->PushButton3_Click();
        dialog->PushButton4_Click();
    }
    const QString windowFile = corpus.path("window.txt");
    w.dialogs.saveAnswers.push_back(windowFile);
    w.form->PushButton6_Click();
    QCOMPARE(w.boxes.texts().last(), QStringLiteral("Done."));

    // The command line, in the corpus folder, with the same paths as the window listed them.
    QStringList arguments = command;
    arguments << options << "--extension" << extension << "--save" << corpus.path("cli.txt");
    for (const QString& input : inputs)
        arguments << corpus.path(input);
    const CliOutcome outcome = runCli(arguments, corpus.path(""));
    QCOMPARE(outcome.out, QByteArray());
    const QByteArray expected = readAll(windowFile);
    QCOMPARE(readAll(corpus.path("cli.txt")), expected);
    // Each file the window reports as unread is one line on standard error.
    const int reports = int(w.boxes.errorReports().size());
    QCOMPARE(int(outcome.err.count('\n')), int(inputs.count("missing.txt")));
    QCOMPARE(outcome.exitStatus, reports > 0 ? 2 : 0);
}

void CommandLineTest::workbookIsTheWindowsSheet()
{
    const QString unzip = QStandardPaths::findExecutable("unzip");
    if (unzip.isEmpty())
        QSKIP("unzip is needed to read the workbooks");
    Corpus corpus;
    Window w({{"Check14", "1"}, {"Check1", "0"}, {"Check2", "1"}, {"Check3", "0"}, {"Text1", "ref="}});
    addInputs(w, corpus, {"a.txt", "b.txt", "c.txt"}, "*");
    w.form->PushButton2_Click();
    w.form->PushButton12_Click();
    QCOMPARE(w.shell.openedWorkbooks.size(), 1);
    // The window leaves its workbook for the spreadsheet application, so the test removes it.
    const auto removeWindowsBook
        = qScopeGuard([&] { QDir(QFileInfo(w.shell.openedWorkbooks.first()).path()).removeRecursively(); });

    const QString cliBook = corpus.path("out/results.xlsx");
    QDir().mkpath(corpus.path("out"));
    const CliOutcome outcome = runCli({"containing", "ref=", "-s", "-i", "--xlsx", cliBook, corpus.path("a.txt"),
                                          corpus.path("b.txt"), corpus.path("c.txt")},
        corpus.path(""));
    QCOMPARE(outcome.exitStatus, 0);
    QCOMPARE(outcome.out, QByteArray());
    // Only the workbook is left in its folder: the private folder it was made in is gone.
    QCOMPARE(QDir(corpus.path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"results.xlsx"});
    // The parts that hold the cells and the column widths; the others carry the time of writing.
    const auto sheet = [&unzip](const QString& book) {
        QProcess process;
        process.start(unzip, {"-p", book, "xl/worksheets/sheet1.xml"});
        process.waitForFinished();
        return process.readAllStandardOutput();
    };
    const QByteArray windowSheet = sheet(w.shell.openedWorkbooks.first());
    QVERIFY(windowSheet.contains("ref1 target"));
    QCOMPARE(sheet(cliBook), windowSheet);
}

void CommandLineTest::exitStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<QString>("firstErrorLine"); // empty: nothing on standard error

    QTest::newRow("rows") << QStringList{"containing", "ERROR", "a.txt"} << 0 << QString();
    QTest::newRow("no rows") << QStringList{"containing", "nowhere", "a.txt", "empty.txt"} << 1 << QString();
    QTest::newRow("only blank rows count as rows")
        << QStringList{"containing", "nowhere", "-b", "a.txt"} << 0 << QString();
    QTest::newRow("missing file, the run goes on")
        << QStringList{"containing", "alpha", "missing.txt", "a.txt"} << 2
        << QStringLiteral("strandel-cli: missing.txt: No such file or directory");
    QTest::newRow("unknown option") << QStringList{"all-lines", "--colour", "a.txt"} << 2
                                    << QStringLiteral("strandel-cli: Unknown option 'colour'.");
    QTest::newRow("unknown command") << QStringList{"every-line", "a.txt"} << 2
                                     << QStringLiteral("strandel-cli: unknown command 'every-line'.");
    QTest::newRow("no command") << QStringList{} << 2 << QStringLiteral("strandel-cli: no command given.");
    QTest::newRow("between without Y") << QStringList{"between", "x"} << 2 << QStringLiteral("strandel-cli: between needs X and Y.");
    QTest::newRow("--keep-x elsewhere") << QStringList{"containing", "a", "--keep-x", "a.txt"} << 2
                                        << QStringLiteral("strandel-cli: --keep-x and --keep-y belong to between.");
    QTest::newRow("missing text set file") << QStringList{"text-set", "nosuch.txt", "a.txt"} << 2
                                           << QStringLiteral("strandel-cli: nosuch.txt: File not found");
    QTest::newRow("missing list file, the others still read")
        << QStringList{"all-lines", "--list", "nolist.txt", "--list", "list.txt"} << 2
        << QStringLiteral("strandel-cli: nolist.txt: File not found");
    QTest::newRow("empty text") << QStringList{"containing", "", "a.txt"} << 2
                                << QStringLiteral("strandel-cli: Fill out text to use to extract lines.");
    QTest::newRow("empty folder") << QStringList{"all-lines", "--extension", "none", "tree"} << 2
                                  << QStringLiteral("strandel-cli: No files added.");
    QTest::newRow("text set of blank lines") << QStringList{"text-set", "blank.txt", "a.txt"} << 2
                                             << QStringLiteral("strandel-cli: Please add item to 'Containing Text' dropdown list.");
    QTest::newRow("folder as the --save file") << QStringList{"all-lines", "a.txt", "--save", "tree"} << 2 << QString();
    QTest::newRow("--output is --save") << QStringList{"all-lines", "a.txt", "--output", "tree"} << 2 << QString();
}

void CommandLineTest::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitStatus);
    QFETCH(QString, firstErrorLine);
    Corpus corpus;
    corpus.temp.write("blank.txt", "  \n\n");
    const CliOutcome outcome = runCli(arguments, corpus.path(""));
    QCOMPARE(outcome.exitStatus, exitStatus);
    const QString firstLine = QString::fromUtf8(outcome.err).section('\n', 0, 0);
    if (firstErrorLine.isEmpty() && exitStatus != 2)
        QCOMPARE(outcome.err, QByteArray());
    else if (!firstErrorLine.isEmpty())
        QCOMPARE(firstLine, firstErrorLine);
    else
        QVERIFY(!outcome.err.isEmpty());
    // Wrong arguments run nothing.
    if (outcome.err.contains("--help"))
        QCOMPARE(outcome.out, QByteArray());
}

void CommandLineTest::standardOutputRows_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("out");

    QTest::newRow("one column, UTF-16 as UTF-8")
        << QStringList{"containing", "error", "-i", "c.txt", "b.txt"}
        << QByteArray("Zeile error ein\xC3\x9F\ntwo error ref=2\n");
    QTest::newRow("source, a tab, the text")
        << QStringList{"containing", "alpha", "-s", "a.txt", "b.txt"} << QByteArray("a.txt\talpha\nb.txt\talpha\n");
    QTest::newRow("blank row") << QStringList{"containing", "delta", "-b", "-s", "a.txt", "tree/d.log"}
                               << QByteArray("a.txt\t\ntree/d.log\tdelta ERROR\n");
    QTest::newRow("duplicates removed") << QStringList{"by-number", "2,4", "-d", "a.txt"}
                                        << QByteArray("beta ERROR ref=1 target\n");
    QTest::newRow("piece across lines keeps its line break")
        << QStringList{"between", "ref=", " target", "b.txt"} << QByteArray("2\r\n\n");
    QTest::newRow("list file, empty lines passed over")
        << QStringList{"all-lines", "c.txt", "--list", "list.txt"}
        << QByteArray("Zeile error ein\xC3\x9F\nalpha\nref=\xE6\x9D\xB1 target\none\ntwo error ref=2\n target three\nalpha\n"
                      "epsilon\nalpha\n");
    QTest::newRow("folder, level by level") << QStringList{"all-lines", "--extension", "log", "tree"}
                                            << QByteArray("delta ERROR\nref=4 target and ref=5 target\nepsilon\nalpha\n");
}

void CommandLineTest::standardOutputRows()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, out);
    Corpus corpus;
    const CliOutcome outcome = runCli(arguments, corpus.path(""));
    QCOMPARE(outcome.err, QByteArray());
    QCOMPARE(outcome.out, out);
    QCOMPARE(outcome.exitStatus, 0);
}

void CommandLineTest::rowsWrittenAsFoundAreTheListsRows_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<bool>("nulEnds");
    const QList<std::pair<const char*, QStringList>> commands{{"every line", {"all-lines"}},
        {"containing", {"containing", "o"}}, {"containing, any case", {"containing", "O", "-i"}},
        {"not containing", {"not-containing", "o"}}, {"by number", {"by-number", "1,2,3,5,30000"}},
        {"blank rows", {"containing", "zzz", "-b"}}, {"blank rows among rows", {"containing", "o", "-b"}}};
    for (const auto& [name, command] : commands) {
        QTest::addRow("%s, LF", name) << command << false;
        QTest::addRow("%s, NUL", name) << command << true;
        QTest::addRow("%s, source column", name) << command + QStringList{"-s"} << false;
    }
}

// Without line numbers, a run whose rows only go out keeps the found lines as the bytes it
// writes; with them, it keeps texts as the results list does. Both give the same rows, on files
// whose breaks, marks and bytes the two forms must agree on.
void CommandLineTest::rowsWrittenAsFoundAreTheListsRows()
{
    QFETCH(QStringList, command);
    QFETCH(bool, nulEnds);
    Corpus corpus;
    QStringList files;
    const auto add = [&](const char* name, const QByteArray& bytes) {
        corpus.temp.write(QString::fromLatin1(name), bytes);
        files << QString::fromLatin1(name);
    };
    add("crlf.txt", "one\r\ntwo\r\n\r\nlast");
    add("lone-cr.txt", "a\rbo\nc\r\n");
    add("marked-crlf.txt", "\xEF\xBB\xBFxo\ny\r\nz\r\n");
    add("marked-lf.txt", "\xEF\xBB\xBFpo\nq\n");
    QString lone = QStringLiteral("ao");
    lone += QChar(0xD800);
    lone += QStringLiteral("\nb\n");
    add("lone-surrogate.txt", utf16Le(lone));
    add("windows-1252.txt", "caf\xE9 ok\n\xFFo\n");
    add("empty.txt", "");
    add("long-line.txt", QByteArray(300000, 'o') + "\nend\n");
    QByteArray many;
    for (int i = 0; i < 120000; ++i)
        many += (i % 7 == 0 ? "row of text " : "another line, ") + QByteArray::number(i) + '\n';
    add("many.txt", many);
    add("last.txt", "no break at the end, o");
    const QStringList ends = nulEnds ? QStringList{"-0"} : QStringList{};

    const CliOutcome written = runCli(command + ends + files, corpus.path(""));
    const CliOutcome numbered = runCli(command + ends + QStringList{"-n"} + files, corpus.path(""));
    QCOMPARE(written.err, QByteArray());
    QCOMPARE(written.exitStatus, numbered.exitStatus);
    // The numbered rows without their numbers (a blank row has none, only its tab), which come
    // after the path and its tab in the source column. A row may hold a line feed (a lone LF
    // inside a line of a file whose breaks are CR LF); no text of these files starts with
    // digits and a tab, and no path holds a tab.
    const char end = nulEnds ? '\0' : '\n';
    const bool source = command.contains("-s");
    QByteArray rows;
    for (const QByteArray& part : numbered.out.split(end)) {
        const qsizetype pathEnd = source ? part.indexOf('\t') + 1 : 0;
        qsizetype at = pathEnd;
        while (at < part.size() && std::isdigit(static_cast<unsigned char>(part[at])))
            ++at;
        rows += (at < part.size() && part[at] == '\t' ? part.left(pathEnd) + part.mid(at + 1) : part) + end;
    }
    rows.chop(1);
    QVERIFY(!written.out.isEmpty());
    qsizetype same = 0;
    while (same < std::min(written.out.size(), rows.size()) && written.out[same] == rows[same])
        ++same;
    QVERIFY2(written.out == rows,
        qPrintable(QStringLiteral("%1 bytes, expected %2; first difference at %3: \"%4\", expected \"%5\"")
                .arg(written.out.size())
                .arg(rows.size())
                .arg(same)
                .arg(QString::fromLatin1(written.out.mid(std::max<qsizetype>(0, same - 20), 60).toPercentEncoding()),
                    QString::fromLatin1(rows.mid(std::max<qsizetype>(0, same - 20), 60).toPercentEncoding()))));
}

// Rows go out in writes of many rows; the rows written stay in the list while the duplicate
// rule needs them, so a repeat far after its first row is still left out.
void CommandLineTest::rowsBeyondOneWriteKeepTheDuplicateRule()
{
    Corpus corpus;
    QByteArray lines;
    for (int i = 0; i < 50000; ++i)
        lines += "line " + QByteArray::number(i % 30000) + '\n';
    corpus.temp.write("many.txt", lines);
    QByteArray expected;
    for (int i = 0; i < 30000; ++i)
        expected += "line " + QByteArray::number(i) + '\n';

    const CliOutcome unique = runCli({"all-lines", "-d", "many.txt"}, corpus.path(""));
    QCOMPARE(unique.exitStatus, 0);
    QCOMPARE(unique.out, expected);
    const CliOutcome every = runCli({"all-lines", "many.txt", "many.txt"}, corpus.path(""));
    QCOMPARE(every.out, lines + lines);
    // The text-set command looks for repeats when "Remove duplicate results" is clear.
    corpus.temp.write("line-set.txt", "line\n");
    const CliOutcome textSet = runCli({"text-set", "line-set.txt", "many.txt"}, corpus.path(""));
    QCOMPARE(textSet.out, expected);
}

// Ctrl-C while the rows go out: the run stops, what was written is whole rows, and the exit
// status says so. The reader stops reading first, so that the run is held in its middle.
void CommandLineTest::interruptedRunLeavesWholeRows()
{
    Corpus corpus;
    QByteArray lines;
    for (int i = 0; i < 400000; ++i)
        lines += "row number " + QByteArray::number(i) + '\n';
    const QString big = corpus.temp.write("big.txt", lines);

    int pipeEnds[2];
    QVERIFY(::pipe(pipeEnds) == 0);
    QTemporaryDir home;
    const QByteArray program = QFile::encodeName(kCli);
    const QByteArray file = QFile::encodeName(big);
    const QByteArray homeVariable = "HOME=" + QFile::encodeName(home.path());
    const QByteArray configVariable = "XDG_CONFIG_HOME=" + QFile::encodeName(home.path());
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        char* const argv[] = {const_cast<char*>(program.constData()), const_cast<char*>("all-lines"),
            const_cast<char*>(file.constData()), nullptr};
        char* const envp[] = {const_cast<char*>(homeVariable.constData()),
            const_cast<char*>(configVariable.constData()), nullptr};
        ::execve(program.constData(), argv, envp);
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    QByteArray out;
    char buffer[65536];
    while (out.size() < 4096) {
        const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        QVERIFY(got > 0);
        out.append(buffer, got);
    }
    QVERIFY(::kill(child, SIGINT) == 0);
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, got);
    ::close(pipeEnds[0]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 130);
    QVERIFY(out.size() < lines.size());
    QVERIFY(out.endsWith('\n'));
    QCOMPARE(out, lines.left(out.size()));
}

void CommandLineTest::helpAndVersion()
{
    const CliOutcome help = runCli({"--help"}, QDir::tempPath());
    QCOMPARE(help.exitStatus, 0);
    QVERIFY(help.out.startsWith("Usage: strandel-cli COMMAND"));
    for (const char* word : {"all-lines", "containing TEXT", "not-containing TEXT", "by-number LIST", "between X Y",
             "text-set FILE", "--source", "--remove-duplicates", "--ignore-case", "--blank-row", "--extension",
             "--list", "--save", "--output", "--xlsx", "--keep-x", "--keep-y", "--count", "--files-with-matches",
             "--null", "--threads", "--hidden", "Exit status:"})
        QVERIFY2(help.out.contains(word), word);
    for (const char* option : {"--version", "-V"}) {
        const CliOutcome version = runCli({option}, QDir::tempPath());
        QCOMPARE(version.exitStatus, 0);
        QCOMPARE(version.out, QByteArray("strandel-cli " STRANDEL_VERSION "\n"));
    }
}

// A file whose bytes and text will not fit in the memory left is reported as the allocation's
// failure before anything of it is read, and the run goes on with the next file; the system never
// ends the program part way.
void CommandLineTest::fileTooLargeForTheMemoryLeft()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves terabytes of address space for its shadow memory: under the address-space "
          "limit this case sets, the program cannot start at all. The limits themselves are covered by "
          "tst_memory_policy.");
#endif
    TempFolder temp;
    temp.write("first.txt", "first row\n");
    temp.write("last.txt", "last row\n");
    QFile huge(temp.path("huge.txt"));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    QVERIFY(huge.resize(qint64(512) << 20)); // sparse: no disk space taken
    huge.close();
    const CliOutcome outcome = runCli({"all-lines", "first.txt", "huge.txt", "last.txt"}, temp.path(""), rlim_t(1536) << 20);
    QCOMPARE(outcome.exitStatus, 2);
    // The file that could not be read gives no row, and one line on standard error.
    QCOMPARE(outcome.out, QByteArray("first row\nlast row\n"));
    QCOMPARE(outcome.err, QByteArray("strandel-cli: huge.txt: Cannot allocate memory\n"));
}

void CommandLineTest::asAShellToolIsUsed_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("folder"); // below the corpus
    QTest::addColumn<QString>("standardInput"); // a file of the corpus, "null" for /dev/null; empty: an empty pipe
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("exitStatus");
    const QByteArray aRows("alpha\nbeta ERROR ref=1 target\ngamma\nbeta ERROR ref=1 target\n");
    const QByteArray help("\nTry 'strandel-cli --help'.\n");

    QTest::newRow("grep's -o is refused, nothing written")
        << QStringList{"containing", "ERROR", "-o", "b.txt", "a.txt"} << "" << "" << QByteArray()
        << "strandel-cli: -o is not an option: write the aligned text file with --save FILE; for only the matched text "
           "of each line, as grep -o gives it, use the between command." + help
        << 2;
    QTest::newRow("grep's -v is refused") << QStringList{"containing", "ERROR", "-v", "a.txt"} << "" << "" << QByteArray()
                                          << "strandel-cli: -v is not an option: for the lines without a text use "
                                             "not-containing TEXT; the version is -V." + help
                                          << 2;
    QTest::newRow("--save naming an input") << QStringList{"all-lines", "a.txt", "--save", "./a.txt"} << "" << ""
                                           << QByteArray()
                                           << QByteArray("strandel-cli: ./a.txt: is the same file as the input a.txt; "
                                                         "nothing was run.\n")
                                           << 2;
    QTest::newRow("--xlsx naming a list file") << QStringList{"all-lines", "--list", "list.txt", "--xlsx", "list.txt"} << ""
                                              << "" << QByteArray()
                                              << QByteArray("strandel-cli: list.txt: is the same file as the input "
                                                            "list.txt; nothing was run.\n")
                                              << 2;
    QTest::newRow("two missing files, one line each, path as given")
        << QStringList{"all-lines", "a/missing.txt", "b/missing.txt", "a.txt"} << "" << "" << aRows
        << QByteArray("strandel-cli: a/missing.txt: No such file or directory\n"
                      "strandel-cli: b/missing.txt: No such file or directory\n")
        << 2;
    QTest::newRow("name not valid UTF-8, raw bytes out") << QStringList{"all-lines", "-s", "n*me.txt"} << "" << ""
                                                         << QByteArray("n\xe9me.txt\tn\xc3\xa9\n") << QByteArray() << 0;
    QTest::newRow("name not valid UTF-8 in a list file") << QStringList{"all-lines", "-s", "--list", "odd-list.txt"} << ""
                                                         << "" << QByteArray("n\xe9me.txt\tn\xc3\xa9\n") << QByteArray() << 0;
    QTest::newRow("standard input as -") << QStringList{"containing", "alpha", "-s", "-", "b.txt"} << "" << "a.txt"
                                         << QByteArray("(standard input)\talpha\nb.txt\talpha\n") << QByteArray() << 0;
    QTest::newRow("no PATH, standard input a file") << QStringList{"containing", "gamma"} << "" << "a.txt"
                                                    << QByteArray("gamma\n") << QByteArray() << 0;
    QTest::newRow("no PATH, standard input /dev/null: the current folder")
        << QStringList{"all-lines", "--extension", "log"} << "tree" << "null"
        << QByteArray("delta ERROR\nref=4 target and ref=5 target\nepsilon\nalpha\n") << QByteArray() << 0;
    QTest::newRow("list from standard input") << QStringList{"containing", "alpha", "-s", "--list", "-"} << "" << "list.txt"
                                              << QByteArray("b.txt\talpha\ntree/sub/e.log\talpha\n") << QByteArray() << 0;
    QTest::newRow("- twice") << QStringList{"all-lines", "-", "-"} << "" << "a.txt" << QByteArray()
                             << "strandel-cli: standard input (-) can be read only once." + help << 2;
    QTest::newRow("- and --list -") << QStringList{"all-lines", "-", "--list", "-"} << "" << "a.txt" << QByteArray()
                                    << "strandel-cli: standard input (-) can be read only once." + help << 2;
    QTest::newRow("count per file") << QStringList{"containing", "alpha", "-c", "a.txt", "empty.txt", "missing.txt", "b.txt"}
                                    << "" << "" << QByteArray("a.txt:1\nempty.txt:0\nb.txt:1\n")
                                    << QByteArray("strandel-cli: missing.txt: No such file or directory\n") << 2;
    QTest::newRow("count of one input") << QStringList{"containing", "ERROR", "-c", "a.txt"} << "" << ""
                                        << QByteArray("2\n") << QByteArray() << 0;
    QTest::newRow("files with rows, NUL after each")
        << QStringList{"containing", "alpha", "-l", "-0", "a.txt", "empty.txt", "b.txt", "tree"} << "" << ""
        << QByteArray("a.txt\0b.txt\0tree/sub/e.log\0", 27) << QByteArray() << 0;
    QTest::newRow("rows with NUL, a piece across lines")
        << QStringList{"between", "ref=", " target", "-0", "b.txt"} << "" << "" << QByteArray("2\r\n\0", 4) << QByteArray()
        << 0;
    QTest::newRow("-c and -l together") << QStringList{"all-lines", "-c", "-l", "a.txt"} << "" << "" << QByteArray()
                                        << "strandel-cli: -c and -l cannot be given together." + help << 2;
    QTest::newRow("one reading worker") << QStringList{"all-lines", "-j", "1", "a.txt"} << "" << "" << aRows << QByteArray()
                                        << 0;
    QTest::newRow("-j out of range") << QStringList{"all-lines", "-j", "0", "a.txt"} << "" << "" << QByteArray()
                                     << "strandel-cli: -j needs a number of workers from 1 to 64." + help << 2;
    QTest::newRow("several extensions, scan order kept")
        << QStringList{"all-lines", "--extension", "log", "--extension", "txt", "tree"} << "" << ""
        << QByteArray("delta ERROR\nref=4 target and ref=5 target\nnot a log\nepsilon\nalpha\n") << QByteArray() << 0;
    QTest::newRow("globs, the last that matches decides")
        << QStringList{"all-lines", "-g", "*.log", "-g", "!d.log", "--hidden", "tree"} << "" << "" << QByteArray("epsilon\nalpha\n")
        << QByteArray() << 0;
    QTest::newRow("glob on the path below the folder, case ignored")
        << QStringList{"all-lines", "--iglob", "SUB/*", "tree"} << "" << "" << QByteArray("epsilon\nalpha\n") << QByteArray() << 0;
    QTest::newRow("glob with case") << QStringList{"all-lines", "-g", "SUB/*", "tree"} << "" << "" << QByteArray()
                                    << QByteArray("strandel-cli: No files added.\n") << 2;
    QTest::newRow("line numbers, from 1") << QStringList{"containing", "ERROR", "-n", "a.txt"} << "" << ""
                                          << QByteArray("2\tbeta ERROR ref=1 target\n4\tbeta ERROR ref=1 target\n")
                                          << QByteArray() << 0;
    QTest::newRow("line numbers after the path, CR LF and UTF-16 lines counted")
        << QStringList{"containing", "alpha", "-n", "-s", "b.txt", "c.txt"} << "" << ""
        << QByteArray("b.txt\t4\talpha\nc.txt\t2\talpha\n") << QByteArray() << 0;
    QTest::newRow("line numbers of lines chosen by number") << QStringList{"by-number", "3,1", "-n", "a.txt"} << "" << ""
                                                            << QByteArray("1\talpha\n3\tgamma\n") << QByteArray() << 0;
    QTest::newRow("a piece's line is the line it starts in")
        << QStringList{"between", "ref=", " target", "-n", "-0", "b.txt"} << "" << "" << QByteArray("2\t2\r\n\0", 6)
        << QByteArray() << 0;
    QTest::newRow("a blank row has no line") << QStringList{"containing", "zzz", "-n", "-b", "-s", "a.txt"} << "" << ""
                                             << QByteArray("a.txt\t\t\n") << QByteArray() << 0;
    QTest::newRow("a line holding texts of the set is one row per text, at its line")
        << QStringList{"text-set", "set.txt", "-n", "-d", "-i", "a.txt"} << "" << ""
        << QByteArray("1\talpha\n2\tbeta ERROR ref=1 target\n4\tbeta ERROR ref=1 target\n") << QByteArray() << 0;
    QTest::newRow("pattern: one group, its text alone") << QStringList{"pattern", "ref=(\\d+)", "a.txt", "b.txt"} << "" << ""
                                                       << QByteArray("1\n1\n2\n") << QByteArray() << 0;
    QTest::newRow("pattern: groups tab-separated after the path and the line")
        << QStringList{"pattern", "(\\w+)=(\\d+)", "-s", "-n", "a.txt", "b.txt"} << "" << ""
        << QByteArray("a.txt\t2\tref\t1\na.txt\t4\tref\t1\nb.txt\t2\tref\t2\n") << QByteArray() << 0;
    QTest::newRow("pattern: an unmatched group is an empty column")
        << QStringList{"pattern", "(alpha)|(gamma)", "a.txt"} << "" << "" << QByteArray("alpha\t\n\tgamma\n") << QByteArray() << 0;
    QTest::newRow("pattern across lines, at the line where the match begins")
        << QStringList{"pattern", "ref=(\\d)\\r?\\n\\s*(\\w+)", "--multiline", "-n", "b.txt"} << "" << ""
        << QByteArray("2\t2\ttarget\n") << QByteArray() << 0;
    QTest::newRow("pattern: \\w knows the letters of a UTF-16 file") << QStringList{"pattern", "ref=(\\w) (\\w+)", "c.txt"} << ""
                                                                  << "" << QByteArray("\xE6\x9D\xB1\ttarget\n") << QByteArray() << 0;
    QTest::newRow("pattern from a pipe, a missing file told")
        << QStringList{"pattern", "ref=(\\d)", "-s", "-", "missing.txt", "b.txt"} << "" << "a.txt"
        << QByteArray("(standard input)\t1\n(standard input)\t1\nb.txt\t2\n")
        << QByteArray("strandel-cli: missing.txt: No such file or directory\n") << 2;
    QTest::newRow("an invalid pattern is refused with its position")
        << QStringList{"pattern", "ref=(\\d", "a.txt"} << "" << "" << QByteArray()
        << QByteArray("strandel-cli: This pattern cannot be used: missing closing parenthesis at position 7.\n") << 2;
    QTest::newRow("a runaway match: one line for its file, the run goes on")
        << QStringList{"pattern", "(a+)+b|(ERROR)", "runaway.txt", "a.txt"} << "" << ""
        << QByteArray("a\t\n\tERROR\n\tERROR\n")
        << QByteArray("strandel-cli: runaway.txt: The pattern reached the match limit (10,000,000 steps) in line 2; the rest "
                      "of the file was not searched.\n")
        << 2;
    QTest::newRow("--multiline belongs to pattern") << QStringList{"containing", "x", "--multiline", "a.txt"} << "" << ""
                                                    << QByteArray() << "strandel-cli: --multiline belongs to pattern." + help
                                                    << 2;
    QTest::newRow("dot-files only with --hidden")
        << QStringList{"all-lines", "--hidden", "tree/sub"} << "" << "" << QByteArray("hidden\nepsilon\nalpha\n")
        << QByteArray() << 0;
}

// strandel-cli as a grep user runs it: standard input, errors one line per file, safe flags, and
// the listing options, each with its exact output.
void CommandLineTest::asAShellToolIsUsed()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    QFETCH(QString, standardInput);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(int, exitStatus);
    Corpus corpus;
    corpus.temp.write("tree/sub/.dot.txt", "hidden\n");
    corpus.temp.write("runaway.txt", "ab\n" + QByteArray(40, 'a') + "!b\n");
    const QByteArray oddName = QFile::encodeName(corpus.path("")) + "/n\xe9me.txt";
    // The temporary folder cannot remove what it cannot name.
    const auto removeOddName = qScopeGuard([&] { ::unlink(oddName.constData()); });
    {
        const int fd = ::open(oddName.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "n\xc3\xa9\n", 4), ssize_t(4));
        ::close(fd);
    }
    corpus.temp.write("odd-list.txt", QByteArray("n\xe9me.txt\n"));
    const QByteArray b = readAll(corpus.path("b.txt"));
    // A name that is not valid UTF-8 reaches the program as its bytes through the shell's glob
    // (QProcess would pass it as text): the argument n*me.txt is left unquoted.
    const QString oddGlob = QStringLiteral("n*me.txt");
    QStringList passed = arguments;
    if (arguments.contains(oddGlob)) {
        QString command = QStringLiteral("exec \"$0\"");
        for (const QString& argument : arguments)
            command += ' ' + (argument == oddGlob ? argument : '\'' + argument + '\'');
        passed = QStringList{"-c", command, kCli};
    }
    const QString input = standardInput == "null" ? QProcess::nullDevice() : standardInput.isEmpty() ? QString() : corpus.path(standardInput);
    const CliOutcome outcome = runCli(passed, corpus.path(folder), {}, input, passed == arguments ? kCli : QStringLiteral("/bin/sh"));
    QCOMPARE(outcome.out, out);
    QCOMPARE(outcome.err, err);
    QCOMPARE(outcome.exitStatus, exitStatus);
    // No option writes over an input.
    QCOMPARE(readAll(corpus.path("b.txt")), b);
}

void CommandLineTest::splitRunEqualsOneRun_data()
{
    QTest::addColumn<QStringList>("where");
    QTest::newRow("four local jobs") << QStringList{"-j", "4"};
    QTest::newRow("the sshlogin form on this machine") << QStringList{"-S", ":", "-j", "3"};
}

// One tree split into shares through GNU parallel, each share read from standard input as a list:
// the joined rows, shares in order, are the rows of one run over the whole list.
void CommandLineTest::splitRunEqualsOneRun()
{
    QFETCH(QStringList, where);
    const QString parallel = QStandardPaths::findExecutable("parallel");
    if (parallel.isEmpty())
        QSKIP("GNU parallel is needed for the split run (scripts/setup.sh installs it with the test tools)");
    Corpus corpus;
    QByteArray list;
    for (int file = 0; file < 60; ++file) {
        QByteArray lines;
        for (int line = 0; line < 40; ++line)
            lines += "file " + QByteArray::number(file) + (line % 3 == 0 ? " error " : " fine ") + QByteArray::number(line) + '\n';
        list += QFile::encodeName(corpus.temp.write(QStringLiteral("tree/%1.log").arg(file), lines)) + '\n';
    }
    corpus.temp.write("all.txt", list);
    const CliOutcome one = runCli({"containing", "error", "-s", "--list", "all.txt"}, corpus.path(""));
    QCOMPARE(one.exitStatus, 0);
    QCOMPARE(one.out.count('\n'), 60 * 14);
    const CliOutcome split = runCli(QStringList{"--will-cite", "-k", "--pipe-part", "-a", "all.txt", "--block", "1k"} + where
            + QStringList{kCli, "containing", "error", "-s", "--list", "-"},
        corpus.path(""), {}, {}, parallel);
    QCOMPARE(split.err, QByteArray());
    QCOMPARE(split.exitStatus, 0);
    QCOMPARE(split.out, one.out);
}

void CommandLineTest::completionsOfTheOptionTable_data()
{
    QTest::addColumn<QString>("shell");
    QTest::addColumn<QString>("script"); // completes "strandel-cli --sa" and prints the candidates
    const QString folder = QStringLiteral(STRANDEL_COMPLETIONS_DIR);
    QTest::newRow("bash") << "bash"
                          << "source '" + folder + "/strandel-cli'; COMP_WORDS=(strandel-cli --sa); COMP_CWORD=1; "
                             "_strandel_cli; printf '%s\\n' \"${COMPREPLY[@]}\"";
    QTest::newRow("fish") << "fish" << "source '" + folder + "/strandel-cli.fish'; complete -C'strandel-cli --sa'";
    // zsh completes only at a prompt: an interactive zsh on a pseudo-terminal gets the Tab.
    QTest::newRow("zsh") << "zsh"
                         << "zmodload zsh/zpty; zpty z zsh -f -i; zpty -w z 'fpath=(" + folder
                                + " $fpath); autoload -Uz compinit; compinit -u -D; PS1='; sleep 1; "
                                  "zpty -w -n z $'strandel-cli --sa\\t'; out=; "
                                  "for i in {1..50}; do zpty -r -t z chunk && out+=$chunk || sleep 0.1; done; "
                                  "print -r -- \"--sa${out##*--sa}\"; zpty -d z";
}

// The completions come from the option table of --help: "--sa" completes to "--save".
void CommandLineTest::completionsOfTheOptionTable()
{
    QFETCH(QString, shell);
    QFETCH(QString, script);
    const QString program = QStandardPaths::findExecutable(shell);
    if (program.isEmpty())
        QSKIP(qPrintable(shell + " is not installed (scripts/setup.sh installs it with the test tools)"));
    QProcess process;
    process.start(program, {"-c", script});
    QVERIFY(process.waitForFinished(30000));
    const QByteArray out = process.readAllStandardOutput();
    QVERIFY2(out.contains("--save"), (out + process.readAllStandardError()).constData());
    QVERIFY2(!out.contains("--source"), out.constData());
}

// A target that takes nothing (a FIFO with no reader) leaves the run with exit status 2 and one
// line naming the target and the reason.
void CommandLineTest::saveThatWritesNothingIsTold()
{
    Corpus corpus;
    const QByteArray fifo = QFile::encodeName(corpus.path("fifo"));
    QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
    const CliOutcome outcome = runCli({"all-lines", "a.txt", "--save", "fifo"}, corpus.path(""));
    QCOMPARE(outcome.exitStatus, 2);
    QCOMPARE(outcome.out, QByteArray());
    QCOMPARE(outcome.err,
        QByteArray("strandel-cli: fifo: No program is reading from fifo, so nothing was written. Start the program "
                   "that reads from it, then save again.\n"));
}

// A file system too small for the results: the target keeps its old content, and the failure is
// one line with the target's path and exit status 2. Mounting needs root; elsewhere the case says so.
void CommandLineTest::saveIntoAFullFileSystemIsTold()
{
    Corpus corpus;
    QByteArray lines;
    for (int i = 0; i < 20000; ++i)
        lines += "a row of the results, number " + QByteArray::number(i) + '\n';
    corpus.temp.write("many.txt", lines);
    const QString small = corpus.path("small");
    QDir().mkpath(small);
    QProcess mount;
    mount.start(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=64k", "tmpfs", small});
    if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
        QSKIP(qPrintable("a small tmpfs could not be mounted here: " + QString::fromLocal8Bit(mount.readAllStandardError()).trimmed()));
    const auto unmount = qScopeGuard([&small] { QProcess::execute(QStringLiteral("umount"), {small}); });
    for (const char* option : {"--save", "--xlsx"}) {
        QFile old(small + "/target");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content\n");
        old.close();
        const CliOutcome outcome = runCli({"all-lines", "many.txt", option, small + "/target"}, corpus.path(""));
        QCOMPARE(outcome.exitStatus, 2);
        // The workbook's library writes lines of its own; ours is one.
        QList<QByteArray> ours;
        for (const QByteArray& line : outcome.err.split('\n')) {
            if (line.startsWith("strandel-cli: "))
                ours << line;
        }
        QCOMPARE(ours.size(), 1);
        QVERIFY2(ours.first().startsWith("strandel-cli: " + QFile::encodeName(small) + "/target: "), outcome.err.constData());
        QCOMPARE(readAll(small + "/target"), QByteArray("old content\n"));
        QCOMPARE(QDir(small).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"target"});
    }
}

// Standard output that refuses every write (a full device): told once, whether the refusal
// comes with the last rows or while many more are found, and the run ends in trouble.
void CommandLineTest::refusedStandardOutputIsTold_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("options");
    QTest::newRow("rows of one write") << 10 << QString();
    QTest::newRow("rows of many writes") << 300000 << QString();
    QTest::newRow("rows kept for the duplicate rule") << 300000 << QStringLiteral("-d");
    QTest::newRow("rows with their line numbers") << 300000 << QStringLiteral("-n");
}

void CommandLineTest::refusedStandardOutputIsTold()
{
    QFETCH(int, rows);
    QFETCH(QString, options);
    Corpus corpus;
    QByteArray lines;
    for (int i = 0; i < rows; ++i)
        lines += "a row of the results, number " + QByteArray::number(i) + '\n';
    corpus.temp.write("many.txt", lines);
    const QByteArray full = QFile::encodeName(corpus.path("full"));
    if (::mknod(full.constData(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        QSKIP("a device node cannot be made here");
    const CliOutcome outcome
        = runScript(QStringLiteral("\"$CLI\" all-lines %1 many.txt > full").arg(options), corpus.path(""));
    QCOMPARE(outcome.exitStatus, 2);
    QCOMPARE(outcome.err, QByteArray("strandel-cli: standard output: No space left on device\n"));
}

void CommandLineTest::stopSignalDuringASave_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("signal");
    QTest::newRow("text file, SIGINT") << QStringLiteral("--save") << SIGINT;
    QTest::newRow("text file, SIGTERM") << QStringLiteral("--save") << SIGTERM;
    QTest::newRow("text file, SIGHUP") << QStringLiteral("--save") << SIGHUP;
    QTest::newRow("workbook, SIGINT") << QStringLiteral("--xlsx") << SIGINT;
    QTest::newRow("workbook, SIGTERM") << QStringLiteral("--xlsx") << SIGTERM;
}

// A stop signal while the results are being written: the run unwinds, its work file beside the
// target goes, the target keeps its old content, and the exit status is 128 + the signal.
void CommandLineTest::stopSignalDuringASave()
{
    QFETCH(QString, option);
    QFETCH(int, signal);
    Corpus corpus;
    QByteArray lines;
    for (int i = 0; i < 3000000; ++i)
        lines += "row number " + QByteArray::number(i) + '\n';
    corpus.temp.write("big.txt", lines);
    const QString out = corpus.path("out");
    QDir().mkpath(out);
    corpus.temp.write("out/target", "old content\n");

    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(corpus.path(""));
    process.start(kCli, {"all-lines", "big.txt", option, out + "/target"});
    QVERIFY(process.waitForStarted());
    // The signal comes once the work file of the save is there.
    const QDir folder(out);
    QElapsedTimer clock;
    clock.start();
    while (folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size() < 2) {
        QVERIFY2(process.state() == QProcess::Running, "the save ended before its work file was seen");
        QVERIFY(clock.elapsed() < 60000);
        QTest::qSleep(1);
    }
    QVERIFY(::kill(pid_t(process.processId()), signal) == 0);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 128 + signal);
    QCOMPARE(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"target"});
    QCOMPARE(readAll(out + "/target"), QByteArray("old content\n"));
}

// The same under a memory limit set by the system on the group above the program's own (cgroup
// v1 or v2, whichever the machine lets a test set): the system would otherwise end the program
// part way, with every row lost.
void CommandLineTest::fileTooLargeForAParentGroupsLimit()
{
    const LimitedGroups groups(qint64(512) << 20);
    if (groups.leaf.isEmpty())
        QSKIP(qPrintable("no control group limit can be set here: " + groups.whyNot));
    TempFolder temp;
    temp.write("first.txt", "first row\n");
    temp.write("last.txt", "last row\n");
    QFile huge(temp.path("huge.txt"));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    QVERIFY(huge.resize(qint64(256) << 20)); // sparse: no disk space taken
    huge.close();
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(cliEnvironment(home));
    process.setWorkingDirectory(temp.path(""));
    process.setChildProcessModifier([&groups] {
        if (!groups.joinLeaf())
            ::_exit(125);
    });
    process.start(kCli, {"all-lines", "first.txt", "huge.txt", "last.txt"});
    const CliOutcome outcome = outcomeOf(process);
    if (outcome.exitStatus == 125)
        QSKIP(qPrintable("a process cannot be moved into " + groups.leaf));
    QCOMPARE(outcome.exitStatus, 2);
    // The file that could not be read gives no row, and one line on standard error.
    QCOMPARE(outcome.out, QByteArray("first row\nlast row\n"));
    QCOMPARE(outcome.err, QByteArray("strandel-cli: huge.txt: Cannot allocate memory\n"));
}

void CommandLineTest::streamsAreReadWhole_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("rows");

    QByteArray numbers;
    for (int i = 1; i <= 100000; ++i)
        numbers += QByteArray::number(i) + '\n';
    QByteArray million;
    for (int i = 0; i < 1000000; ++i)
        million += "line " + QByteArray::number(i) + '\n';
    // Paths that all name one.txt, in three spellings, so that a path cut short names nothing.
    QByteArray paths;
    QByteArray listedRows;
    for (int i = 0; i < 100000; ++i) {
        paths += i % 3 == 0 ? "one.txt\n" : i % 3 == 1 ? "./one.txt\n" : ".//one.txt\n";
        listedRows += "row\n";
    }
    const QString slowWriter = QStringLiteral("{ printf 'first\\n'; sleep 0.3; printf 'sec'; sleep 0.3; printf 'ond\\nthird\\n'; }");
    const QByteArray slowRows = "first\nsecond\nthird\n";

    QTest::newRow("a pipe through /dev/stdin") << QStringLiteral("printf 'abcdefgh\\n' | \"$CLI\" all-lines /dev/stdin")
                                               << QByteArray() << QByteArray("abcdefgh\n");
    QTest::newRow("100,000 lines through /dev/stdin")
        << QStringLiteral("seq 1 100000 | \"$CLI\" all-lines /dev/stdin") << QByteArray() << numbers;
    QTest::newRow("standard input given on") << QStringLiteral("\"$CLI\" all-lines /dev/stdin") << numbers << numbers;
    QTest::newRow("a million lines through a process substitution")
        << QStringLiteral("\"$CLI\" all-lines <(cat million.txt)")
        << QByteArray() << million;
    QTest::newRow("a slow writer through a process substitution")
        << QStringLiteral("\"$CLI\" all-lines <(%1)").arg(slowWriter) << QByteArray() << slowRows;
    // The writer holds the FIFO open before strandel-cli starts (the shell opens it, hands it to the
    // writer and closes its own): a FIFO without one gives nothing.
    QTest::newRow("a slow writer through a FIFO")
        << QStringLiteral("mkfifo fifo && exec 3<>fifo; %1 >&3 3>&- & exec 3>&-; \"$CLI\" all-lines one.txt fifo one.txt")
               .arg(slowWriter)
        << QByteArray() << "row\n" + slowRows + "row\n";
    QTest::newRow("a list of 100,000 paths through /dev/stdin")
        << QStringLiteral("\"$CLI\" all-lines --list /dev/stdin") << paths << listedRows;
    QTest::newRow("a UTF-16 stream keeps its mark")
        << QStringLiteral("printf '\\377\\376a\\000\\n\\000b\\000' | \"$CLI\" all-lines /dev/stdin") << QByteArray()
        << QByteArray("a\nb\n");
    // Lines by number read only the head they need, from the one descriptor the mark was checked on.
    QTest::newRow("lines by number through /dev/stdin")
        << QStringLiteral("seq 1 100000 | \"$CLI\" by-number 1,2,30000 /dev/stdin") << QByteArray()
        << QByteArray("1\n2\n30000\n");
}

// A pipe, a process substitution, standard input and a FIFO are read once, from one descriptor,
// until their writer closes: no byte is lost, however slowly the writer writes.
void CommandLineTest::streamsAreReadWhole()
{
    QFETCH(QString, script);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, rows);
#if defined(__SANITIZE_ADDRESS__)
    if (qstrcmp(QTest::currentDataTag(), "a list of 100,000 paths through /dev/stdin") == 0)
        QSKIP("Under AddressSanitizer each listed file costs about 6 ms, ten times its normal cost, so 100,000 of "
              "them outlast the two minutes a run may take here; the other streams are read under it.");
#endif
    TempFolder temp;
    temp.write("one.txt", "row\n");
    if (script.contains("million.txt"))
        temp.write("million.txt", rows);
    const CliOutcome outcome = runScript(script, temp.path(""), input);
    QVERIFY2(outcome.err.isEmpty(), outcome.err.constData());
    QCOMPARE(outcome.exitStatus, 0);
    QCOMPARE(outcome.out.size(), rows.size());
    QCOMPARE(outcome.out, rows);
}

// Standard input that is a socket: the system opens no socket by its name, so /dev/stdin is read
// through the descriptor the program was given.
void CommandLineTest::socketAsStandardInputIsReadWhole()
{
    int ends[2];
    QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
    TempFolder temp;
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(cliEnvironment(home));
    process.setWorkingDirectory(temp.path(""));
    process.setChildProcessModifier([end = ends[1]] { ::dup2(end, STDIN_FILENO); });
    process.start(kCli, {"all-lines", "/dev/stdin"});
    QVERIFY(process.waitForStarted());
    ::close(ends[1]);
    const QByteArray sent = "abcdefgh\nsecond line\n";
    QCOMPARE(::write(ends[0], sent.constData(), size_t(sent.size())), ssize_t(sent.size()));
    ::close(ends[0]);
    const CliOutcome outcome = outcomeOf(process);
    QVERIFY2(outcome.err.isEmpty(), outcome.err.constData());
    QCOMPARE(outcome.exitStatus, 0);
    QCOMPARE(outcome.out, sent);
}

// A file that a writer keeps appending to is read up to the size it had when it was opened: the
// read ends with whole lines of what was there, however long the writer goes on. Each time the
// program opens the file, the size is taken. The program takes its own just after its open, and
// on a busy machine the writer may append a block or two in between (a block every 4 ms); beyond
// those, the program's rows are never longer than the largest size taken.
void CommandLineTest::growingFileIsReadToItsSizeAtOpen()
{
    TempFolder temp;
    QByteArray block;
    for (int i = 0; i < 65536; ++i)
        block += "0123456789abcde\n"; // 1 MiB of 16-byte lines
    const QString path = temp.write("growing.txt", block);
    const int opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(opens >= 0);
    QVERIFY(::inotify_add_watch(opens, QFile::encodeName(path).constData(), IN_OPEN) >= 0);
    QFile appended(path);
    QVERIFY(appended.open(QIODevice::Append));
    std::atomic<bool> cliEnded{false};
    std::atomic<qint64> largestAtOpen{0};
    // About 250 MB/s, up to 1 GiB.
    std::thread writer([&] {
        for (int i = 0; i < 1024 && !cliEnded; ++i) {
            if (appended.write(block) != block.size() || !appended.flush())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    });
    std::thread watcher([&] {
        // Every open is queued by the time the program has ended: the queue is read to its end.
        char events[4096];
        for (;;) {
            const bool ended = cliEnded;
            pollfd ready{opens, POLLIN, 0};
            if (::poll(&ready, 1, 5) > 0 && ::read(opens, events, sizeof events) > 0)
                largestAtOpen = std::max<qint64>(largestAtOpen, QFileInfo(path).size());
            else if (ended)
                break;
        }
    });
    const CliOutcome outcome = runCli({"all-lines", "growing.txt"}, temp.path(""));
    cliEnded = true;
    writer.join();
    watcher.join();
    ::close(opens);
    appended.close();
    QFile::remove(path);
    QCOMPARE(outcome.exitStatus, 0);
    QVERIFY(outcome.out.size() >= block.size());
    const qint64 appendedWhileOpening = 4 * block.size();
    QVERIFY2(outcome.out.size() <= largestAtOpen + appendedWhileOpening,
        qPrintable(QStringLiteral("%1 bytes of rows, the file at most %2 at an open")
                .arg(outcome.out.size())
                .arg(qint64(largestAtOpen))));
    QCOMPARE(outcome.out.size() % 16, 0);
    QVERIFY(outcome.out.startsWith(block));
    QVERIFY(outcome.out.endsWith("0123456789abcde\n"));
}

QTEST_MAIN(CommandLineTest)
#include "tst_CommandLine.moc"
