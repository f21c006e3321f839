#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace strandel {

// The seven extraction commands as the command line names them.
enum class CliCommand { AllLines, Containing, NotContaining, ByNumber, Between, TextSet, Pattern };

// What one invocation of strandel-cli asks for.
struct CliRequest {
    CliCommand command = CliCommand::AllLines;
    // The command's own arguments: TEXT, LIST, X and Y, the text-set FILE or the REGEX.
    QString text;
    QString endText;
    bool keepStart = false;
    bool keepEnd = false;
    // pattern: the whole text of a file is matched, across its lines.
    bool multiline = false;
    // The inputs: files and folders in the order given, then the paths of each list file. "-"
    // stands for standard input, as a file among the paths and as a list file.
    QStringList paths;
    QStringList listFiles;
    // The extensions of the files taken from a folder; "*" for every file.
    QStringList extensions{QStringLiteral("*")};
    bool dotFiles = false;
    // Globs on the path of a file below the folder given, "!" before one that excludes; the
    // second list ignores letter case.
    QStringList globs;
    QStringList caselessGlobs;
    // The four options of the main window.
    bool showSource = false;
    bool removeDuplicates = false;
    bool ignoreCase = false;
    bool blankRow = false;
    // The outputs: standard output unless a file is named.
    QString textFile;
    QString workbookFile;
    // What standard output gets: the rows, the number of rows of each file, or the files with rows.
    enum class Listing { Rows, CountPerFile, FilesWithRows };
    Listing listing = Listing::Rows;
    // NUL in place of the line feed after every row, count or path.
    bool nulAfterEach = false;
    // The line number of each row before it on standard output.
    bool lineNumbers = false;
    // Reading workers; 0 leaves the choice to the reader.
    int readingWorkers = 0;
};

// One option of strandel-cli, as --help, the manual page and the shell completions show it.
struct CliOptionRow {
    QStringList names; // the short name first, when there is one
    QString valueName; // empty for a switch
    QString description;
};

// Every option, in the order of --help.
const QList<CliOptionRow>& commandLineOptions();
// The command names, in the order of --help.
QStringList commandLineCommands();

// The outcome of reading the arguments: a request, or a text to print and the exit status.
struct CliParse {
    std::optional<CliRequest> request;
    QString output; // --help and --version, for standard output
    QString error; // a wrong argument, for standard error
    int exitStatus = 0;
};

// Exit statuses, as grep gives them. A run stopped by a signal ends with 128 + its number.
inline constexpr int kExitRows = 0;
inline constexpr int kExitNoRows = 1;
inline constexpr int kExitTrouble = 2;

inline const QString kCliName = QStringLiteral("strandel-cli");
// How standard input is shown where a path would be.
inline const QString kStandardInputName = QStringLiteral("(standard input)");
// Where standard input is read from when "-" names it.
inline const QString kStandardInputPath = QStringLiteral("/dev/stdin");

// A path as the command line shows it: standard input by its name.
inline QString shownInput(const QString& path)
{
    return path == kStandardInputPath ? kStandardInputName : path;
}

// Reads the arguments (the program's name first).
CliParse parseCommandLine(const QStringList& arguments);

// The text of --help.
QString commandLineHelp();

} // namespace strandel
