/*
 * Tests for the fixed help and information messages behind the main window's help buttons and the
 * dialogs' help functions. Each message is compared against an exact expected string with
 * carriage-return line breaks. The tests also check that a failing box is reported under the
 * clicking button's handler, and that one message is built from a live button caption. The last
 * two tests check that the samples quoted in help texts give the results those texts show.
 */
#include "app/Form1.h"
#include "app/Help.h"
#include "platform/Paths.h"
#include "reading/TextReaders.h"
#include "app/TestWindow.h"
#include "support/Fakes.h"

#include <QPushButton>
#include <QtTest>

using namespace strandel;
using namespace strandel::testing;

namespace {

// The expected texts below are compared character for character, including the "\r" line breaks
// and any trailing spaces.
const QString kLinesByNumberHelp = QStringLiteral(
    "If one of the files has this for content:\r\rA\rB\rC\rD\rE\rF\rG\r\rand your input is: 1,3,4\r\rthen \r\r"
    "A\rC\rD\r\rwill be extracted.\r\rThe same lines will be extracted throughout all the files you add to the list.");

const QString kBetweenHelp = QStringLiteral(
    "If one of the files has this for content:\r\rThe rain in spain falls mainly on the plain.\r\r"
    "and your input is: \rp\rn\r\rthen \r\rai\rlai\r\rwill be extracted.\r\r"
    "If one of the files has this for content:\r\r"
    "UNSUBSCRIBE: If you would like to stop receiving emails from Harbourlight Books, "
    "<a href=https://news.harbourlight.example/leave?remove=mara.quist@example.net target=_blank>click here</a>."
    "\r\rand your input is: \rremove=\r target\r\rthen \r\rmara.quist@example.net\r\rwill be extracted.");

const QString kTextSetHelp = QStringLiteral("A text set is a set of words or characters.\r\r"
                                            "Add what you want to search for into the set by selecting \"Add Text\"\r\r"
                                            "Sample Execution:\r\rSample File:\r\r"
                                            "Grey waves run over sand and stone,\r"
                                            "   a gull is calling far from home;\r"
                                            "the width of evening, cold and wide,\r"
                                            "   no boat, no sound, the bay alone.\r"
                                            "\r"
                                            "Yet I walk on where lanterns glow,\r"
                                            "   and find the harbour bright with rain;\r"
                                            "the ropes are wet, the decks are slow,\r"
                                            "   and misery sails out again.\r"
                                            "\r- Edda Morrow\r\rContaining Text:\r\ri\rwidth\rmisery\r\rResults:\r\r"
                                            "a gull is calling far from home;\r"
                                            "the width of evening, cold and wide,\r"
                                            "Yet I walk on where lanterns glow,\r"
                                            "and find the harbour bright with rain;\r"
                                            "and misery sails out again.");

const QString kContactMessage
    = QStringLiteral("Questions? Please contact Team Tarvolen at https://www.tarvolen.example/contact");

const QString kOptionUseMessage
    = QStringLiteral("This feature is used with: \r\n\r\nExtract All Lines Containing This Text:\r\n"
                     "Extract All Lines Not Contain. This Text:\r\nExtract Between X and Y (Repeatedly)");

using Window = TestWindow;

} // namespace

class HelpTest : public QObject {
    Q_OBJECT
private slots:
    void helpButtonsShowTheirMessages_data();
    void helpButtonsShowTheirMessages();
    void dialogHelpShowsTheSameText();
    void optionUseMessageReadsTheLiveCaptions();
    void poemSampleGivesTheResultsTheMessageShows();
    void markupSampleGivesTheAddressTheMessageShows();
};

void HelpTest::helpButtonsShowTheirMessages_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    // Each row maps a main-window button name to the message it must show.
    QTest::newRow("lines by number") << "PushButton10" << kLinesByNumberHelp;
    QTest::newRow("between") << "PushButton16" << kBetweenHelp;
    QTest::newRow("text sets") << "PushButton17" << kTextSetHelp;
    QTest::newRow("contact") << "PushButton22" << kContactMessage;
    QTest::newRow("option use") << "PushButton24" << kOptionUseMessage;
}

// Each button shows exactly one untitled, icon-less box with only an OK button, and its text does
// not end in a line break.
void HelpTest::helpButtonsShowTheirMessages()
{
    QFETCH(QString, button);
    QFETCH(QString, message);
    Window w;
    w.click(button);
    QCOMPARE(w.boxes.shown.size(), size_t(1));
    QCOMPARE(w.boxes.shown[0].text, message);
    QCOMPARE(w.boxes.shown[0].title, QString());
    QCOMPARE(w.boxes.shown[0].icon, MessageIcon::None);
    QCOMPARE(w.boxes.shown[0].buttons, MessageButtons::Ok);
    QVERIFY(!message.endsWith('\r') && !message.endsWith('\n'));

    // A failure of the box itself is reported under the button's own procedure.
    w.boxes.shown.clear();
    // Only untitled boxes throw, such as the help message. The error report that follows is still
    // recorded and must name the button's own click handler.
    w.boxes.onShow = [](const FakeMessageBoxes::Shown& box) {
        if (box.title.isEmpty())
            throw Failure(QStringLiteral("Out of memory"));
    };
    w.click(button);
    QCOMPARE(w.boxes.errorReports(),
        QStringList{"Out of memory\r\nin Corvane2021/08/31.Form1." + button
            + "_Click at line 100\r\rPlease email screenshot of this message to support@tarvolen.example"});
}

// The free help functions used by the dialogs show the same texts as the main-window buttons.
void HelpTest::dialogHelpShowsTheSameText()
{
    FakeMessageBoxes boxes;
    ShowBetweenHelp(boxes);
    ShowTextSetHelp(boxes);
    QCOMPARE(boxes.texts(), (QStringList{kBetweenHelp, kTextSetHelp}));
    QCOMPARE(boxes.shown[1].icon, MessageIcon::None);
}

// The option-use message reads PushButton8's caption when it is shown, so a renamed button appears
// renamed in the text.
void HelpTest::optionUseMessageReadsTheLiveCaptions()
{
    Window w;
    w.form->findChild<QPushButton*>("PushButton8")->setText("Lines Without:");
    w.click("PushButton24");
    QCOMPARE(w.boxes.texts(),
        QStringList{"This feature is used with: \r\n\r\nExtract All Lines Containing This Text:\r\n"
                    "Lines Without:\r\nExtract Between X and Y (Repeatedly)"});
}

// The text-set rule on the poem as the sample file beside the program holds it: a line matches an
// item it contains (letter case ignored); with "Remove duplicate results" clear a line is added
// only when no row has its text yet.
void HelpTest::poemSampleGivesTheResultsTheMessageShows()
{
    TextReaders readers;
    // Reads the sample file from the Samples folder beside the program; its first nine lines must
    // be the poem as textSetPoem gives it.
    const ReadResult read = readers.ReadFileToStringLine(programFolder() + "/Samples/poem.txt");
    QVERIFY(read.failures.empty());
    const QStringList fileLines = read.data.toStringList();
    QCOMPARE(fileLines.mid(0, 9), textSetPoem());

    ReportList results;
    for (const QString& line : fileLines) {
        for (const QString& item : {QStringLiteral("i"), QStringLiteral("width"), QStringLiteral("misery")}) {
            if (line.contains(item, Qt::CaseInsensitive) && !results.containsFirstText(line))
                results.addRow(line);
        }
    }
    QStringList got;
    for (qsizetype row = 0; row < results.rowCount(); ++row)
        got << results.firstText(row).toString().trimmed();
    const QStringList expected{"a gull is calling far from home;", "the width of evening, cold and wide,",
        "Yet I walk on where lanterns glow,", "and find the harbour bright with rain;", "and misery sails out again."};
    QCOMPARE(got, expected);
    // The help text must end with exactly these rows after "Results:".
    QVERIFY(textSetHelp().endsWith("Results:\r\r" + expected.join('\r')));
}

void HelpTest::markupSampleGivesTheAddressTheMessageShows()
{
    // The value starts right after "remove=", seven characters past where it is found, and ends at
    // the following " target".
    const qsizetype start = kBetweenMarkupSample.indexOf("remove=") + 7;
    const qsizetype end = kBetweenMarkupSample.indexOf(" target", start);
    QCOMPARE(kBetweenMarkupSample.mid(start, end - start), kBetweenMarkupAddress);
    QVERIFY(kBetweenMarkupSample.startsWith("UNSUBSCRIBE: If you would like to stop receiving emails from "));
}

QTEST_MAIN(HelpTest)
#include "tst_Help.moc"
