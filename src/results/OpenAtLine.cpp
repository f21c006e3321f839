/*
 * Turns a results row into a started editor process. open checks the row, builds a ProgramStart
 * from the user's saved command with startFromCommand, falls back to the desktop's default
 * application with startFromDesktopEntry when that gives nothing, and hands the program and
 * arguments to the shell. Each failure is shown in a box, the command rendered by shownCommand.
 * The command is read from the window settings on each open, and askForEditorCommand writes it
 * back trimmed. Rows count lines from 0; every editor argument counts them from 1.
 */
#include "results/OpenAtLine.h"

#include <QFileInfo>
#include <QProcess>

namespace strandel {

namespace {

// A row line of 41 gives "42"; a row without a line gives "1", so %l always has a number to put
// in.
QString lineArgument(qint64 line)
{
    return QString::number(line == ReportList::kNoLine ? 1 : line + 1);
}

// %f, %l and %% of one argument, replaced in one pass: what a replacement puts in is not read again.
QString withPlaceholders(const QString& argument, const QString& path, const QString& line, bool& hadFile)
{
    QString result;
    for (qsizetype i = 0; i < argument.size(); ++i) {
        // next is null only at the last character, so a trailing lone "%" is copied as it is.
        const QChar next = i + 1 < argument.size() ? argument[i + 1] : QChar();
        if (argument[i] != QLatin1Char('%') || next.isNull()) {
            result += argument[i];
            continue;
        }
        if (next == QLatin1Char('f')) {
            result += path;
            hadFile = true;
        } else if (next == QLatin1Char('l')) {
            result += line;
        } else if (next == QLatin1Char('%')) {
            result += QLatin1Char('%');
        } else {
            result += argument[i];
            continue;
        }
        // Steps over the code letter just replaced, so "%%l" gives "%l" and not the line number.
        ++i;
    }
    return result;
}

// The arguments of an Exec line: separated by blanks, a double-quoted argument taking blanks and
// its backslash escapes (of ", `, $ and \). Nothing for a line whose quote is never closed.
std::optional<QStringList> execArguments(const QString& exec)
{
    QStringList arguments;
    QString current;
    // inArgument marks a started argument apart from current's text, so "" still yields an empty
    // argument while runs of blanks yield none.
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        // Inside quotes a backslash takes whatever character follows; a backslash that ends the
        // line is kept as it is.
        if (quoted) {
            if (c == QLatin1Char('"'))
                quoted = false;
            else if (c == QLatin1Char('\\') && i + 1 < exec.size())
                current += exec[++i];
            else
                current += c;
            continue;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inArgument)
                arguments << std::exchange(current, QString());
            inArgument = false;
            continue;
        }
        inArgument = true;
        // A quote inside a word joins that word, so a"b c" gives the single argument ab c.
        if (c == QLatin1Char('"'))
            quoted = true;
        else
            current += c;
    }
    // An unclosed quote gives nullopt, which startFromDesktopEntry treats like an empty Exec line.
    if (quoted)
        return std::nullopt;
    if (inArgument)
        arguments << current;
    return arguments;
}

// How an editor the desktop may name takes a file and a line.
QStringList fileAtLine(const QString& program, const QString& path, qint64 line)
{
    // Without a line, no editor-specific option is added.
    if (line == ReportList::kNoLine)
        return {path};
    const QString number = QString::number(line + 1);
    if (program == QLatin1String("kate"))
        return {QStringLiteral("-l"), number, path};
    // These editors take the file and line as one argument, e.g. "-g", "/tmp/a.txt:42".
    if (program == QLatin1String("code") || program == QLatin1String("code-insiders")
        || program == QLatin1String("codium"))
        return {QStringLiteral("-g"), path + QLatin1Char(':') + number};
    if (program == QLatin1String("mousepad"))
        return {QStringLiteral("--line"), number, path};
    for (const char* plus : {"gedit", "gnome-text-editor", "xed", "pluma", "vim", "nvim", "vi", "gvim"}) {
        if (program == QLatin1String(plus))
            return {QLatin1Char('+') + number, path};
    }
    // Unknown programs get the file alone, without the line.
    return {path};
}

bool isFileCode(const QString& argument)
{
    // The plural codes (%F, %U) are treated like the single ones: one file is passed either way.
    return argument == QLatin1String("%f") || argument == QLatin1String("%F") || argument == QLatin1String("%u")
        || argument == QLatin1String("%U");
}

const QString kEditorTitle = QStringLiteral("Open at Line");

} // namespace

std::optional<ProgramStart> startFromCommand(const QString& command, const QString& path, qint64 line)
{
    // A blank command splits into nothing and gives nullopt, which open takes as "no command set".
    const QStringList split = QProcess::splitCommand(command);
    if (split.isEmpty())
        return std::nullopt;
    const QString number = lineArgument(line);
    bool hadFile = false;
    QStringList arguments;
    // hadFile is shared by all arguments, so one %f anywhere keeps the path from being appended
    // again.
    for (const QString& argument : split)
        arguments << withPlaceholders(argument, path, number, hadFile);
    if (!hadFile)
        arguments << path;
    // The program is whatever the first argument became after replacement, so a command starting
    // with %f runs the file itself.
    const QString program = arguments.takeFirst();
    return ProgramStart{program, arguments};
}

std::optional<ProgramStart> startFromDesktopEntry(
    const DesktopApplication& application, const QString& path, qint64 line, const QStringList& terminal)
{
    const std::optional<QStringList> exec = execArguments(application.exec);
    if (!exec || exec->isEmpty())
        return std::nullopt;
    // Only the file name is compared, so "/usr/bin/kate" matches "kate" in fileAtLine.
    const QString program = QFileInfo(exec->first()).fileName();
    QStringList command;
    bool placed = false;
    for (const QString& argument : *exec) {
        if (isFileCode(argument)) {
            // Only the first file code gets the file; later ones are dropped so it is never passed
            // twice.
            if (!placed)
                command << fileAtLine(program, path, line);
            placed = true;
        } else if (argument.size() == 2 && argument[0] == QLatin1Char('%') && argument[1] != QLatin1Char('%')) {
            continue; // %i, %c, %k and the deprecated codes stand for nothing here
        } else {
            command << QString(argument).replace(QLatin1String("%%"), QLatin1String("%"));
        }
    }
    if (!placed)
        command << fileAtLine(program, path, line);
    // The terminal prefix is added only when the entry asks for a terminal and one is known;
    // otherwise the program runs without one.
    if (application.terminal && !terminal.isEmpty())
        command = terminal + command;
    // command is never empty here, since fileAtLine always yields at least the path.
    const QString first = command.takeFirst();
    return ProgramStart{first, command};
}

QString shownCommand(const ProgramStart& start)
{
    QStringList shown;
    for (const QString& argument : QStringList{start.program} + start.arguments) {
        // An empty argument is not plain, so it shows as "" and stays visible.
        const bool plain = !argument.isEmpty()
            && std::none_of(argument.begin(), argument.end(), [](QChar c) {
                   return c.isSpace() || c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('\\');
               });
        if (plain) {
            shown << argument;
            continue;
        }
        QString quoted = argument;
        // Backslashes are doubled before quotes are escaped, so the backslash added before each
        // quote is not doubled again.
        quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        shown << QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    return shown.join(QLatin1Char(' '));
}

bool OpenAtLine::canOpen(const ReportList& results, qsizetype row)
{
    // The bounds are checked before sourcePath is asked for the row.
    return row >= 0 && row < results.rowCount() && !results.sourcePath(row).isEmpty();
}

QString OpenAtLine::editorCommand() const
{
    return windowState_.get(kEditorCommandKey, QString());
}

void OpenAtLine::open(const ReportList& results, qsizetype row)
{
    if (!canOpen(results, row)) {
        boxes_.show(
            QStringLiteral("This row comes from no file."), kEditorTitle, MessageIcon::None, MessageButtons::Ok);
        return;
    }
    const QString path = results.sourcePath(row).toString();
    const qint64 line = results.line(row);
    const QString command = editorCommand();
    // A saved command that yields nothing leads to the desktop entry, so an empty setting means
    // the default application.
    std::optional<ProgramStart> start = startFromCommand(command, path, line);
    if (!start)
        start = startFromDesktopEntry(shell_.defaultApplication(path), path, line, shell_.terminalCommand());
    if (!start) {
        boxes_.show(QStringLiteral("No editor command is set, and the desktop names no application for this "
                                   "file.\r\n\r\nFile: %1\r\n\r\nSet one with \"%2\" in the menu of the results list.")
                        .arg(path, kSetEditorCommandCaption),
            kEditorTitle, MessageIcon::Warning, MessageButtons::Ok);
        return;
    }
    // A false return from startProgram is reported with the full command, so the user can see what
    // was tried.
    if (!shell_.startProgram(start->program, start->arguments)) {
        boxes_.show(QStringLiteral("The editor could not be started.\r\n\r\nCommand: %1\r\nFile: %2")
                        .arg(shownCommand(*start), path),
            kEditorTitle, MessageIcon::Warning, MessageButtons::Ok);
    }
}

void OpenAtLine::askForEditorCommand()
{
    const QString answer = boxes_.input(
        QStringLiteral("The command that opens a file at a line: %f stands for the file, %l for the line.\r\n"
                       "For example: kate -l %l %f\r\n\r\n"
                       "Leave it empty to use the desktop's default application."),
        editorCommand());
    // A null answer is a cancel and changes nothing; an empty but non-null answer is saved and
    // clears the command.
    if (answer.isNull())
        return;
    // Trimming turns a blank answer into an empty command, which startFromCommand rejects,
    // returning to the desktop default.
    windowState_.save(kEditorCommandKey, answer.trimmed());
}

} // namespace strandel
