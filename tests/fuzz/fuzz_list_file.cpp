// The list-file reader of "Load List Of Files From Text File": any file gives its lines as
// entries, with no character lost and no line break kept.
#include "FuzzInput.h"
#include "filelist/FileListCommands.h"
#include "reading/Decoding.h"
#include "support/Fakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace strandel;
using namespace strandel::fuzz;
using namespace strandel::testing;

// Writes the input to a scratch file, loads it as a list of files and checks that no message box
// appeared and that the entries, joined, equal the file's decoded text without CR and LF.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The folder and path are static, so every input reuses one file; the truncating open makes
    // each run see only its own bytes.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/strandel-fuzz-XXXXXX"));
    static const QString path = folder.filePath(QStringLiteral("list.txt"));
    const QByteArray bytes = bytesOf(data, size);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        broken("scratch file not written");
    file.close();

    ReportList files;
    FakeMessageBoxes boxes;
    FakeFileDialogs dialogs;
    FakeSettingsStore settings;
    FakeEventLoop events;
    FakePointer pointer;
    ErrorReporter report(boxes);
    FileListCommands commands(
        FileListServices{files, boxes, dialogs, settings, events, pointer, report, PosixFileSystem::instance()});
    commands.LoadListFromTextFile(files, path);

    require(boxes.shown.empty(), "a readable list file is never told about");
    const auto withoutBreaks = [](QString text) { return text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')); };
    // The expected text is decoded with decodeAnsi and loses a leading U+FEFF; only the
    // concatenation is compared, so where lines split is not checked, only that no character but a
    // break is lost or added.
    QString text = decodeAnsi(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QString entries;
    for (qsizetype row = 0; row < files.rowCount(); ++row) {
        const QString entry = files.firstText(row).toString();
        require(!entry.contains(u'\r') && !entry.contains(u'\n'), "no line break inside an entry");
        entries += entry;
    }
    require(entries == withoutBreaks(text), "the entries hold every character of the file but its line breaks");
    return 0;
}
