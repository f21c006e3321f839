// Writes the manual page of a program from its own --help and --version, so that the page never
// says other than the help:
//
//   strandel_help_to_man PROGRAM OUTPUT.1
//
// The help's shape: "Usage: ..." first, then a paragraph that describes the program, then
// sections headed "Title:". In a section a line "  TERM  text" (two spaces, a term, two or more
// spaces) starts an entry and deeper lines go on with it; a line of two spaces and prose is a
// paragraph; a deeper line outside an entry is an example, shown as typed.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace {

QString runProgram(const QString& program, const QString& argument)
{
    QProcess process;
    process.start(program, {argument});
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "help_to_man: %s %s failed\n", qPrintable(program), qPrintable(argument));
        std::exit(1);
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Text as the page's typesetter reads it: a backslash and a hyphen stand for themselves, and a
// line never starts with a control character.
QString escaped(QString text)
{
    text.replace(QLatin1Char('\\'), QLatin1String("\\e"));
    text.replace(QLatin1Char('-'), QLatin1String("\\-"));
    if (text.startsWith(QLatin1Char('.')) || text.startsWith(QLatin1Char('\'')))
        text.prepend(QLatin1String("\\&"));
    return text;
}

int indentOf(const QString& line)
{
    int spaces = 0;
    while (spaces < line.size() && line[spaces] == QLatin1Char(' '))
        ++spaces;
    return spaces;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: help_to_man PROGRAM OUTPUT\n");
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    const QString name = QFileInfo(program).fileName();
    const QStringList help = runProgram(program, QStringLiteral("--help")).split(QLatin1Char('\n'));
    const QString version = runProgram(program, QStringLiteral("--version")).trimmed();

    QStringList page;
    page << QStringLiteral(".TH \"%1\" \"1\" \"\" \"%2\" \"User Commands\"").arg(name.toUpper(), escaped(version));
    int line = 0;
    const QString usagePrefix = QStringLiteral("Usage: ") + name;
    QStringList synopsis;
    while (line < help.size() && help[line].startsWith(QStringLiteral("Usage: "))) {
        synopsis << help[line].mid(usagePrefix.size()).trimmed();
        ++line;
    }
    QStringList description;
    while (line < help.size() && !help[line].isEmpty())
        description << help[line++];
    QString summary = description.value(0);
    summary = summary.left(summary.indexOf(QRegularExpression(QStringLiteral("[,.]"))));
    if (!summary.isEmpty())
        summary[0] = summary[0].toLower();
    page << QStringLiteral(".SH NAME") << name + QStringLiteral(" \\- ") + escaped(summary);
    page << QStringLiteral(".SH SYNOPSIS");
    for (const QString& usage : synopsis)
        page << QStringLiteral(".B ") + name << escaped(usage) << QStringLiteral(".br");
    page << QStringLiteral(".SH DESCRIPTION");
    for (const QString& text : description)
        page << escaped(text);

    static const QRegularExpression heading(QStringLiteral("^([A-Z][^:]*):$"));
    static const QRegularExpression entry(QStringLiteral("^  (\\S.*?)  +(\\S.*)$"));
    bool inEntry = false;
    bool inExample = false;
    const auto endExample = [&] {
        if (inExample)
            page << QStringLiteral(".fi") << QStringLiteral(".RE");
        inExample = false;
    };
    for (; line < help.size(); ++line) {
        const QString& text = help[line];
        if (text.trimmed().isEmpty()) {
            endExample();
            inEntry = false;
            continue;
        }
        const QRegularExpressionMatch title = heading.match(text);
        if (title.hasMatch()) {
            endExample();
            inEntry = false;
            page << QStringLiteral(".SH ") + escaped(title.captured(1).toUpper());
            continue;
        }
        const QRegularExpressionMatch item = entry.match(text);
        if (item.hasMatch() && indentOf(text) == 2) {
            endExample();
            page << QStringLiteral(".TP") << QStringLiteral(".B ") + escaped(item.captured(1))
                 << escaped(item.captured(2));
            inEntry = true;
        } else if (indentOf(text) > 2 && inEntry) {
            page << escaped(text.trimmed());
        } else if (indentOf(text) > 2) {
            if (!inExample)
                page << QStringLiteral(".RS") << QStringLiteral(".nf");
            inExample = true;
            page << escaped(text.trimmed());
        } else {
            const bool newParagraph = inEntry || inExample;
            endExample();
            if (newParagraph)
                page << QStringLiteral(".PP");
            inEntry = false;
            page << escaped(text.trimmed());
        }
    }
    endExample();

    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!QFileInfo(out.fileName()).dir().mkpath(QStringLiteral(".")) || !out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "help_to_man: cannot write %s\n", argv[2]);
        return 1;
    }
    out.write((page.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return 0;
}
