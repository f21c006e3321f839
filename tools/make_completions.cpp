// Writes the shell completions of strandel-cli from its own option table, the table that --help
// and so the manual page are made from, so that the three never differ:
//
//   strandel_make_completions OUTPUT_FOLDER
//
// gives OUTPUT_FOLDER/strandel-cli (bash), OUTPUT_FOLDER/_strandel-cli (zsh) and
// OUTPUT_FOLDER/strandel-cli.fish.
#include "cli/CommandLineOptions.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>

using namespace strandel;

namespace {

// One-letter names get one dash and longer names two, so "v" gives "-v" and "list" gives "--list".
QString dashed(const QString& name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// The first sentence of a description, for the shells that show one beside each option.
QString summary(const QString& description)
{
    // The cut is at the first ". ", so a period inside a word such as "e.g." does not end the
    // summary. "Reads FILE. May repeat." gives "Reads FILE", and "Shows help." loses its final
    // period to give "Shows help".
    const qsizetype end = description.indexOf(QStringLiteral(". "));
    QString text = end < 0 ? description : description.left(end);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// Only the exact value name FILE completes file names; any other value name is left for the user
// to type.
bool takesFile(const CliOptionRow& option)
{
    return option.valueName == QLatin1String("FILE");
}

QString bashScript()
{
    QStringList words;
    QStringList fileOptions;
    QStringList valueOptions;
    // Every spelling of every option becomes a completion word, and each spelling is also sorted
    // by the kind of value it takes.
    for (const CliOptionRow& option : commandLineOptions()) {
        for (const QString& name : option.names) {
            words << dashed(name);
            if (takesFile(option))
                fileOptions << dashed(name);
            else if (!option.valueName.isEmpty())
                valueOptions << dashed(name);
        }
    }
    // The previous word is checked first: after a FILE option bash offers files, and after another
    // value option it offers nothing. Otherwise a word starting with "-" completes options, the
    // first word completes commands and any later word completes files.
    return QStringLiteral(
               "# bash completion of strandel-cli, made from its option table.\n"
               "_strandel_cli()\n"
               "{\n"
               "    local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
               "    case \"$prev\" in\n"
               "        %1) COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n"
               "        %2) COMPREPLY=(); return ;;\n"
               "    esac\n"
               "    if [[ \"$cur\" == -* ]]; then\n"
               "        COMPREPLY=($(compgen -W '%3' -- \"$cur\"))\n"
               "    elif [[ $COMP_CWORD -eq 1 ]]; then\n"
               "        COMPREPLY=($(compgen -W '%4' -- \"$cur\"))\n"
               "    else\n"
               "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
               "    fi\n"
               "}\n"
               "complete -o filenames -F _strandel_cli strandel-cli\n")
        .arg(fileOptions.join(QLatin1Char('|')), valueOptions.join(QLatin1Char('|')), words.join(QLatin1Char(' ')),
            commandLineCommands().join(QLatin1Char(' ')));
}

QString zshScript()
{
    QString text = QStringLiteral("#compdef strandel-cli\n# zsh completion of strandel-cli, made from its option table.\n"
                                  "_arguments -s \\\n");
    for (const CliOptionRow& option : commandLineOptions()) {
        QString description = summary(option.description);
        // Inside a single-quoted _arguments spec, a quote is written as close-quote, escaped
        // quote, reopen. Brackets and colons are swapped out because zsh reads them as the end of
        // the description and as field separators.
        description.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
        description.replace(QLatin1Char('['), QLatin1Char('('));
        description.replace(QLatin1Char(']'), QLatin1Char(')'));
        description.replace(QLatin1Char(':'), QLatin1Char(','));
        // A flag gets no action, a FILE option gets ":FILE:_files", and any other value gets
        // ":NAME: ", whose blank action leaves the value to be typed.
        const QString action = option.valueName.isEmpty() ? QString()
            : takesFile(option)                           ? QStringLiteral(":") + option.valueName + QStringLiteral(":_files")
                                                          : QStringLiteral(":") + option.valueName + QStringLiteral(": ");
        QStringList names;
        for (const QString& name : option.names)
            names << dashed(name);
        const QString spelled = names.size() == 1 ? names.first() : QStringLiteral("{") + names.join(QLatin1Char(',')) + QLatin1Char('}');
        // --list and --extension may be given more than once.
        const bool repeated = option.names.contains(QStringLiteral("list")) || option.names.contains(QStringLiteral("extension"));
        // For names {"o","output"}, value FILE and the description "Writes to FILE. …", this gives
        // {-o,--output}'[Writes to FILE]:FILE:_files'. zsh brace-expands the braces into one spec
        // for each spelling, and a leading '*' lets the option be offered again.
        text += QStringLiteral("  ") + (repeated ? QStringLiteral("'*'") : QString()) + spelled + QStringLiteral("'[")
            + description + QLatin1Char(']') + action + QStringLiteral("' \\\n");
    }
    text += QStringLiteral("  '1:command:(") + commandLineCommands().join(QLatin1Char(' ')) + QStringLiteral(")' \\\n")
        + QStringLiteral("  '*:path:_files'\n");
    return text;
}

// Commands are offered only while no subcommand has been typed, and -f keeps files out of that
// list.
QString fishScript()
{
    QString text = QStringLiteral("# fish completion of strandel-cli, made from its option table.\n"
                                  "complete -c strandel-cli -n __fish_use_subcommand -f -a '")
        + commandLineCommands().join(QLatin1Char(' ')) + QStringLiteral("'\n");
    for (const CliOptionRow& option : commandLineOptions()) {
        QString line = QStringLiteral("complete -c strandel-cli");
        // -s gives a short name and -l a long one. -r -F requires a value and completes files,
        // while -x requires a value but offers no files.
        for (const QString& name : option.names)
            line += (name.size() == 1 ? QStringLiteral(" -s ") : QStringLiteral(" -l ")) + name;
        if (takesFile(option))
            line += QStringLiteral(" -r -F");
        else if (!option.valueName.isEmpty())
            line += QStringLiteral(" -x");
        QString description = summary(option.description);
        // Backslashes are doubled before quotes are escaped, so the backslashes added for quotes
        // are not doubled again.
        description.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        description.replace(QLatin1Char('\''), QStringLiteral("\\'"));
        text += line + QStringLiteral(" -d '") + description + QStringLiteral("'\n");
    }
    return text;
}

bool write(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0) {
        std::fprintf(stderr, "make_completions: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_completions OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    // The && chain stops at the first failed write, so later files are not written and the exit
    // status is 1, which is distinct from 2 for wrong usage.
    const bool written = write(folder + QStringLiteral("strandel-cli"), bashScript())
        && write(folder + QStringLiteral("_strandel-cli"), zshScript())
        && write(folder + QStringLiteral("strandel-cli.fish"), fishScript());
    return written ? 0 : 1;
}
