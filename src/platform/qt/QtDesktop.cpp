/*
 * Puts the program's desktop services on Qt and the freedesktop tools: message and input boxes,
 * file dialogs that remember their last folder through a settings store, the clipboard, opening
 * folders and workbooks and finding a file type's default application, an event pump for long
 * runs, a window's pointer, a paced progress bar and cursor files. Widgets are held in QPointer,
 * which reads as null once the widget is destroyed. Every QtMessageBoxes shares one application
 * title kept in a function-local static, so setApplicationTitle must run before a box without a
 * title of its own is shown. Workbooks go to the default .xlsx application when xdg-mime names
 * one, else to the first spreadsheet program found on the path.
 */
#include "platform/qt/QtDesktop.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMimeDatabase>
#include <QMessageBox>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QProgressBar>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#include <QImage>
#include <QLineEdit>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace strandel {

namespace {
// Made on first use and shared by every QtMessageBoxes; empty until setApplicationTitle is called.
QString& applicationTitleStore()
{
    static QString title;
    return title;
}
} // namespace

void QtMessageBoxes::setApplicationTitle(const QString& title)
{
    applicationTitleStore() = title;
}

QString QtMessageBoxes::applicationTitle()
{
    return applicationTitleStore();
}

MessageAnswer QtMessageBoxes::show(const QString& text, const QString& title, MessageIcon icon, MessageButtons buttons)
{
    QMessageBox box(parent_);
    // An empty title, not only a null one, falls back to the application title.
    box.setWindowTitle(title.isEmpty() ? applicationTitle() : title);
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    // Only Warning gets an icon; any other MessageIcon value shows none.
    box.setIcon(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon);
    if (buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Yes is the default button, so Enter answers Yes; any other result of exec, a close
        // included, counts as No.
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    // With only Ok the result of exec is ignored: every way out of the box answers Ok.
    box.exec();
    return MessageAnswer::Ok;
}

QString QtMessageBoxes::input(const QString& prompt, const QString& defaultAnswer)
{
    bool accepted = false;
    // A message box breaks lines at CR; the input box's label needs LF.
    QString label = prompt;
    // CR LF is replaced first so that it becomes one LF, not two.
    label.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QString answer
        = QInputDialog::getText(parent_, applicationTitle(), label, QLineEdit::Normal, defaultAnswer, &accepted);
    // A cancel gives a null QString.
    if (!accepted)
        return QString();
    // An accepted empty box is an answer, told from a cancel.
    return answer.isNull() ? QString::fromLatin1("") : answer;
}

QString QtFileDialogs::toQtFilter(const QString& filter)
{
    // Parts come in name and pattern pairs; SkipEmptyParts drops the empty part after a trailing
    // '|', and a last name without a pattern is dropped by the i + 1 < size test. E.g. "Logs
    // (*.log;*.txt)|*.log;*.txt" gives name "Logs" and patterns "*.log *.txt", so "Logs (*.log
    // *.txt)".
    const QStringList parts = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1String("*.*"), QLatin1String("*"));
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString name = parts[i];
        // The shown pattern list is rebuilt from the pattern part, so the name is cut before its
        // first parenthesis and trimmed.
        const qsizetype open = name.indexOf(QLatin1Char('('));
        if (open >= 0)
            name = name.left(open).trimmed();
        entries << name + QLatin1String(" (") + patterns + QLatin1Char(')');
    }
    return entries.join(QLatin1String(";;"));
}

QString QtFileDialogs::lastFolder(const QString& key) const
{
    if (!lastFolders_)
        return QString();
    const QString folder = lastFolders_->get(key, QString());
    // A remembered folder that no longer exists gives an empty start, and the dialog picks its
    // own.
    return QFileInfo(folder).isDir() ? folder : QString();
}

void QtFileDialogs::rememberFolder(const QString& key, const QString& folder)
{
    // Without a store, or after a cancelled browse (an empty folder), nothing is saved.
    if (lastFolders_ && !folder.isEmpty())
        lastFolders_->save(key, folder);
}

QStringList QtFileDialogs::openFiles(const QString& title, const QString& filter)
{
    const QString key = QStringLiteral("OpenFolder");
    const QStringList chosen = QFileDialog::getOpenFileNames(
        parent_, title, lastFolder(key), toQtFilter(filter), nullptr, QFileDialog::ReadOnly);
    // The folder of the first chosen file is the one remembered.
    if (!chosen.isEmpty())
        rememberFolder(key, QFileInfo(chosen.front()).absolutePath());
    return chosen;
}

QString QtFileDialogs::saveFile(const QString& title, const QString& filter)
{
    const QString key = QStringLiteral("SaveFolder");
    const QString chosen = QFileDialog::getSaveFileName(
        parent_, title, lastFolder(key), toQtFilter(filter), nullptr, QFileDialog::DontConfirmOverwrite);
    if (!chosen.isEmpty())
        rememberFolder(key, QFileInfo(chosen).absolutePath());
    return chosen;
}

QString QtFileDialogs::browseForFolder(const QString& title, const QString& startFolder)
{
    const QString key = QStringLiteral("BrowseFolder");
    // A start folder that is not an existing folder, an empty one included, falls back to the
    // remembered one.
    const QString start = QFileInfo(startFolder).isDir() ? startFolder : lastFolder(key);
    const QString chosen = QFileDialog::getExistingDirectory(parent_, title, start, QFileDialog::ShowDirsOnly);
    // A cancel gives an empty path, which rememberFolder ignores.
    rememberFolder(key, chosen);
    return chosen;
}

bool QtClipboard::clear()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A null clipboard reports failure instead of being used.
    if (!clipboard)
        return false;
    clipboard->clear();
    return true;
}

bool QtClipboard::setText(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    // Reading the text back reports whether the clipboard took it, not just that the call was
    // made.
    return clipboard->text() == text;
}

bool QtShell::openFolder(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

namespace {
QString calcProgram()
{
    // The first of these names found on the path wins, in this order; empty when none is.
    for (const char* name : {"soffice", "libreoffice", "localc"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

// The desktop entry of the default application for a MIME type, as xdg-mime knows it.
QString defaultApplicationEntry(const QString& mimeType)
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return QString();
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    // A query that has not ended within 5 seconds gives no entry.
    if (!query.waitForFinished(5000))
        return QString();
    // Trimming drops the line end that follows the entry's file name.
    return QString::fromLocal8Bit(query.readAllStandardOutput().trimmed());
}

QString defaultXlsxApplication()
{
    return defaultApplicationEntry(QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
}

// A value of a desktop entry with its string escapes undone.
QString desktopEntryValue(QStringView value)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash as the last character has nothing to escape and is kept as it is.
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        // Any other escaped character, such as a second backslash, stands for itself: "a\sb"
        // becomes "a b", "a\\b" becomes "a\b".
        const QChar next = value[++i];
        if (next == QLatin1Char('s'))
            text += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            text += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            text += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            text += QLatin1Char('\r');
        else
            text += next;
    }
    return text;
}

// Exec and Terminal of the [Desktop Entry] group of an entry file.
DesktopApplication readDesktopEntry(const QString& entryPath)
{
    QFile file(entryPath);
    DesktopApplication application;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return application;
    bool inEntry = false;
    while (!file.atEnd()) {
        // Each line is trimmed, so indented keys and group headers still match.
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Only keys of the [Desktop Entry] group count; any later group switches reading off,
            // so its Exec does not replace the main one.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inEntry || equals < 0)
            continue;
        const QStringView key = QStringView(line).left(equals).trimmed();
        const QStringView value = QStringView(line).mid(equals + 1).trimmed();
        // A key given twice in the group takes its last value.
        if (key == QLatin1String("Exec"))
            application.exec = desktopEntryValue(value);
        else if (key == QLatin1String("Terminal"))
            application.terminal = value == QLatin1String("true");
    }
    return application;
}

// Starts program and watches it briefly: a program that cannot start, or ends at once with a
// failure (an opener that finds nothing to open the file with), has not opened the workbook.
// One that is still running, or ended well (it handed the file on), has.
bool startedWell(const QString& program, const QStringList& arguments)
{
    // No parent: a program still running after the watch keeps the object alive past this call.
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    // Output goes to the null device, so no pipe fills up while nobody reads it.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted(5000)) {
        delete process;
        return false;
    }
    // The window's events run while the program is watched.
    QEventLoop watch;
    // The loop ends at the first of the program finishing or 1.5 seconds passing.
    QObject::connect(process, &QProcess::finished, &watch, &QEventLoop::quit);
    QTimer::singleShot(1500, &watch, &QEventLoop::quit);
    // A program already ended has nothing left to wait for, and the loop would otherwise run the
    // whole 1.5 seconds.
    if (process->state() != QProcess::NotRunning)
        watch.exec();
    if (process->state() == QProcess::NotRunning) {
        // Only a normal exit with code 0 counts; a crash or any non-zero code is a failure.
        const bool handedOn = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        delete process;
        return handedOn;
    }
    // Still running: the application owns the workbook now; the process object goes when it ends.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return true;
}
} // namespace

DesktopApplication QtShell::defaultApplication(const QString& path)
{
    // A type without an application of its own takes its parent's: a log file is plain text.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    // The file's own type is tried first, then its ancestors in the order QMimeType lists them.
    for (const QString& name : QStringList{type.name()} + type.allAncestors()) {
        const QString entry = defaultApplicationEntry(name);
        if (entry.isEmpty())
            continue;
        // An entry that xdg-mime names but no applications folder holds is passed over for the
        // next type.
        const QString entryPath = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry);
        if (!entryPath.isEmpty())
            return readDesktopEntry(entryPath);
    }
    // An empty DesktopApplication when no type has a usable entry, as when xdg-mime is missing.
    return {};
}

QStringList QtShell::terminalCommand()
{
    for (const char* name : {"x-terminal-emulator", "xterm"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return {found, QStringLiteral("-e")};
    }
    return {};
}

bool QtShell::startProgram(const QString& program, const QStringList& arguments)
{
    // The program is not watched; true only says it started.
    return QProcess::startDetached(program, arguments);
}

bool QtShell::spreadsheetInstalled()
{
    // Each call runs xdg-mime again, so the answer follows the current default.
    return !defaultXlsxApplication().isEmpty() || !calcProgram().isEmpty();
}

bool QtShell::openInSpreadsheet(const QString& workbookPath)
{
    // With a default application, xdg-open hands it the file and is watched by startedWell;
    // without xdg-open, the result is whatever openUrl reports.
    if (!defaultXlsxApplication().isEmpty()) {
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (!opener.isEmpty())
            return startedWell(opener, {workbookPath});
        return QDesktopServices::openUrl(QUrl::fromLocalFile(workbookPath));
    }
    const QString calc = calcProgram();
    // Without a default .xlsx application, the first spreadsheet program found is started on the
    // workbook; none found is a failure.
    return !calc.isEmpty() && startedWell(calc, {QStringLiteral("--calc"), QStringLiteral("-n"), workbookPath});
}

namespace {

qint64 coarseMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    // Seconds and nanoseconds to milliseconds: 3 s and 25 000 000 ns give 3025.
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

// Counting from construction means calls within the first 15 ms run no events.
QtEventLoop::QtEventLoop()
    : eventsRanAt_(coarseMilliseconds())
{
}

namespace {
// Shared by all QtEventLoop instances and counted rather than set, so nested yields keep
// insideYield true until the outermost ends.
int yieldDepth = 0;
}

bool QtEventLoop::insideYield()
{
    return yieldDepth > 0;
}

bool QtEventLoop::eventsDue() const
{
    // A stop request makes events due at once, whatever the clock says.
    return stopRequested() || coarseMilliseconds() - eventsRanAt_ >= 15;
}

void QtEventLoop::runEvents()
{
    // E.g. a last run at 1000 ms: calls up to 1014 return here, a call at 1015 runs events.
    if (coarseMilliseconds() - eventsRanAt_ < 15)
        return;
    ++yieldDepth;
    {
        const UserEvents userEvents(*this);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    --yieldDepth;
    // Taken after the events ran, so the 15 ms count from the end of a run, however long handling
    // took.
    eventsRanAt_ = coarseMilliseconds();
}

void WidgetPointer::setPointer(Pointer pointer)
{
    // The requested pointer is kept even without a window, so pointer() still reports it.
    pointer_ = pointer;
    if (!window_)
        return;
    switch (pointer) {
    case Pointer::Busy:
        window_->setCursor(Qt::WaitCursor);
        break;
    case Pointer::Custom:
        // Custom without a cursor set shows the arrow.
        if (custom_)
            window_->setCursor(*custom_);
        else
            window_->setCursor(Qt::ArrowCursor);
        break;
    case Pointer::Default:
        // Unsetting lets the window show its parent's or the default cursor.
        window_->unsetCursor();
        break;
    }
}

void QtProgressDisplay::setValue(double value)
{
    // Clamped to 0..100, then rounded half away from zero: 42.5 becomes 43, -3 becomes 0, 150
    // becomes 100.
    pendingValue_ = int(std::lround(std::clamp(value, 0.0, 100.0)));
    if (!paced_)
        showPending();
}

void QtProgressDisplay::setText(const QString& text)
{
    QString format = text;
    // QProgressBar reads % followed by a letter as a placeholder in its format; doubled, "50%
    // done" shows as written.
    format.replace(QLatin1Char('%'), QLatin1String("%%"));
    pendingFormat_ = format;
    if (!paced_)
        showPending();
}

void QtProgressDisplay::setPaced(bool paced)
{
    paced_ = paced;
    if (!paced_)
        showPending();
}

void QtProgressDisplay::showPending()
{
    if (bar_ && pendingValue_)
        bar_->setValue(*pendingValue_);
    if (bar_ && pendingFormat_)
        bar_->setFormat(*pendingFormat_);
    // Both pending values are dropped even when there is no bar, so nothing stale is shown later.
    pendingValue_.reset();
    pendingFormat_.reset();
}

std::optional<QCursor> loadCursorFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // Icon directory: reserved, type (1 icon, 2 cursor), count; then 16-byte entries whose
    // fields at 4 and 6 hold a cursor's hot spot.
    if (bytes.size() < 22)
        return std::nullopt;
    // Little-endian 16-bit field at a byte offset; the 22-byte minimum covers the 6-byte header
    // and the whole first entry.
    const auto word = [&](int at) {
        return int(static_cast<unsigned char>(bytes[at])) | (int(static_cast<unsigned char>(bytes[at + 1])) << 8);
    };
    const int type = word(2);
    // Any type other than 2 is decoded as an icon.
    const QImage image = QImage::fromData(bytes, type == 2 ? "cur" : "ico");
    if (image.isNull())
        return std::nullopt;
    // The first entry starts at byte 6, so its hot spot is at 10 and 12; -1 for an icon lets
    // QCursor put the hot spot at the image's centre.
    const int hotX = type == 2 ? word(6 + 4) : -1;
    const int hotY = type == 2 ? word(6 + 6) : -1;
    return QCursor(QPixmap::fromImage(image), hotX, hotY);
}

} // namespace strandel
