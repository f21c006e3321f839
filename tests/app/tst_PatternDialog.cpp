/*
 * Tests the pattern dialog of the main window. Each test opens it with the window's button, types
 * a pattern into its field one key at a time, and then reads back the preview table, the fault
 * label, the results list or the stored window state. The Window helper writes a three-line log
 * into its own temporary folder and lists it, so every test searches the same text. The helpers
 * that look up dialog children need openDialog to have run first.
 */
#include "app/PatternDialog.h"
#include "app/TestWindow.h"
#include "support/TempFiles.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

using namespace strandel;
using namespace strandel::testing;

namespace {

// The main window with one file in its list, and its pattern dialog.
struct Window : TestWindow {
    Window()
    {
        // The middle line matches none of the patterns, and the third line has its user before its
        // id, so preview rows follow line order and, within a line, the order of the matches.
        path = folder.write("log.txt", "id=1 user=ann\nnothing\nuser=bob id=22\n");
        form->fileList().addRow(path);
    }
    PatternDialog* openDialog()
    {
        click("ExtractByPatternButton");
        // Looks for the dialog among the form's children after the click; the result is null when
        // the click opened none.
        return form->findChild<PatternDialog*>();
    }
    // Finds the dialog again on every call and dereferences it without a check, so a dialog must
    // already be open.
    template <typename T> T* inDialog(const QString& name) const { return form->findChild<PatternDialog*>()->findChild<T*>(name); }
    // Types the pattern a key at a time, as a user does: each key asks for a preview and drops
    // the one before.
    void type(PatternDialog* dialog, const QString& pattern)
    {
        QLineEdit* box = inDialog<QLineEdit>("PatternText");
        // Emptied first, so that the typed keys make up the whole pattern.
        box->clear();
        // The spy exists before the first key, so no preview signal is missed.
        QSignalSpy shown(dialog, &PatternDialog::previewShown);
        QTest::keyClicks(box, pattern);
        QCOMPARE(box->text(), pattern);
        // Waits for some preview, not for the last one; callers wait for the final rows with their
        // own QTRY.
        QTRY_VERIFY(shown.count() > 0);
    }
    // Flattens the table to strings: the header captions joined by '|', then each row joined the
    // same way, with an empty string for a missing item, for example "key|Group 2" followed by
    // "id|1".
    QStringList previewRows() const
    {
        const QTableWidget* table = inDialog<QTableWidget>("Preview");
        QStringList rows;
        QStringList headers;
        for (int column = 0; column < table->columnCount(); ++column)
            headers << table->horizontalHeaderItem(column)->text();
        rows << headers.join('|');
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < table->columnCount(); ++column)
                cells << (table->item(row, column) ? table->item(row, column)->text() : QString());
            rows << cells.join('|');
        }
        return rows;
    }

    TempFolder folder;
    QString path;
};

} // namespace

class PatternDialogTest : public QObject {
    Q_OBJECT
private slots:
    void previewFollowsTheTyping_data();
    void previewFollowsTheTyping();
    void faultIsShownWithItsPlace();
    void startFillsTheResultsWithColumns();
    void patternAndOptionKeptInTheWindowGroup();
};

void PatternDialogTest::previewFollowsTheTyping_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("preview"); // the headers, then the rows

    // With no group the single column is Match; a named group takes its name and an unnamed one
    // takes Group and its number, hence Group 2 in the next row.
    QTest::newRow("no groups") << "user=\\w+" << QStringList{"Match", "user=ann", "user=bob"};
    QTest::newRow("named and numbered groups") << "(?<key>\\w+)=(\\w+)"
                                               << QStringList{"key|Group 2", "id|1", "user|ann", "user|bob", "id|22"};
}

void PatternDialogTest::previewFollowsTheTyping()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, preview);
    Window w;
    PatternDialog* dialog = w.openDialog();
    QVERIFY(dialog && dialog->isVisible());
    w.type(dialog, pattern);
    // The preview of the pattern as typed comes last; those of its beginnings are dropped.
    QTRY_COMPARE(w.previewRows(), preview);
    QVERIFY(w.inDialog<QLabel>("PatternFault")->text().isEmpty());
    QCOMPARE(w.form->resultsList().rowCount(), 0);
}

void PatternDialogTest::faultIsShownWithItsPlace()
{
    Window w;
    PatternDialog* dialog = w.openDialog();
    w.type(dialog, "user=(\\w+");
    const QString fault = w.inDialog<QLabel>("PatternFault")->text();
    // The C++ literal is nine characters long, so position 9 is the end of the pattern, where the
    // closing parenthesis is missing.
    QVERIFY2(fault.contains("missing closing parenthesis at position 9"), qPrintable(fault));
    // The mark stands after the ninth character of the pattern, where PCRE2 found the fault.
    QVERIFY2(fault.contains("user=(\\w+<b>"), qPrintable(fault));
    QCOMPARE(w.inDialog<QTableWidget>("Preview")->rowCount(), 0);
    // Start refuses it with the same message, before the run.
    w.form->resultsList().addRow(QStringLiteral("kept"));
    QTest::mouseClick(w.inDialog<QPushButton>("StartButton"), Qt::LeftButton);
    QCOMPARE(w.boxes.texts(), QStringList{"This pattern cannot be used: missing closing parenthesis at position 9."});
    QCOMPARE(w.form->resultsList().rowCount(), 1);
}

void PatternDialogTest::startFillsTheResultsWithColumns()
{
    Window w;
    PatternDialog* dialog = w.openDialog();
    w.type(dialog, "(\\w+)=(\\d+)");
    QTest::mouseClick(w.inDialog<QPushButton>("StartButton"), Qt::LeftButton);
    // user=ann and user=bob fail \d+, so only the two id pairs come out, each row joined as group
    // 1|group 2.
    QTRY_COMPARE(w.resultTexts(), (QStringList{"id|1", "id|22"}));
    QCOMPARE(w.form->resultsList().header(1).caption, QStringLiteral("Group 1"));
    QCOMPARE(w.form->resultsList().header(2).caption, QStringLiteral("Group 2"));
    QVERIFY(w.boxes.shown.empty());
}

void PatternDialogTest::patternAndOptionKeptInTheWindowGroup()
{
    QString stored;
    {
        Window w;
        PatternDialog* dialog = w.openDialog();
        w.type(dialog, "id=(\\d+)");
        QTest::mouseClick(w.inDialog<QCheckBox>("AcrossLines"), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(w.windowState.values.value("PatternText"), QStringLiteral("id=(\\d+)"));
        QCOMPARE(w.windowState.values.value("PatternAcrossLines"), QStringLiteral("1"));
        // No general setting starting with Pattern is written, so the pattern and the option are
        // kept only in the window's own group.
        for (const auto& write : w.settings.writes)
            QVERIFY2(!write.first.startsWith("Pattern"), qPrintable(write.first));
        Window again;
        // The second window takes the first window's group before its new form is built, so the
        // dialog it opens starts from the stored pattern and box; the new form needs the file
        // listed again.
        again.windowState.values = w.windowState.values;
        again.form = std::make_unique<Form1>(again.services());
        again.form->fileList().addRow(again.path);
        PatternDialog* reopened = again.openDialog();
        QCOMPARE(reopened->patternText(), QStringLiteral("id=(\\d+)"));
        QVERIFY(reopened->acrossLines());
    }
}

QTEST_MAIN(PatternDialogTest)
#include "tst_PatternDialog.moc"
