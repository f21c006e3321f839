#pragma once

#include "filelist/FileDialogReader.h"
#include "platform/Desktop.h"
#include "reading/TextReaders.h"

#include <QString>
#include <QStringList>

namespace strandel {

// The text set list (Combo1 of the text-set dialog) as the logic sees it: items indexed from 0,
// in the order added, at most one selected.
class TextSetItems {
public:
    virtual ~TextSetItems() = default;
    virtual int count() const = 0;
    virtual QString item(int index) const = 0;
    virtual void addItem(const QString& text) = 0;
    // Appends the texts in order, as many addItem calls do; a list shown on screen takes them in
    // one go.
    virtual void addItems(const QStringList& texts);
    virtual void removeItem(int index) = 0;
    virtual void clear() = 0;
    // -1 when nothing is selected.
    virtual int selectedIndex() const = 0;

    // Every item in order.
    virtual QStringList items() const;
};

inline const QString kTextSetKey = QStringLiteral("Combo1");
inline const QString kTextSetSeparator = QStringLiteral("!!!REVAV!!!");
inline const QString kEnterTextPrompt = QStringLiteral("Enter text:");

// The stored value cut at every separator; empty parts are kept, the empty text gives no part.
QStringList parseTextSetList(const QString& stored);
// The items joined by the separator; the empty text for no items.
QString joinTextSetList(const QStringList& items);

// Stores the whole list under "Combo1".
void SaveTextSetList(SettingsStore& settings, const TextSetItems& list);

// Appends the lines of one text file that hold more than spaces, unchanged. A missing file is
// told with "File not found". The reader's own failures go to errorReport; a file whose first
// bytes cannot be read throws.
void AddItemsFromTextFile(
    TextSetItems& list, const QString& path, TextReaders& readers, MessageBoxes& boxes, FailureSink& errorReport);

// The editing commands of the text-set dialog and the restoring of its list.
class TextSetEditor {
public:
    TextSetEditor(TextSetItems& list, SettingsStore& settings, MessageBoxes& boxes, FileDialogs& dialogs,
        TextReaders& readers, FailureSink& errorReport)
        : list_(list)
        , settings_(settings)
        , boxes_(boxes)
        , dialogs_(dialogs)
        , readers_(readers)
        , errorReport_(errorReport)
    {
    }

    // The statements 108 to 118 of the dialog's loading, reported under its procedure.
    void restoreList(Guarded& guard);

    void addItem(); // Add Item
    void removeSelectedItem(); // Remove Selected Item
    void clearItems(); // Clear All Items
    void loadItemsFromFile(); // Load Multiple Items From Text File

private:
    TextSetItems& list_;
    SettingsStore& settings_;
    MessageBoxes& boxes_;
    FileDialogs& dialogs_;
    TextReaders& readers_;
    FailureSink& errorReport_;
};

} // namespace strandel
