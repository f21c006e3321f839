/*
 * Sets up the fixture's report lists and reads the results list back as plain strings, so a test
 * can compare a run's output with expected text. addFile writes into the temporary folder and
 * lists the path. The three result readers walk the same rows in the same order, so their entries
 * line up index by index.
 */
#include "engine/ExtractionFixture.h"

namespace strandel::testing {

ExtractionFixture::ExtractionFixture()
{
    results.addHeader(QStringLiteral("Results"));
    // Column 1 of the results gets a width of 7300 twips, which headers() reads back as
    // "Results/7300".
    results.setHeaderWidth(1, 7300);
}

QString ExtractionFixture::addFile(const QString& name, const QByteArray& bytes)
{
    const QString path = folder.write(name, bytes);
    files.addRow(path);
    return path;
}

QStringList ExtractionFixture::resultRows() const
{
    QStringList rows;
    for (qsizetype i = 0; i < results.rowCount(); ++i) {
        // A row with exactly one sub item reads "first|second". Any other count gives the first
        // text alone.
        if (results.subItemCount(i) == 1)
            rows << results.firstText(i).toString() + QLatin1Char('|') + results.secondText(i).toString();
        else
            rows << results.firstText(i).toString();
    }
    return rows;
}

QStringList ExtractionFixture::resultLines() const
{
    QStringList lines;
    for (qsizetype i = 0; i < results.rowCount(); ++i) {
        const qint64 line = results.line(i);
        // Lines are stored from 0, so a stored 3 reads "4", and kNoLine reads as an empty string.
        lines << (line == ReportList::kNoLine ? QString() : QString::number(line + 1));
    }
    return lines;
}

QStringList ExtractionFixture::resultRowsWithLines() const
{
    QStringList rows = resultRows().replaceInStrings(folder.path(QString()), QString());
    const QStringList lines = resultLines();
    for (qsizetype row = 0; row < rows.size(); ++row)
        rows[row].prepend(lines[row] + QLatin1Char(':'));
    return rows;
}

QStringList ExtractionFixture::headers() const
{
    QStringList list;
    for (int column = 1; column <= results.headerCount(); ++column)
        list << results.header(column).caption + QLatin1Char('/') + QString::number(results.header(column).widthTwips);
    return list;
}

} // namespace strandel::testing
