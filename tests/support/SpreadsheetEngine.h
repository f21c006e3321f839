#pragma once

// A real spreadsheet engine (LibreOffice, headless) reading workbooks back, cell for cell.

#include <QList>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace strandel::testing {

// The lines LibreOffice writes for a sheet when every text cell is quoted: a text cell as
// "text" (quotes doubled), an empty cell as nothing.
QStringList csvLines(const QList<QStringList>& sheet);
// Converts workbooks to CSV, in a profile folder of its own; returns the CSV files' paths.
QStringList convertToCsv(const QStringList& workbooks, const QString& outFolder, const QString& profileFolder);
// A text file's lines, without line ends.
QStringList readLines(const QString& path);

} // namespace strandel::testing

// Skips a case where LibreOffice is missing; fails it in CI, whose test run installs it.
#define STRANDEL_REQUIRE_SPREADSHEET_ENGINE()                                                                 \
    do {                                                                                                      \
        if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) {                            \
            if (qEnvironmentVariableIsSet("CI"))                                                              \
                QFAIL("LibreOffice (soffice) is missing although the test run installs it");                 \
            QSKIP("LibreOffice (soffice) is not installed; scripts/setup.sh installs it for the test run");  \
        }                                                                                                     \
    } while (false)
