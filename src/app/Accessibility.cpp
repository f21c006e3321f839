/*
 * Gives the widgets of a window screen-reader names and descriptions from a fixed table keyed by
 * the window's object name and the control's object name. describeControls walks the whole table
 * for one window. It skips rows for other windows and controls the window lacks. It uses the row's
 * own name, or else caption() reads the control's visible text. The window and its controls must
 * already carry their object names when it is called, as Form1 arranges by calling it at the end
 * of buildControls.
 */
#include "app/Accessibility.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QWidget>

namespace strandel {

namespace {

// One row of the table. window and control are object names compared as Latin-1, while name and
// description are read as UTF-8 when applied.
struct Description {
    const char* window;
    const char* control;
    const char* name; // nullptr: the control's caption
    const char* description;
};

// Rows are applied in table order, so a second row for the same window and control would overwrite
// the first. An explicit name is given where the caption is missing or would be ambiguous. For
// example, PushButton10, PushButton16 and PushButton17 all read "Help >" on screen, and
// PushButton9 and PushButton14 both read "Clear List", so each of them gets its own name here.
const Description kDescriptions[] = {
    {"Form1", "ListView1", "File(s)",
        "Drag and drop files here. Double-click item to remove it. Move | line to right and out of window to "
        "reveal full names."},
    {"Form1", "ListView2", "Results",
        "Double-click item to remove it. Move | line to right and out of window to reveal full names."},
    {"Form1", "PushButton1", nullptr, "Adds files chosen in a dialog to the file list."},
    {"Form1", "PushButton5", nullptr, "Adds every file of one extension in a folder and its subfolders."},
    {"Form1", "PushButton21", nullptr, "Adds the files named in a text file, one path a line."},
    {"Form1", "PushButton14", nullptr, "Empties the file list."},
    {"Form1", "PushButton3", nullptr, "Removes the files whose names contain a text."},
    {"Form1", "PushButton11", nullptr, "Removes the files whose names do not contain a text."},
    {"Form1", "PushButton22", nullptr, "Shows general help."},
    {"Form1", "PushButton23", nullptr, "Adds the sample files to the file list."},
    {"Form1", "PushButton13", nullptr, "Puts every line of every file into the results."},
    {"Form1", "PushButton2", nullptr, "Puts the lines that contain the text in the box beside into the results."},
    {"Form1", "Text1", "Text for Extract All Lines Containing This Text",
        "The text the lines must contain. Enter extracts them."},
    {"Form1", "PushButton8", nullptr,
        "Puts the lines that do not contain the text in the box beside into the results."},
    {"Form1", "Text2", "Text for Extract All Lines Not Containing This Text",
        "The text the lines must not contain. Enter extracts them."},
    {"Form1", "PushButton10", "Help on lines by number", "Shows help on extracting lines by number."},
    {"Form1", "PushButton7", nullptr, "Puts the lines with the numbers in the box beside into the results."},
    {"Form1", "Text5", "Line numbers for Extract Lines By Number",
        "Line numbers separated by commas, such as 1,3,4. Enter extracts them."},
    {"Form1", "PushButton16", "Help on between X and Y", "Shows help on extracting text between X and Y."},
    {"Form1", "PushButton4", nullptr, "Opens the dialog that extracts every piece of text between X and Y."},
    {"Form1", "PushButton17", "Help on text sets", "Shows help on extracting lines containing text sets."},
    {"Form1", "PushButton15", nullptr, "Opens the dialog that extracts the lines containing any text of a set."},
    {"Form1", "Frame2", nullptr, "The options every extraction follows."},
    {"Form1", "Check14", nullptr, "Results get a first column with the file each came from."},
    {"Form1", "Check1", nullptr, "A result already in the list is not added again."},
    {"Form1", "Check2", nullptr, "Texts match whatever the letter case."},
    {"Form1", "Check3", nullptr, "A file that gives no result adds an empty row."},
    {"Form1", "ShowLineNumber", nullptr,
        "Results and their exports get a column with the line each came from. Ctrl+Enter or the list's menu opens "
        "a result at its line."},
    {"Form1", "PushButton24", "Help on the options", "Shows help on the extraction options."},
    {"Form1", "ProgressBar1", "Progress Bar", "The progress of the command under way."},
    {"Form1", "PushButton6", nullptr, "Saves the results as a column-aligned text file."},
    {"Form1", "PushButton12", nullptr, "Opens the results as a new workbook in the spreadsheet application."},
    {"Form1", "PushButton18", nullptr, "Copies the results to the clipboard."},
    {"Form1", "PushButton9", "Clear Results List", "Empties the results list."},
    {"Form1", "PushButton19", nullptr, "Removes the results that contain a text."},
    {"Form1", "PushButton20", nullptr, "Removes the results that do not contain a text."},
    {"Form1", "StatusText", "Status",
        "Files in the list, the run's place, results, error reports of the last run (a link to their list) and the "
        "time of the last command."},
    {"Form1", "GatherReadErrors", nullptr,
        "An extraction run lists its error reports in the Problems panel instead of showing a box for each."},
    {"Form1", "ExtractByPatternButton", nullptr,
        "Opens the dialog that extracts every match of a regular expression, its groups as columns."},
    {"Form1", "SaveWorkbookButton", nullptr, "Saves the results as a workbook file, without a spreadsheet application."},
    {"Form1", "StopButton", nullptr, "Stops the command under way; Escape does the same."},
    {"Form2", "PushButton11", nullptr, "Shows help on extracting text between X and Y."},
    {"Form2", "Frame2", nullptr, "The text each piece starts with."},
    {"Form2", "Text1", "Start with (X)", "The text each piece starts with; it may span lines."},
    {"Form2", "Frame1", nullptr, "The text each piece ends with."},
    {"Form2", "Text2", "End with (Y)", "The text each piece ends with; it may span lines."},
    {"Form2", "Frame3", nullptr, "Whether X and Y are part of each result."},
    {"Form2", "Check1", nullptr, "Each result starts with X."},
    {"Form2", "Check2", nullptr, "Each result ends with Y."},
    {"Form2", "PushButton4", nullptr, "Puts every piece between X and Y of every file into the results."},
    {"Form2", "PushButton1", nullptr, "Hides this window; Escape does the same."},
    {"PatternDialog", "PatternText", "Pattern", "The regular expression; each match is a row, each group a column."},
    {"PatternDialog", "AcrossLines", nullptr, "Matches the whole text of each file, so that a match may span lines."},
    {"PatternDialog", "PatternFault", "Pattern message", "Why the pattern cannot be used, with the place marked."},
    {"PatternDialog", "Preview", "Preview", "The first rows the pattern gives on the first file of the list."},
    {"PatternDialog", "StartButton", nullptr, "Puts every match in every file into the results."},
    {"PatternDialog", "CloseButton", nullptr, "Hides this window; Escape does the same."},
    {"PatternDialog", "HelpButton", nullptr, "Shows help on extracting by pattern."},
    {"Form3", "PushButton11", nullptr, "Shows help on extracting lines containing text sets."},
    {"Form3", "Frame2", nullptr, "The texts of the set."},
    {"Form3", "Combo1", "Text set", "The texts a line is searched for."},
    {"Form3", "PushButton2", nullptr, "Adds a text to the set."},
    {"Form3", "PushButton1", nullptr, "Removes the selected text from the set."},
    {"Form3", "PushButton5", nullptr, "Removes every text from the set."},
    {"Form3", "PushButton3", nullptr, "Adds the texts of a text file, one a line."},
    {"Form3", "PushButton4", nullptr, "Puts the lines containing any text of the set into the results."},
};

// QAbstractButton covers both push buttons and check boxes, and QGroupBox gives the frame title.
// Line edits, lists and the progress bar fall through to an empty string, which is why their rows
// name them explicitly.
QString caption(const QWidget* control)
{
    // qobject_cast yields null for a widget of another type, so each cast tries one kind in turn.
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (const auto* frame = qobject_cast<const QGroupBox*>(control))
        return frame->title();
    return QString();
}

} // namespace

// Runs once per window, and each call is linear in the table's length whatever the window.
void describeControls(QWidget* window)
{
    // Read once, so the window's object name must be set before this call; Form1 sets "Form1" in
    // its constructor before building its controls.
    const QString windowName = window->objectName();
    for (const Description& entry : kDescriptions) {
        if (windowName != QLatin1String(entry.window))
            continue;
        // findChild searches recursively, so controls nested in a frame, such as the check boxes
        // and the "?" button inside Frame2, are found too.
        auto* control = window->findChild<QWidget*>(QLatin1String(entry.control));
        // A row whose control this window does not have is skipped without any message.
        if (!control)
            continue;
        // For example, PushButton1 has no name in its row and so is announced by its caption "Add
        // Files", while Text1 has no caption and takes its name from the row.
        control->setAccessibleName(entry.name ? QString::fromUtf8(entry.name) : caption(control));
        control->setAccessibleDescription(QString::fromUtf8(entry.description));
    }
}

} // namespace strandel
