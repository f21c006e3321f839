/*
 * Checks the guarded-step helper and the error reporter. A Guarded object runs each step, or a
 * value or test lambda, under a statement line number. It hands any failure to a sink (a
 * CollectedFailures list or an ErrorReporter) and then returns, so the next statement still runs.
 * The reporter turns a failure into one warning box, which RecordingBoxes captures for inspection.
 */
#include "platform/Desktop.h"
#include "platform/Guard.h"

#include <QtTest>

using namespace strandel;

// The guarded-step helper: a failing statement is reported with its line and the procedure
// goes on with the next one.
class GuardTest : public QObject {
    Q_OBJECT
private slots:
    void failingStepsAreReportedAndTheRestRuns();
    void failingIfTestEntersTheIf();
    void reportTextAndBox();
};

void GuardTest::failingStepsAreReportedAndTheRestRuns()
{
    CollectedFailures sink;
    // The reported procedure name joins a fixed prefix, the form and the procedure with dots, as
    // the expected failure below shows.
    Guarded guard(sink, "Form1", "PushButton9_Click");
    QStringList ran;
    for (int i = 0; i < 3; ++i) {
        guard.step(100, [&] {
            if (i == 1)
                throw Failure("Disk not ready");
            ran << QString::number(i);
        });
    }
    // A value step that throws gives back its default, here 7. A std::bad_alloc is reported with
    // the description "Out of memory".
    const int kept = guard.value(102, 7, []() -> int { throw std::bad_alloc(); });
    guard.step(104, [&] { ran << "end"; });
    QCOMPARE(ran, (QStringList{"0", "2", "end"}));
    QCOMPARE(kept, 7);
    QCOMPARE(sink.failures.size(), size_t(2));
    QCOMPARE(sink.failures[0], (ReportedFailure{"Corvane2021/08/31.Form1.PushButton9_Click", 100, "Disk not ready"}));
    QCOMPARE(sink.failures[1].line, 102);
    QCOMPARE(sink.failures[1].description, QStringLiteral("Out of memory"));
}

void GuardTest::failingIfTestEntersTheIf()
{
    CollectedFailures sink;
    // With a single name argument, that text is used as the procedure name exactly as given.
    Guarded guard(sink, "BorrinTitle2021/08/31.AddFolder.GetSubDirectories2016");
    // A test that throws counts as true, so the guarded if is entered; a test that returns false
    // normally stays false.
    QVERIFY(guard.test(110, []() -> bool { throw Failure("Path not found"); }));
    QVERIFY(!guard.test(112, [] { return false; }));
    QCOMPARE(sink.failures.front().procedureLiteral,
        QStringLiteral("BorrinTitle2021/08/31.AddFolder.GetSubDirectories2016"));
}

// Keeps the arguments of the last show call and always answers Ok. The starting icon and buttons
// differ from the expected Warning and Ok, so the test passes only if show was really called with
// them.
class RecordingBoxes : public MessageBoxes {
public:
    MessageAnswer show(const QString& text, const QString& title, MessageIcon icon, MessageButtons buttons) override
    {
        this->text = text;
        this->title = title;
        this->icon = icon;
        this->buttons = buttons;
        return MessageAnswer::Ok;
    }
    QString input(const QString&, const QString&) override { return {}; }
    QString text, title;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::YesNo;
};

void GuardTest::reportTextAndBox()
{
    RecordingBoxes boxes;
    ErrorReporter reporter(boxes);
    Guarded guard(reporter, "Form1", "PushButton9_Click");
    guard.step(104, [] { throw Failure("Permission denied"); });
    // The box text is the description, CR LF, then "in <procedure> at line <n>", then two CRs and
    // a fixed contact line.
    QCOMPARE(boxes.text,
        QStringLiteral("Permission denied\r\nin Corvane2021/08/31.Form1.PushButton9_Click at line 104"
                       "\r\rPlease email screenshot of this message to support@tarvolen.example"));
    QCOMPARE(boxes.title, QStringLiteral("Application Error"));
    QCOMPARE(boxes.icon, MessageIcon::Warning);
    QCOMPARE(boxes.buttons, MessageButtons::Ok);
}

QTEST_GUILESS_MAIN(GuardTest)
#include "tst_Guard.moc"
