#include "cli/CommandLineOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <array>

namespace strandel {

namespace {

struct CommandName {
    const char* name;
    CliCommand command;
    int arguments;
    const char* argumentNames;
};

constexpr std::array kCommands{
    CommandName{"all-lines", CliCommand::AllLines, 0, ""},
    CommandName{"containing", CliCommand::Containing, 1, "TEXT"},
    CommandName{"not-containing", CliCommand::NotContaining, 1, "TEXT"},
    CommandName{"by-number", CliCommand::ByNumber, 1, "LIST"},
    CommandName{"between", CliCommand::Between, 2, "X and Y"},
    CommandName{"text-set", CliCommand::TextSet, 1, "FILE"},
};

const QString kUsage = QStringLiteral("Usage: strandel-cli COMMAND [ARGUMENTS] [OPTIONS] [PATH...]\n");

const QString kDescription = QStringLiteral(
    "Pulls lines and pieces of text out of many text files at once, by the rules of the Strandel window.\n"
    "\n"
    "Commands:\n"
    "  all-lines            Every line of every file.\n"
    "  containing TEXT      Every line containing TEXT.\n"
    "  not-containing TEXT  Every line not containing TEXT.\n"
    "  by-number LIST       The lines numbered in LIST of every file, LIST as typed in the window\n"
    "                       (1,3,4).\n"
    "  between X Y          Every piece of text from X to Y, as often as the pair occurs, also\n"
    "                       across lines; X and Y themselves are left out unless --keep-x and\n"
    "                       --keep-y are given.\n"
    "  text-set FILE        Every line containing any text of FILE, one text a line, read as the\n"
    "                       text-set dialog loads a file: lines of spaces alone are skipped.\n"
    "\n"
    "Inputs:\n"
    "  Each PATH is a file, or a folder whose files of --extension are taken with those of all its\n"
    "  subfolders, level by level, as \"Add All Files In Folder\" takes them. The paths named in the\n"
    "  --list files follow the PATHs, one a line; empty lines are passed over. A path that names no\n"
    "  file is still taken, and reading it is reported as an error.\n");

const QString kEpilogue = QStringLiteral(
    "\n"
    "Output:\n"
    "  Without -o and --xlsx each result goes to standard output as one line of UTF-8 ending in LF;\n"
    "  with --source the path, a tab and the text. A piece between X and Y that spans lines spans\n"
    "  them there too. Errors and messages go to standard error, one line each, and the run goes on\n"
    "  after an error as the window does. A progress line is shown on standard error when it is a\n"
    "  terminal and the results are not written to the same terminal.\n"
    "\n"
    "Exit status:\n"
    "  0    Results were produced (a blank row counts).\n"
    "  1    No results.\n"
    "  2    An error was reported, a message was shown, or the arguments were wrong.\n"
    "  130  Stopped by Ctrl-C at the next file or line. The results written until then are whole\n"
    "       lines; a file of -o or --xlsx is written only when complete.\n"
    "\n"
    "Examples:\n"
    "  Lines with \"error\" in any case in the log files under /var/log, each after its file:\n"
    "    strandel-cli containing error -i -s --extension log /var/log\n"
    "  Lines 1 and 2 of every file in notes, without repeats, saved as the window's aligned text:\n"
    "    strandel-cli by-number 1,2 -d -o heads.txt notes\n"
    "  Every value between \"id=\" and \";\" in the files listed in files.txt, as a workbook:\n"
    "    strandel-cli between 'id=' ';' --list files.txt --xlsx ids.xlsx\n");

void addOptions(QCommandLineParser& parser)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.addOptions({
        {{QStringLiteral("s"), QStringLiteral("source")},
            QStringLiteral("Show the source path beside each result (\"Show source filename next to extracted "
                           "text\").")},
        {{QStringLiteral("d"), QStringLiteral("remove-duplicates")},
            QStringLiteral("Remove duplicate results (\"Remove duplicate results\"); with --source a result "
                           "repeats only with the same path.")},
        {{QStringLiteral("i"), QStringLiteral("ignore-case")},
            QStringLiteral("Ignore letter case (\"Turn off case sensitivity\"); case counts without it.")},
        {{QStringLiteral("b"), QStringLiteral("blank-row")},
            QStringLiteral("Insert a blank result for a file in which nothing was found (\"Insert blank line "
                           "if nothing found in file\").")},
        {QStringLiteral("keep-x"), QStringLiteral("between: keep X at the start of each piece.")},
        {QStringLiteral("keep-y"), QStringLiteral("between: keep Y at the end of each piece.")},
        {QStringLiteral("extension"),
            QStringLiteral("The extension of the files taken from a folder: txt, log, ... or * for every file "
                           "(the default)."),
            QStringLiteral("EXT"), QStringLiteral("*")},
        {QStringLiteral("list"),
            QStringLiteral("Add the paths of a list file, one a line, as \"Load List Of Files From Text File\" "
                           "reads it. May be given more than once."),
            QStringLiteral("FILE")},
        {{QStringLiteral("o"), QStringLiteral("output")},
            QStringLiteral("Write the results to FILE as \"Save Results As Text File\" does: aligned columns, "
                           "a header line, CR LF."),
            QStringLiteral("FILE")},
        {QStringLiteral("xlsx"),
            QStringLiteral("Write the results to FILE as the workbook of \"Save Results As Excel File\", "
                           "without opening it."),
            QStringLiteral("FILE")},
        {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")},
        {{QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Show the version.")},
    });
}

} // namespace

QString commandLineHelp()
{
    QCommandLineParser parser;
    addOptions(parser);
    // The parser's own text lists the options; the rest of the help is ours.
    const QString generated = parser.helpText();
    const qsizetype options = generated.indexOf(QStringLiteral("Options:\n"));
    return kUsage + kDescription + QLatin1Char('\n') + generated.mid(options).trimmed() + QLatin1Char('\n')
        + kEpilogue;
}

CliParse parseCommandLine(const QStringList& arguments)
{
    CliParse result;
    const auto wrong = [&result](const QString& error) {
        result.error = kCliName + QStringLiteral(": ") + error + QStringLiteral("\nTry 'strandel-cli --help'.\n");
        result.exitStatus = kExitTrouble;
        return result;
    };
    QCommandLineParser parser;
    addOptions(parser);
    if (!parser.parse(arguments))
        return wrong(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        result.output = commandLineHelp();
        return result;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        result.output = kCliName + QLatin1Char(' ') + QCoreApplication::applicationVersion() + QLatin1Char('\n');
        return result;
    }

    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return wrong(QStringLiteral("no command given."));
    const QString name = positional.takeFirst();
    const CommandName* command = nullptr;
    for (const CommandName& known : kCommands) {
        if (name == QLatin1String(known.name))
            command = &known;
    }
    if (!command)
        return wrong(QStringLiteral("unknown command '%1'.").arg(name));
    if (positional.size() < command->arguments)
        return wrong(QStringLiteral("%1 needs %2.").arg(name, QLatin1String(command->argumentNames)));
    if (command->command != CliCommand::Between
        && (parser.isSet(QStringLiteral("keep-x")) || parser.isSet(QStringLiteral("keep-y"))))
        return wrong(QStringLiteral("--keep-x and --keep-y belong to between."));

    CliRequest request;
    request.command = command->command;
    if (command->arguments >= 1)
        request.text = positional.takeFirst();
    if (command->arguments == 2)
        request.endText = positional.takeFirst();
    request.keepStart = parser.isSet(QStringLiteral("keep-x"));
    request.keepEnd = parser.isSet(QStringLiteral("keep-y"));
    request.paths = positional;
    request.listFiles = parser.values(QStringLiteral("list"));
    request.extension = parser.value(QStringLiteral("extension"));
    if (request.extension.isEmpty())
        return wrong(QStringLiteral("--extension needs an extension, or * for every file."));
    request.showSource = parser.isSet(QStringLiteral("source"));
    request.removeDuplicates = parser.isSet(QStringLiteral("remove-duplicates"));
    request.ignoreCase = parser.isSet(QStringLiteral("ignore-case"));
    request.blankRow = parser.isSet(QStringLiteral("blank-row"));
    request.textFile = parser.value(QStringLiteral("output"));
    request.workbookFile = parser.value(QStringLiteral("xlsx"));
    if (parser.isSet(QStringLiteral("output")) && request.textFile.isEmpty())
        return wrong(QStringLiteral("-o needs a file name."));
    if (parser.isSet(QStringLiteral("xlsx")) && request.workbookFile.isEmpty())
        return wrong(QStringLiteral("--xlsx needs a file name."));
    result.request = request;
    return result;
}

} // namespace strandel
