#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Every extraction command done the plain way, kept apart from the engine: each file decoded whole
// into a QString by its byte-order mark, cut into lines by the rules of its reader, and searched
// with QString::indexOf / contains in Qt's own case modes. The engine, which reads files in pieces
// and searches their bytes, must give exactly these rows and reports.
namespace strandel::testing::plain {

// The decoded text of a file's bytes, without its mark, and whether it had the UTF-8 mark.
struct Decoded {
    QString text;
    bool utf8Marked = false;
};

// No mark: valid UTF-8 as UTF-8, each byte of an invalid sequence as its Windows-1252 character.
QString decodeUnmarked(const QByteArray& bytes);
Decoded decodeFile(const QByteArray& bytes);
// The lines the line commands walk: at least one.
QStringList linesOf(const QByteArray& bytes);

enum class Command { AllLines, Containing, NotContaining, ByNumber, Between, TextSet };
QString commandName(Command command);

struct Inputs {
    QString text; // both line filters' text
    bool ignoreCase = false;
    bool removeDuplicates = false;
    bool showSource = false;
    bool blankRow = false; // "Insert blank line if nothing found in file"
    QString x; // between X and Y
    QString y;
    bool includeX = true;
    bool includeY = true;
};

struct InputFile {
    QString name; // unique in a case; also the progress caption's file name
    QByteArray bytes;
    bool missing = false;
    // Set when the file is already in place (a FIFO that a writer feeds with bytes): its path.
    QString existingPath;
};

InputFile fileOf(const QString& name, const QByteArray& bytes);
InputFile missingFile(const QString& name);

struct Case {
    QList<InputFile> files;
    Command command = Command::AllLines;
    QString lineNumbers; // plain whole numbers cut by commas, read once when the run starts
    QStringList textSet; // taken when the run starts
    Inputs before;
    Inputs after;
    // The line commands and text sets take the change at the first line at which the results hold
    // this many rows; between X and Y at the start of this file. -1: nothing changes.
    qsizetype changeAtRow = -1;
    int changeAtFile = -1;
    // The sink takes the line commands' rows as the bytes it writes, as strandel-cli's does.
    bool writtenRows = false;
};

// What the run gave: the rows as "first|second" (two columns) or "text" (one column), the line
// each row comes from (the index of the line where its text starts; -1 for a blank row), and the
// error reports in order.
struct Outcome {
    QStringList rows;
    QList<qint64> lines;
    QStringList reports;
};

// The rows of the plain way; reportsOfAMissingFile stands for what each missing file reports.
Outcome plainOutcome(const Case& c, const QStringList& paths, const QStringList& reportsOfAMissingFile);

// Runs the case through the engine on files written into a temporary folder; paths receives the
// path of every file as the file list holds it.
Outcome engineOutcome(const Case& c, QStringList* paths);

// Runs the case through the engine and through the plain way; on a difference, describes it.
// Returns the empty text when both agree.
QString differenceOf(const Case& c);

} // namespace strandel::testing::plain
