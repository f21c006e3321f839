/*
 * Keeps the text-set list and its stored form in step. The list is stored as one string, its items
 * joined by the separator under one settings key, and restored by splitting that string back. The
 * add, remove and clear commands run their steps through a Guarded reporter under the module name,
 * with step numbers, and end by saving the whole list. Loading from files appends the non-blank
 * lines of each chosen text file.
 */
#include "engine/TextSetList.h"

#include "filelist/FileDialogReader.h"

namespace strandel {

namespace {

const QString kModule = QStringLiteral("Form3");

// True for an empty line as well, so empty lines are skipped along with lines of spaces. A tab or
// any other character counts as content.
bool holdsOnlySpaces(QStringView line)
{
    for (const QChar c : line) {
        if (c != QLatin1Char(' '))
            return false;
    }
    return true;
}

} // namespace

QStringList TextSetItems::items() const
{
    QStringList all;
    const int n = count();
    all.reserve(n);
    for (int i = 0; i < n; ++i)
        all << item(i);
    return all;
}

void TextSetItems::addItems(const QStringList& texts)
{
    for (const QString& text : texts)
        addItem(text);
}

// An empty stored value gives no items, where split would return one empty part. Two separators in
// a row give an empty item between them, so an empty item survives a save and a restore.
QStringList parseTextSetList(const QString& stored)
{
    if (stored.isEmpty())
        return {};
    return stored.split(kTextSetSeparator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

QString joinTextSetList(const QStringList& items)
{
    return items.join(kTextSetSeparator);
}

void SaveTextSetList(SettingsStore& settings, const TextSetItems& list)
{
    settings.save(kTextSetKey, joinTextSetList(list.items()));
}

void AddItemsFromTextFile(
    TextSetItems& list, const QString& path, TextReaders& readers, MessageBoxes& boxes, FailureSink& errorReport)
{
    if (!FileExists(path)) {
        boxes.message(kFileNotFound);
        return;
    }
    // The text-stream reader in the mode of the file's mark: a UTF-8 mark reads as ANSI here.
    const bool unicode = readers.CheckByteOrderMark(path);
    const TextSpans lines = readers.ReadFileToStringFSOLine(path, unicode, errorReport);
    QStringList texts;
    for (qsizetype i = 0; i < lines.count(); ++i) {
        QStringView line = lines.at(i);
        // The ANSI reading keeps a UTF-8 mark as an invisible first character; it is no part of a text.
        if (i == 0 && readers.Utf8BomFound && line.startsWith(QChar(0xFEFF)))
            line = line.mid(1);
        // The line is kept as it stands, with leading and trailing spaces included.
        if (!holdsOnlySpaces(line))
            texts << line.toString();
    }
    list.addItems(texts);
}

void TextSetEditor::restoreList(Guarded& guard)
{
    QString stored;
    QStringList parts;
    // Read, split and append run as three separately reported steps. The stored items go after any
    // items already in the list rather than replacing them.
    guard.step(108, [&] { stored = settings_.get(kTextSetKey, QString()); });
    guard.step(110, [&] { parts = parseTextSetList(stored); });
    guard.step(116, [&] { list_.addItems(parts); });
}

void TextSetEditor::addItem()
{
    Guarded guard(errorReport_, kModule, QStringLiteral("PushButton2_Click"));
    QString answer;
    guard.step(100, [&] { answer = boxes_.input(kEnterTextPrompt, QString()); });
    // An empty answer adds nothing, but the list is still saved afterwards.
    if (guard.test(102, [&] { return !answer.isEmpty(); }))
        guard.step(104, [&] { list_.addItem(answer); });
    guard.step(106, [&] { SaveTextSetList(settings_, list_); });
}

void TextSetEditor::removeSelectedItem()
{
    Guarded guard(errorReport_, kModule, QStringLiteral("PushButton1_Click"));
    guard.step(100, [&] {
        // selectedIndex is -1 when nothing is selected, so this case removes nothing.
        const int selected = list_.selectedIndex();
        if (selected >= 0)
            list_.removeItem(selected);
    });
    guard.step(102, [&] { SaveTextSetList(settings_, list_); });
}

void TextSetEditor::clearItems()
{
    Guarded guard(errorReport_, kModule, QStringLiteral("PushButton5_Click"));
    guard.step(100, [&] { list_.clear(); });
    guard.step(102, [&] { SaveTextSetList(settings_, list_); });
}

void TextSetEditor::loadItemsFromFile()
{
    Guarded guard(errorReport_, kModule, QStringLiteral("PushButton3_Click"));
    ChosenFiles chosen;
    guard.step(108, [&] { chosen = chooseFiles(dialogs_); });
    // When too many files are chosen, no file is read; only the message is shown.
    if (chosen.tooMany) {
        guard.step(134, [&] { boxes_.message(kTooManyFilesMessage); });
        return;
    }
    // A single file is reported under step 116, and each of several files under step 130. This
    // command does not save the list.
    if (chosen.paths.size() == 1) {
        guard.step(116, [&] { AddItemsFromTextFile(list_, chosen.paths.front(), readers_, boxes_, errorReport_); });
        return;
    }
    for (const QString& path : chosen.paths)
        guard.step(130, [&] { AddItemsFromTextFile(list_, path, readers_, boxes_, errorReport_); });
}

} // namespace strandel
