/*
 * Builds and runs the "Extract Between X and Y" dialog as its own top-level window. The
 * constructor builds the controls, connects each text box and check box to the settings store,
 * then fills them back in Form_Load. Form2 is also the BetweenInputs that its BetweenCommand
 * reads: startText and endText return the typed text with line breaks as LF, and the include
 * getters return 0 or 1. Start and Help clicks go through the WorkRunner, and closing only hides
 * the window until the main window is closing.
 */
#include "app/Form2.h"

#include "app/Form1.h"
#include "app/Help.h"
#include "app/HoverPointer.h"
#include "app/Accessibility.h"
#include "app/StoredCheck.h"
#include "app/WindowLook.h"
#include "platform/Paths.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

namespace strandel {

namespace {

const QString kStartKey = QStringLiteral("StartWith");
const QString kEndKey = QStringLiteral("EndWith");
// The include options are stored under Check21 and Check22, not under the names of this dialog's
// boxes. Changing these keys would lose values already saved.
const QString kIncludeStartKey = QStringLiteral("Check21");
const QString kIncludeEndKey = QStringLiteral("Check22");

// The box's text exactly as typed: every character kept (no-break spaces too), each line break
// as one LF.
QString typedText(const QPlainTextEdit* box)
{
    // toRawText keeps U+00A0 and the block separators as they are. toPlainText, by contrast, turns
    // no-break spaces into plain spaces.
    QString text = box->document()->toRawText();
    // Example: typing "a", Enter, "b" reads as "a", U+2029, "b" and leaves this loop as "a\nb".
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    }
    return text;
}

} // namespace

Form2::Form2(ExtractionContext& context, SettingsStore& settings, WorkRunner& runner, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , context_(context)
    , settings_(settings)
    , runner_(runner)
    , pointer_(this)
    , command_(context, *this, pointer_)
{
    setObjectName(QStringLiteral("Form2"));
    // The controls must exist before connectStoredFields and Form_Load touch Text1, Text2, Check1
    // and Check2.
    buildControls();
    connectStoredFields();
    Form_Load();
}

Form2::~Form2() = default;

void Form2::buildControls()
{
    setWindowTitle(QStringLiteral("Extract Between X and Y (Repeatedly)"));
    setFixedSize(twipsToPixels(8040), twipsToPixels(4455));
    setFont(windowFont());
    useWhiteBackground(this);
    // The filter is parented to the window, so it is deleted with it. Its constructor already
    // watches the window's own background.
    auto* hover = new HoverPointer(this, pointer_);

    const auto addButton = [this, hover](const char* name, const char* caption, QRect twips) {
        auto* button = placeControl(new QPushButton(QString::fromLatin1(caption), this), name, twips, buttonFont());
        hover->watch(button);
        return button;
    };
    const auto addFrame = [this, hover](const char* name, const char* caption, QRect twips) {
        auto* frame = placeControl(new QGroupBox(QString::fromLatin1(caption), this), name, twips);
        hover->watch(frame);
        useWhiteBackground(frame);
        return frame;
    };
    // X and Y may span lines: Enter types a line break, Tab moves on to the next control.
    const auto addTextBox = [](const char* name, QGroupBox* frame) {
        // Both text boxes sit at the same place, each inside its own frame.
        auto* box = placeControl(new QPlainTextEdit(frame), name, QRect(240, 300, 7320, 765));
        box->setTabChangesFocus(true);
        return box;
    };
    const auto addCheck = [](const char* name, const char* caption, QGroupBox* frame, QRect twips) {
        auto* box = placeControl(new QCheckBox(QString::fromLatin1(caption), frame), name, twips);
        useLightColours(box);
        return box;
    };

    PushButton11 = addButton("PushButton11", "Help", QRect(120, 120, 7800, 405));
    Frame2 = addFrame("Frame2", "Start with (X)", QRect(120, 570, 7800, 1245));
    Text1 = addTextBox("Text1", Frame2);
    Frame1 = addFrame("Frame1", "End with (Y)", QRect(120, 1875, 7800, 1245));
    Text2 = addTextBox("Text2", Frame1);
    Frame3 = addFrame("Frame3", "Include Option", QRect(120, 3180, 7800, 660));
    Check1 = addCheck("Check1", "Include (X) text in results", Frame3, QRect(240, 255, 2535, 255));
    Check2 = addCheck("Check2", "Include (Y) text in results", Frame3, QRect(3120, 255, 3015, 255));
    PushButton4 = addButton("PushButton4", "Start Extracting", QRect(120, 3960, 3840, 405));
    PushButton1 = addButton("PushButton1", "Close This Window", QRect(4080, 3960, 3840, 405));
    // Tab moves focus out of the text boxes, so this puts Text2 directly after Text1 in the tab
    // chain.
    setTabOrder(Text1, Text2);

    // Start and Help run through runner_ under their own kind. Close is connected directly,
    // without going through runner_.
    connect(PushButton4, &QPushButton::clicked, this,
        [this] { runner_.run(WorkRunner::Kind::ExtractionRun, [this] { PushButton4_Click(); }); });
    connect(PushButton11, &QPushButton::clicked, this,
        [this] { runner_.run(WorkRunner::Kind::Command, [this] { PushButton11_Click(); }); });
    connect(PushButton1, &QPushButton::clicked, this, &Form2::PushButton1_Click);
    stopOrCloseOnEscape(this, runner_);
    describeControls(this);
}

void Form2::connectStoredFields()
{
    // Both text fields store the same LF-normalised text that startText and endText return. All
    // four fields share inputsVersion_, which inputsVersion exposes to the command.
    storeFieldOnChange(Text1, [this] { return typedText(Text1); }, settings_, kStartKey, inputsVersion_);
    storeFieldOnChange(Text2, [this] { return typedText(Text2); }, settings_, kEndKey, inputsVersion_);
    storeCheckOnChange(Check1, settings_, kIncludeStartKey, inputsVersion_);
    storeCheckOnChange(Check2, settings_, kIncludeEndKey, inputsVersion_);
}

void Form2::Form_Load()
{
    // Each step is numbered so that a failure is reported under this module, this procedure and
    // that number. useHandPointer takes 104 for its test and 106 for its step.
    Guarded guard(context_.errorReport, QStringLiteral("Form2"), QStringLiteral("Form_Load"));
    guard.step(100, [&] { UseFaceColour(this); });
    guard.step(102, [&] { setWindowIcon(QIcon(programFolder() + QStringLiteral("/strandel.png"))); });
    useHandPointer(guard, 104, pointer_);
    guard.step(108, [&] { Text1->setPlainText(settings_.get(kStartKey, QString())); });
    guard.step(110, [&] { Text2->setPlainText(settings_.get(kEndKey, QString())); });
    // With no stored value, both include options default to "1", so they start checked.
    guard.step(112, [&] { Check1->setChecked(storedCheckValue(settings_, kIncludeStartKey, QStringLiteral("1"))); });
    guard.step(114, [&] { Check2->setChecked(storedCheckValue(settings_, kIncludeEndKey, QStringLiteral("1"))); });
}

QString Form2::startText() const
{
    return typedText(Text1);
}

QString Form2::endText() const
{
    return typedText(Text2);
}

int Form2::includeStartValue() const
{
    // The value is returned as 0 or 1 rather than as a bool, as the BetweenInputs interface
    // declares.
    return Check1->isChecked() ? 1 : 0;
}

int Form2::includeEndValue() const
{
    return Check2->isChecked() ? 1 : 0;
}

void Form2::PushButton4_Click()
{
    // command_ was given this dialog as its BetweenInputs, so the run reads X, Y and the options
    // through the getters above.
    command_.startBetweenRun();
}

void Form2::PushButton11_Click()
{
    Guarded guard(context_.errorReport, QStringLiteral("Form2"), QStringLiteral("PushButton11_Click"));
    guard.step(100, [&] { ShowBetweenHelp(context_.boxes); });
}

void Form2::PushButton1_Click()
{
    Guarded guard(context_.errorReport, QStringLiteral("Form2"), QStringLiteral("PushButton1_Click"));
    guard.step(100, [&] { close(); });
}

void Form2::closeEvent(QCloseEvent* event)
{
    Guarded guard(context_.errorReport, QStringLiteral("Form2"), QStringLiteral("Form_QueryUnload"));
    // Until the main window closes, closing only hides the dialog, which keeps its fields.
    if (guard.test(100, [&] { return !Form1::AppIsClosing; })) {
        guard.step(102, [&] { event->ignore(); });
        guard.step(104, [&] { hide(); });
        return;
    }
    // The close is accepted only once Form1::AppIsClosing is set.
    event->accept();
}

} // namespace strandel
