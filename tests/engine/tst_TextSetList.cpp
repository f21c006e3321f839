/*
 * Tests how the text set list is stored and edited: parseTextSetList and joinTextSetList on the
 * stored value, and TextSetEditor's restore, add, remove, clear and load-from-file commands.
 * Editor builds the editor over recording fakes and restores the list from a fake settings store.
 * restartedList rebuilds it from that same store, so a test sees what the next program run would
 * load. The tests check the stored value and write count after commands, the boxes and prompts
 * shown, and the file dialog calls.
 */
#include "engine/FakeTextSetItems.h"
#include "engine/TextSetList.h"
#include "filelist/FileDialogReader.h"
#include "support/Fakes.h"
#include "support/TempFiles.h"

#include <QtTest>

using namespace strandel;
using namespace strandel::testing;

namespace {

const QString S = kTextSetSeparator;

// The dialog's list and its commands over recording fakes; restart() loads a fresh list from
// the same store, as the next program run does.
struct Editor {
    // A null string leaves the key absent, while an empty, non-null one stores an empty value.
    explicit Editor(const QString& stored = QString())
    {
        if (!stored.isNull())
            settings.values[kTextSetKey] = stored;
        load();
    }
    // Builds a fresh list and editor each time, so a restart sees only what the store holds.
    void load()
    {
        list = std::make_unique<FakeTextSetItems>();
        editor = std::make_unique<TextSetEditor>(*list, settings, boxes, dialogs, readers, errorReport);
        Guarded guard(errorReport, QStringLiteral("Form3"), QStringLiteral("Form_Load"));
        editor->restoreList(guard);
    }
    QStringList restartedList()
    {
        load();
        return list->list;
    }

    FakeSettingsStore settings;
    FakeMessageBoxes boxes;
    FakeFileDialogs dialogs;
    TextReaders readers;
    ErrorReporter errorReport{boxes};
    // Held by pointer so that load can replace the list and the editor built over it together.
    std::unique_ptr<FakeTextSetItems> list;
    std::unique_ptr<TextSetEditor> editor;
};

} // namespace

class TextSetListTest : public QObject {
    Q_OBJECT
private slots:
    void storedValueReadAndWritten_data();
    void storedValueReadAndWritten();
    void editsAreStoredAtOnce_data();
    void editsAreStoredAtOnce();
    void loadedLinesAreAddedButNotStored_data();
    void loadedLinesAreAddedButNotStored();
    void missingFileIsToldAndTheOthersAreRead();
    void tooManyFilesAddsNothing();
    void cancelledFileDialogDoesNothing();
};

void TextSetListTest::storedValueReadAndWritten_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("roundTrip");
    QTest::newRow("absent or empty") << QString("") << QStringList{} << true;
    QTest::newRow("one item") << QString("abc") << QStringList{"abc"} << true;
    QTest::newRow("three in order") << "a" + S + "b" + S + "c" << QStringList{"a", "b", "c"} << true;
    QTest::newRow("three spaces") << QString("   ") << QStringList{"   "} << true;
    QTest::newRow("starts with separator") << S + "a" << QStringList{"", "a"} << true;
    QTest::newRow("ends with separator") << "a" + S << QStringList{"a", ""} << true;
    QTest::newRow("empty part between") << "a" + S + S + "b" << QStringList{"a", "", "b"} << true;
    // The separator is cut from the left and the search goes on after each cut, so overlapping
    // occurrences give "a" and "REVAV!!!b".
    QTest::newRow("cut left to right without overlap")
        << QString("a!!!REVAV!!!REVAV!!!b") << QStringList{"a", "REVAV!!!b"} << true;
    // Matching of the separator is case-sensitive, so a lowercase form leaves the value whole.
    QTest::newRow("separator case counts") << QString("a!!!revav!!!b") << QStringList{"a!!!revav!!!b"} << true;
    // An item that holds the separator cannot round-trip: joined and parsed again it comes back as
    // two items, so only the reparse is compared.
    QTest::newRow("item holding the separator comes back as two") << "x" + S + "y" << QStringList{"x", "y"} << false;
}

void TextSetListTest::storedValueReadAndWritten()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, items);
    QFETCH(bool, roundTrip);
    QCOMPARE(parseTextSetList(stored), items);
    if (roundTrip)
        QCOMPARE(joinTextSetList(items), stored);
    else
        QCOMPARE(parseTextSetList(joinTextSetList({"x" + S + "y"})), items);
    Editor e(stored);
    QCOMPARE(e.list->list, items);
    // A restored list has no selection and shows no message.
    QCOMPARE(e.list->selectedIndex(), -1);
    QVERIFY(e.boxes.shown.empty());
}

void TextSetListTest::editsAreStoredAtOnce_data()
{
    QTest::addColumn<QString>("stored");
    // add:TEXT answers TEXT, cancel answers as a cancel, select:N selects, remove, clear.
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<QStringList>("afterRestart");
    QTest::newRow("a, b, c in order") << QString() << QStringList{"add:a", "add:b", "add:c"} << "a" + S + "b" + S + "c"
                                      << QStringList{"a", "b", "c"};
    QTest::newRow("clear all") << "a" + S + "b" << QStringList{"clear"} << QString("") << QStringList{};
    QTest::newRow("remove the only item")
        << QString("x") << QStringList{"select:0", "remove"} << QString("") << QStringList{};
    QTest::newRow("remove the middle item")
        << "a" + S + "b" + S + "c" << QStringList{"select:1", "remove"} << "a" + S + "c" << QStringList{"a", "c"};
    // The list is unchanged, yet the remove still counts as a command and writes the store.
    QTest::newRow("remove with nothing selected")
        << "a" + S + "b" << QStringList{"remove"} << "a" + S + "b" << QStringList{"a", "b"};
    QTest::newRow("three spaces kept") << QString() << QStringList{"add:   "} << QString("   ") << QStringList{"   "};
    QTest::newRow("cancel stores the list again")
        << QString("a") << QStringList{"cancel"} << QString("a") << QStringList{"a"};
    QTest::newRow("duplicates allowed") << QString("a") << QStringList{"add:a"} << "a" + S + "a"
                                        << QStringList{"a", "a"};
    // A leading empty item is kept through an add, so the stored value still starts with the
    // separator.
    QTest::newRow("empty first item survives an add")
        << S + "a" << QStringList{"add:b"} << S + "a" + S + "b" << QStringList{"", "a", "b"};
}

void TextSetListTest::editsAreStoredAtOnce()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, script);
    QFETCH(QString, storedAfter);
    QFETCH(QStringList, afterRestart);
    Editor e(stored);
    int commands = 0;
    for (const QString& action : script) {
        if (action.startsWith("add:")) {
            e.boxes.inputAnswers.push_back(action.mid(4));
            e.editor->addItem();
            ++commands;
        } else if (action == "cancel") {
            e.editor->addItem();
            ++commands;
        } else if (action.startsWith("select:")) {
            e.list->selected = action.mid(7).toInt();
        } else if (action == "remove") {
            e.editor->removeSelectedItem();
            ++commands;
        } else if (action == "clear") {
            e.editor->clearItems();
            ++commands;
        }
    }
    // Every add, cancel, remove or clear writes the store exactly once, and a select writes
    // nothing.
    QCOMPARE(int(e.settings.writes.size()), commands);
    QCOMPARE(e.settings.values.value(kTextSetKey), storedAfter);
    // Each prompt asks "Enter text:" with an empty default.
    for (const auto& prompt : e.boxes.prompts) {
        QCOMPARE(prompt.prompt, QStringLiteral("Enter text:"));
        QCOMPARE(prompt.defaultAnswer, QString());
    }
    QVERIFY(e.boxes.shown.empty());
    QCOMPARE(e.restartedList(), afterRestart);
}

void TextSetListTest::loadedLinesAreAddedButNotStored_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("added");
    QTest::newRow("blank and space lines skipped") << QByteArray("x\n\n   \ny\n") << QStringList{"x", "y"};
    QTest::newRow("spaces and tabs kept") << QByteArray("  a b \t\r\n\tc") << QStringList{"  a b \t", "\tc"};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("duplicates kept") << QByteArray("w\nw") << QStringList{"w", "w"};
    // The length 10 is given because the bytes hold NULs, which would cut a plain C string short.
    QTest::newRow("utf-16 mark read as unicode") << QByteArray("\xFF\xFE"
                                                               "a\0\r\0\n\0\xE9\0",
        10) << QStringList{"a", QString(QChar(0xE9))};
    QTest::newRow("utf-8 mark not part of the first text") << QByteArray("\xEF\xBB\xBF"
                                                                         "caf\xC3\xA9\r\nx")
                                                           << QStringList{QString::fromUtf8("caf\xC3\xA9"), "x"};
    // A byte that is not valid UTF-8 is read as the character U+00E9, not dropped.
    QTest::newRow("legacy byte kept") << QByteArray("caf\xE9") << QStringList{QString::fromUtf8("caf\xC3\xA9")};
}

void TextSetListTest::loadedLinesAreAddedButNotStored()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, added);
    TempFolder folder;
    Editor e(QString("old"));
    e.dialogs.openAnswers.push_back({folder.write("set.txt", bytes)});
    e.editor->loadItemsFromFile();
    // Loaded lines go after the existing items with no store write, no message and one file dialog
    // with the add-files title and all-files filter.
    QCOMPARE(e.list->list, QStringList{"old"} + added);
    QVERIFY(e.settings.writes.empty());
    QVERIFY(e.boxes.shown.empty());
    QCOMPARE(e.dialogs.calls.size(), size_t(1));
    QCOMPARE(e.dialogs.calls[0].title, kAddFilesTitle);
    QCOMPARE(e.dialogs.calls[0].filterOrStart, kAllFilesFilter);
    // The next edit stores the whole list, loaded texts included.
    e.editor->removeSelectedItem();
    QCOMPARE(e.settings.values.value(kTextSetKey), joinTextSetList(QStringList{"old"} + added));
}

void TextSetListTest::missingFileIsToldAndTheOthersAreRead()
{
    TempFolder folder;
    Editor e;
    const QString first = folder.write("1.txt", "one");
    const QString third = folder.write("3.txt", "three\nfour");
    // The middle path does not exist.
    e.dialogs.openAnswers.push_back({first, folder.path("2.txt"), third});
    e.editor->loadItemsFromFile();
    // One plain OK box says the file was not found, and the files before and after it are still
    // read in order.
    QCOMPARE(e.list->list, (QStringList{"one", "three", "four"}));
    QCOMPARE(e.boxes.texts(), QStringList{"File not found"});
    QCOMPARE(e.boxes.shown[0].icon, MessageIcon::None);
    QCOMPARE(e.boxes.shown[0].buttons, MessageButtons::Ok);
    QCOMPARE(e.boxes.shown[0].title, QString());
}

void TextSetListTest::tooManyFilesAddsNothing()
{
    TempFolder folder;
    Editor e;
    QStringList chosen;
    // Three thousand long paths, of which only the first is written. With this many the load is
    // refused as a whole and the one real file is not read.
    for (int i = 0; i < 3000; ++i)
        chosen << folder.path(QStringLiteral("a-rather-long-file-name-%1.txt").arg(i));
    chosen[0] = folder.write("a-rather-long-file-name-0.txt", "x");
    e.dialogs.openAnswers.push_back(chosen);
    e.editor->loadItemsFromFile();
    QVERIFY(e.list->list.isEmpty());
    QCOMPARE(e.boxes.texts(), QStringList{kTooManyFilesMessage});
}

void TextSetListTest::cancelledFileDialogDoesNothing()
{
    Editor e(QString("a"));
    // With no queued answer the dialog cancels, leaving the list, the boxes and the store
    // untouched.
    e.editor->loadItemsFromFile();
    QCOMPARE(e.list->list, QStringList{"a"});
    QVERIFY(e.boxes.shown.empty());
    QVERIFY(e.settings.writes.empty());
}

QTEST_GUILESS_MAIN(TextSetListTest)
#include "tst_TextSetList.moc"
