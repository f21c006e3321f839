#include "app/Form3.h"

#include "app/Accessibility.h"
#include "app/Form1.h"
#include "app/Help.h"
#include "app/HoverPointer.h"
#include "app/WindowLook.h"
#include "platform/Paths.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QStringListModel>

namespace strandel {

namespace {

const QString kModule = QStringLiteral("Form3");

using Kind = WorkRunner::Kind;

struct ButtonPlace {
    const char* name;
    const char* caption;
    int left, top, width, height;
    void (Form3::*handler)();
    Kind kind;
};

const ButtonPlace kButtons[] = {
    {"PushButton11", "Help", 120, 120, 7800, 405, &Form3::PushButton11_Click, Kind::Command},
    {"PushButton2", "Add Item", 120, 1485, 3840, 405, &Form3::PushButton2_Click, Kind::Command},
    {"PushButton1", "Remove Selected Item", 4080, 1485, 3840, 405, &Form3::PushButton1_Click, Kind::Command},
    {"PushButton5", "Clear All Items", 120, 1985, 3840, 405, &Form3::PushButton5_Click, Kind::Command},
    {"PushButton3", "Load Multiple Items From Text File", 4080, 1980, 3840, 405, &Form3::PushButton3_Click,
        Kind::Command},
    {"PushButton4", "Start Extracting", 120, 2485, 7800, 405, &Form3::PushButton4_Click, Kind::ExtractionRun},
};

} // namespace

// Combo1 as the text set list. Adding an item never selects it, and removing the selected item
// leaves nothing selected, as a drop-down list does. The texts live in a string list model, which
// takes a whole restored set in one go; a standard item per text would hold the window's thread
// for over 100 ms on a set of 100,000 texts.
class Form3::ComboItems : public TextSetItems {
public:
    explicit ComboItems(QComboBox* combo)
        : combo_(combo)
        , texts_(new QStringListModel(combo))
    {
        combo_->setModel(texts_);
    }
    int count() const override { return combo_->count(); }
    QString item(int index) const override
    {
        if (index < 0 || index >= combo_->count())
            throw Failure(QStringLiteral("Invalid procedure call or argument"));
        return combo_->itemText(index);
    }
    QStringList items() const override { return texts_->stringList(); }
    void addItem(const QString& text) override
    {
        const int selected = combo_->currentIndex();
        combo_->addItem(text);
        combo_->setCurrentIndex(selected);
    }
    void addItems(const QStringList& texts) override
    {
        if (texts.isEmpty())
            return;
        const int selected = combo_->currentIndex();
        // An empty list shares the texts instead of copying them.
        texts_->setStringList(count() == 0 ? texts : texts_->stringList() + texts);
        combo_->setCurrentIndex(selected);
    }
    void removeItem(int index) override
    {
        const int selected = combo_->currentIndex();
        combo_->removeItem(index);
        combo_->setCurrentIndex(selected == index ? -1 : selected > index ? selected - 1 : selected);
    }
    void clear() override { combo_->clear(); }
    int selectedIndex() const override { return combo_->currentIndex(); }

private:
    QComboBox* combo_;
    QStringListModel* texts_;
};

Form3::Form3(DesktopServices services, ExtractionContext& context, WorkRunner& runner, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Dialog)
    , services_(services)
    , context_(context)
    , runner_(runner)
    , pointer_(this)
{
    setObjectName(kModule);
    buildControls();
    items_ = std::make_unique<ComboItems>(Combo1);
    editor_ = std::make_unique<TextSetEditor>(
        *items_, services_.settings, services_.boxes, services_.dialogs, context_.readers, context_.errorReport);
    command_ = std::make_unique<TextSetCommand>(context_, *items_, pointer_, [this] { close(); });
    Form_Load();
}

Form3::~Form3() = default;

void Form3::buildControls()
{
    setWindowTitle(QStringLiteral("Extract Lines Containing These Text Sets"));
    setFixedSize(twipsToPixels(8040), twipsToPixels(3000));
    setFont(windowFont());
    useWhiteBackground(this);
    auto* hover = new HoverPointer(this, pointer_);

    Frame2 = placeControl(new QGroupBox(QStringLiteral("Containing Text"), this), "Frame2", QRect(120, 570, 7800, 800));
    hover->watch(Frame2);
    useWhiteBackground(Frame2);

    Combo1 = placeControl(new QComboBox(Frame2), "Combo1", QRect(240, 300, 7320, 345));
    Combo1->setEditable(false);
    // A drop-down list of eight rows that scrolls, however long the set, instead of a menu the
    // height of the screen.
    Combo1->setMaxVisibleItems(8);
    Combo1->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    // Every text is one line of the same height, so the list lays out only the rows it shows, and
    // the box keeps its place's width instead of measuring every text.
    qobject_cast<QListView*>(Combo1->view())->setUniformItemSizes(true);
    Combo1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    for (const ButtonPlace& place : kButtons) {
        auto* button = placeControl(new QPushButton(QString::fromLatin1(place.caption), this), place.name,
            QRect(place.left, place.top, place.width, place.height), buttonFont());
        hover->watch(button);
        connect(button, &QPushButton::clicked, this,
            [this, handler = place.handler, kind = place.kind] { runner_.run(kind, [&] { (this->*handler)(); }); });
    }
    stopOrCloseOnEscape(this, runner_);
    describeControls(this);
}

void Form3::Form_Load()
{
    Guarded guard(context_.errorReport, kModule, QStringLiteral("Form_Load"));
    guard.step(100, [&] { UseFaceColour(this); });
    guard.step(102, [&] { setWindowIcon(QIcon(programFolder() + QStringLiteral("/strandel.png"))); });
    useHandPointer(guard, 104, pointer_);
    editor_->restoreList(guard);
}

void Form3::PushButton11_Click()
{
    Guarded guard(context_.errorReport, kModule, QStringLiteral("PushButton11_Click"));
    guard.step(100, [&] { ShowTextSetHelp(services_.boxes); });
}

void Form3::PushButton2_Click()
{
    editor_->addItem();
}

void Form3::PushButton1_Click()
{
    editor_->removeSelectedItem();
}

void Form3::PushButton5_Click()
{
    editor_->clearItems();
}

void Form3::PushButton3_Click()
{
    editor_->loadItemsFromFile();
}

void Form3::PushButton4_Click()
{
    command_->startTextSetRun();
}

void Form3::closeEvent(QCloseEvent* event)
{
    Guarded guard(context_.errorReport, kModule, QStringLiteral("Form_QueryUnload"));
    if (guard.test(100, [&] { return !Form1::AppIsClosing; })) {
        event->ignore();
        guard.step(102, [&] { hide(); });
        return;
    }
    event->accept();
}

void Form1::PushButton15_Click()
{
    Guarded guard(*runner_, QStringLiteral("Form1"), QStringLiteral("PushButton15_Click"));
    guard.step(100, [&] {
        if (!textSetDialog_)
            textSetDialog_ = new Form3(services_, *context_, *runner_, this);
        textSetDialog_->show();
        textSetDialog_->raise();
        textSetDialog_->activateWindow();
    });
}

} // namespace strandel
