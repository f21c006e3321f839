#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace strandel {

// The six extraction commands as the command line names them.
enum class CliCommand { AllLines, Containing, NotContaining, ByNumber, Between, TextSet };

// What one invocation of strandel-cli asks for.
struct CliRequest {
    CliCommand command = CliCommand::AllLines;
    // The command's own arguments: TEXT, LIST, X and Y, or the text-set FILE.
    QString text;
    QString endText;
    bool keepStart = false;
    bool keepEnd = false;
    // The inputs: files and folders in the order given, then the paths of each list file.
    QStringList paths;
    QStringList listFiles;
    QString extension = QStringLiteral("*");
    // The four options of the main window.
    bool showSource = false;
    bool removeDuplicates = false;
    bool ignoreCase = false;
    bool blankRow = false;
    // The outputs: standard output unless a file is named.
    QString textFile;
    QString workbookFile;
};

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

// Reads the arguments (the program's name first).
CliParse parseCommandLine(const QStringList& arguments);

// The text of --help.
QString commandLineHelp();

} // namespace strandel
