/*
 * Turns the arguments of strandel-cli into a CliRequest, or into a help, version or error text
 * with its exit status. One table of commands and one of options feed both the parser and the help
 * text, so --help lists exactly the options the parser accepts. parseCommandLine checks in a fixed
 * order: parser errors first, then --help and --version, then the refused grep options, then the
 * command, its arguments and the options that depend on it. Each check returns at once, so an
 * invocation gets at most one error message.
 */
#include "cli/CommandLineOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <array>

namespace strandel {

namespace {

// One row for each command: the name typed, the command it stands for, how many positional
// arguments it takes from the front of the list, and the words used in the "needs" message when
// they are missing.
struct CommandName {
    const char* name;
    CliCommand command;
    int arguments;
    const char* argumentNames;
};

// The order here is the order commandLineCommands gives. Names are matched exactly and with case
// counting, so "All-Lines" is an unknown command.
constexpr std::array kCommands{
    CommandName{"all-lines", CliCommand::AllLines, 0, ""},
    CommandName{"containing", CliCommand::Containing, 1, "TEXT"},
    CommandName{"not-containing", CliCommand::NotContaining, 1, "TEXT"},
    CommandName{"by-number", CliCommand::ByNumber, 1, "LIST"},
    CommandName{"between", CliCommand::Between, 2, "X and Y"},
    CommandName{"text-set", CliCommand::TextSet, 1, "FILE"},
    CommandName{"pattern", CliCommand::Pattern, 1, "REGEX"},
};

const QString kUsage = QStringLiteral("Usage: strandel-cli COMMAND [ARGUMENTS] [OPTIONS] [PATH...]\n");

// The description and epilogue are placed on either side of the options section that
// QCommandLineParser generates. Their text has to be kept in step with the checks in
// parseCommandLine by hand.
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
    "  pattern REGEX        Every match of the regular expression REGEX (PCRE2, Unicode-aware) in\n"
    "                       each line, as \"Extract By Pattern\" finds it: the whole match, or\n"
    "                       each group as a column of its own, the columns separated by tabs;\n"
    "                       with --multiline across the lines of each file.\n"
    "\n"
    "Inputs:\n"
    "  Each PATH is a file, or a folder whose files of --extension are taken with those of all its\n"
    "  subfolders, level by level, as \"Add All Files In Folder\" takes them. The paths named in the\n"
    "  --list files follow the PATHs, one a line; empty lines are passed over. A PATH of - is\n"
    "  standard input, read as one file and shown as (standard input); --list - reads the list from\n"
    "  standard input. Without PATH and --list, standard input is read when it is a pipe, a FIFO, a\n"
    "  socket or a file, else the current folder is searched. A path that names no file is reported\n"
    "  on standard error, and the run goes on.\n");

const QString kEpilogue = QStringLiteral(
    "\n"
    "Output:\n"
    "  Without --save and --xlsx each result goes to standard output as one line of UTF-8 ending in\n"
    "  LF (NUL with -0); with --source the path, a tab and the text. A piece between X and Y that\n"
    "  spans lines spans them there too. A file that cannot be read is one line on standard error,\n"
    "  strandel-cli: PATH: reason, and gives no row on standard output; --save and --xlsx hold what\n"
    "  the window's exports hold. Other errors and messages go to standard error, one line each, and\n"
    "  the run goes on after an error as the window does. A progress line is shown on standard error\n"
    "  when it is a terminal and the results are not written to the same terminal.\n"
    "\n"
    "Exit status:\n"
    "  0    Results were produced (a blank row counts).\n"
    "  1    No results.\n"
    "  2    An error was reported, a file could not be read or saved, a message was shown, or the\n"
    "       arguments were wrong.\n"
    "  130  Stopped by SIGINT (Ctrl-C), 143 by SIGTERM, 129 by SIGHUP, at the next file or line.\n"
    "       The results written until then are whole lines; the files of --save and --xlsx are left\n"
    "       as they were. A second signal ends the program at once.\n"
    "\n"
    "Examples:\n"
    "  Lines with \"error\" in any case in the log files under /var/log, each after its file:\n"
    "    strandel-cli containing error -i -s --extension log /var/log\n"
    "  Lines 1 and 2 of every file in notes, without repeats, saved as the window's aligned text:\n"
    "    strandel-cli by-number 1,2 -d --save heads.txt notes\n"
    "  Every value between \"id=\" and \";\" in the files listed in files.txt, as a workbook:\n"
    "    strandel-cli between 'id=' ';' --list files.txt --xlsx ids.xlsx\n");

// Each row is brace-initialised in CliOptionRow's member order: the names, then the value name,
// then the description. A row with an empty value name becomes a switch, and one with a value name
// takes a value.
QList<CliOptionRow> makeOptionTable()
{
    return {
        {{"s", "source"}, {}, "Show the source path beside each result (\"Show source filename next to extracted text\")."},
        {{"d", "remove-duplicates"}, {},
            "Remove duplicate results (\"Remove duplicate results\"); with --source a result repeats only with the same "
            "path. text-set turns it round, as its window does: without -d a result already listed is left out, with "
            "-d a line is listed once for each text of the set it contains."},
        {{"i", "ignore-case"}, {}, "Ignore letter case (\"Turn off case sensitivity\"); case counts without it."},
        {{"b", "blank-row"}, {},
            "Insert a blank result for a file in which nothing was found (\"Insert blank line if nothing found in "
            "file\")."},
        {{"keep-x"}, {}, "between: keep X at the start of each piece."},
        {{"keep-y"}, {}, "between: keep Y at the end of each piece."},
        {{"multiline"}, {},
            "pattern: match the whole text of each file (\"Match across lines\"): ^ and $ match at every line, and a "
            "match may span lines. Each result's line is the one where its match begins."},
        {{"n", "line-number"}, {},
            "Print the line number of each result (from 1: the line of its file where it starts) and a tab before "
            "it. --save and --xlsx get the \"Line\" column of the window's \"Show line number\"."},
        {{"c", "count"}, {}, "Print the number of results of each file read instead of the results: PATH:COUNT, the "
                             "count alone when there is one input."},
        {{"l", "files-with-matches"}, {}, "Print the path of each file with at least one result instead of the results."},
        {{"0", "null"}, {}, "End every result, count or path with NUL instead of a line feed."},
        {{"j", "threads"}, "N", "Read with N workers (1 to 64); by default one per core, up to four."},
        {{"extension"}, "EXT",
            "The extension of the files taken from a folder: txt, log, ... or * for every file (the default). May be "
            "given more than once: a file of any of them is taken."},
        {{"hidden"}, {}, "Also take the files whose names begin with a dot from a folder."},
        {{"g", "glob"}, "GLOB",
            "Take from a folder only the files whose path below it matches GLOB (a GLOB without / matches the "
            "name); !GLOB leaves the matching files out. Letter case counts. May be given more than once; the last "
            "GLOB that matches decides."},
        {{"iglob"}, "GLOB", "As --glob, ignoring letter case."},
        {{"list"}, "FILE",
            "Add the paths of a list file, one a line, as \"Load List Of Files From Text File\" reads it; - reads "
            "standard input. May be given more than once."},
        {{"save", "output"}, "FILE",
            "Write the results to FILE as \"Save Results As Text File\" does: aligned columns, a header line, CR LF."},
        {{"xlsx"}, "FILE", "Write the results to FILE as the workbook of \"Save Results As Excel File\", without opening it."},
        {{"h", "help"}, {}, "Show this help."},
        {{"V", "version"}, {}, "Show the version."},
    };
}

void addOptions(QCommandLineParser& parser)
{
    // Compacted short options let "-id" mean "-i -d". This only works because every short name in
    // the table is a single character.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    // Options after the first positional argument are still parsed, so "containing x file -i" sets
    // -i instead of treating "-i" as a path.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    for (const CliOptionRow& row : commandLineOptions())
        parser.addOption(QCommandLineOption(row.names, row.description, row.valueName));
    // grep's -o and -v mean other things; they are refused with a pointer to what is meant.
    for (const char* refused : {"o", "v"}) {
        // The hidden -o and -v are registered only so that parse() accepts them. parseCommandLine
        // then refuses them with a pointer to what is meant, instead of the parser's generic
        // unknown-option error.
        QCommandLineOption option(QString::fromLatin1(refused));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

} // namespace

const QList<CliOptionRow>& commandLineOptions()
{
    // The table is built on the first call and reused after that. The reference returned stays
    // valid for the rest of the program.
    static const QList<CliOptionRow> table = makeOptionTable();
    return table;
}

QStringList commandLineCommands()
{
    QStringList names;
    for (const CommandName& command : kCommands)
        names << QLatin1String(command.name);
    return names;
}

QString commandLineHelp()
{
    QCommandLineParser parser;
    addOptions(parser);
    // The parser's own text lists the options; the rest of the help is ours.
    const QString generated = parser.helpText();
    // The generated text begins with the parser's own usage lines. Everything before "Options:" is
    // dropped in favour of kUsage and kDescription.
    const qsizetype options = generated.indexOf(QStringLiteral("Options:\n"));
    return kUsage + kDescription + QLatin1Char('\n') + generated.mid(options).trimmed() + QLatin1Char('\n')
        + kEpilogue;
}

CliParse parseCommandLine(const QStringList& arguments)
{
    CliParse result;
    // Every error path goes through here. It sets exit status 2 and a one-line message with a
    // hint, and returns result with no request. The caller therefore prints error and exits
    // instead of running anything.
    const auto wrong = [&result](const QString& error) {
        result.error = kCliName + QStringLiteral(": ") + error + QStringLiteral("\nTry 'strandel-cli --help'.\n");
        result.exitStatus = kExitTrouble;
        return result;
    };
    QCommandLineParser parser;
    addOptions(parser);
    // The first element of arguments is taken as the program's name and skipped. The parser itself
    // reports unknown options and missing option values.
    if (!parser.parse(arguments))
        return wrong(parser.errorText());
    // Help and version win over everything after them. For example, "strandel-cli --help -o"
    // prints the help with status 0 instead of the -o error.
    if (parser.isSet(QStringLiteral("help"))) {
        result.output = commandLineHelp();
        return result;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        result.output = kCliName + QLatin1Char(' ') + QCoreApplication::applicationVersion() + QLatin1Char('\n');
        return result;
    }
    if (parser.isSet(QStringLiteral("o")))
        return wrong(QStringLiteral("-o is not an option: write the aligned text file with --save FILE; for only the "
                                    "matched text of each line, as grep -o gives it, use the between command."));
    if (parser.isSet(QStringLiteral("v")))
        return wrong(QStringLiteral("-v is not an option: for the lines without a text use not-containing TEXT; the "
                                    "version is -V."));

    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return wrong(QStringLiteral("no command given."));
    // The first positional argument is always the command. Options may come before it, such as
    // "strandel-cli -i containing x".
    const QString name = positional.takeFirst();
    const CommandName* command = nullptr;
    for (const CommandName& known : kCommands) {
        if (name == QLatin1String(known.name))
            command = &known;
    }
    if (!command)
        return wrong(QStringLiteral("unknown command '%1'.").arg(name));
    // Extra positional arguments are never an error here, because they become paths. Too few is an
    // error: "between id=" gives 1 < 2 and "between needs X and Y.".
    if (positional.size() < command->arguments)
        return wrong(QStringLiteral("%1 needs %2.").arg(name, QLatin1String(command->argumentNames)));
    // A command-specific option given to another command is refused rather than ignored, so
    // "containing x --keep-x" exits with status 2.
    if (command->command != CliCommand::Between
        && (parser.isSet(QStringLiteral("keep-x")) || parser.isSet(QStringLiteral("keep-y"))))
        return wrong(QStringLiteral("--keep-x and --keep-y belong to between."));
    if (command->command != CliCommand::Pattern && parser.isSet(QStringLiteral("multiline")))
        return wrong(QStringLiteral("--multiline belongs to pattern."));

    CliRequest request;
    request.command = command->command;
    // The command's arguments are taken from the front in order, and whatever follows is the
    // paths. For "between id= ; a.txt b.txt", text is "id=", endText is ";" and paths are a.txt
    // and b.txt.
    if (command->arguments >= 1)
        request.text = positional.takeFirst();
    if (command->arguments == 2)
        request.endText = positional.takeFirst();
    request.keepStart = parser.isSet(QStringLiteral("keep-x"));
    request.keepEnd = parser.isSet(QStringLiteral("keep-y"));
    request.multiline = parser.isSet(QStringLiteral("multiline"));
    request.paths = positional;
    request.listFiles = parser.values(QStringLiteral("list"));
    const QString standardInput = QStringLiteral("-");
    // "-" counts once as a path and once as a list file, so "- --list -" gives 2 and is refused.
    // One "-" alone is accepted.
    if (request.paths.count(standardInput) + request.listFiles.count(standardInput) > 1)
        return wrong(QStringLiteral("standard input (-) can be read only once."));
    request.extensions = parser.values(QStringLiteral("extension"));
    // Without --extension every file in a folder is taken. This sets the same "*" that CliRequest
    // already starts with.
    if (request.extensions.isEmpty())
        request.extensions = QStringList{QStringLiteral("*")};
    // "--extension=" yields an empty value. It is refused, since it would match no useful
    // extension. An empty and a null QString compare equal, so either form is caught.
    if (request.extensions.contains(QString()))
        return wrong(QStringLiteral("--extension needs an extension, or * for every file."));
    request.dotFiles = parser.isSet(QStringLiteral("hidden"));
    request.globs = parser.values(QStringLiteral("glob"));
    request.caselessGlobs = parser.values(QStringLiteral("iglob"));
    request.showSource = parser.isSet(QStringLiteral("source"));
    request.removeDuplicates = parser.isSet(QStringLiteral("remove-duplicates"));
    request.ignoreCase = parser.isSet(QStringLiteral("ignore-case"));
    request.blankRow = parser.isSet(QStringLiteral("blank-row"));
    // When an option is given more than once, value() returns its last value, so "--save a --save
    // b" writes b. --output is the same option under its second name.
    request.textFile = parser.value(QStringLiteral("save"));
    request.workbookFile = parser.value(QStringLiteral("xlsx"));
    // isSet together with an empty value means the option was given as "--save=" or with an empty
    // argument. A missing value is already a parse() error.
    if (parser.isSet(QStringLiteral("save")) && request.textFile.isEmpty())
        return wrong(QStringLiteral("--save needs a file name."));
    if (parser.isSet(QStringLiteral("xlsx")) && request.workbookFile.isEmpty())
        return wrong(QStringLiteral("--xlsx needs a file name."));
    // Checked before listing is set, so the later assignment never silently overrides the earlier
    // one.
    if (parser.isSet(QStringLiteral("count")) && parser.isSet(QStringLiteral("files-with-matches")))
        return wrong(QStringLiteral("-c and -l cannot be given together."));
    if (parser.isSet(QStringLiteral("count")))
        request.listing = CliRequest::Listing::CountPerFile;
    if (parser.isSet(QStringLiteral("files-with-matches")))
        request.listing = CliRequest::Listing::FilesWithRows;
    request.nulAfterEach = parser.isSet(QStringLiteral("null"));
    request.lineNumbers = parser.isSet(QStringLiteral("line-number"));
    // readingWorkers stays 0 when -j is absent, which leaves the choice to the reader. An explicit
    // "-j 0", a non-number such as "-j four", or "-j 65" is refused.
    if (parser.isSet(QStringLiteral("threads"))) {
        bool number = false;
        request.readingWorkers = parser.value(QStringLiteral("threads")).toInt(&number);
        if (!number || request.readingWorkers < 1 || request.readingWorkers > 64)
            return wrong(QStringLiteral("-j needs a number of workers from 1 to 64."));
    }
    // Only this path sets request. exitStatus stays 0, output stays empty and error stays empty.
    result.request = request;
    return result;
}

} // namespace strandel
