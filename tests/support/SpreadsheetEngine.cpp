#include "support/SpreadsheetEngine.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace strandel::testing {

// The lines LibreOffice writes for a sheet when every text cell is quoted: a text cell as
// "text" (quotes doubled), an empty cell as nothing.
QStringList csvLines(const QList<QStringList>& sheet)
{
    QStringList lines;
    for (const QStringList& row : sheet) {
        QStringList cells;
        for (QString cell : row)
            cells << (cell.isEmpty() ? QString() : '"' + cell.replace('"', QStringLiteral("\"\"")) + '"');
        lines << cells.join(',');
    }
    return lines;
}

// Converts workbooks to CSV with a real spreadsheet engine, in a profile folder of its own.
QStringList convertToCsv(const QStringList& workbooks, const QString& outFolder, const QString& profileFolder)
{
    QProcess soffice;
    QStringList arguments{"-env:UserInstallation=" + QUrl::fromLocalFile(profileFolder).toString(), "--headless",
        "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true", "--outdir", outFolder};
    arguments << workbooks;
    soffice.start(QStandardPaths::findExecutable("soffice"), arguments);
    if (!soffice.waitForFinished(240000)) {
        soffice.kill();
        soffice.waitForFinished();
        return {};
    }
    QStringList produced;
    for (const QString& workbook : workbooks)
        produced << outFolder + '/' + QFileInfo(workbook).completeBaseName() + ".csv";
    return produced;
}

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {"<missing " + path + ">"};
    QString text = QString::fromUtf8(file.readAll());
    text.replace("\r\n", "\n");
    if (text.endsWith('\n'))
        text.chop(1);
    return text.split('\n');
}

} // namespace strandel::testing
