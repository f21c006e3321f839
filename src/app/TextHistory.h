#pragma once

#include "platform/Desktop.h"

#include <QObject>
#include <QStringList>

class QLineEdit;
class QStringListModel;

namespace strandel {

// The last texts a text box's command ran with, newest first, offered by a completer as the box
// is typed in. Kept in the window's own settings group under the box's name and "History".
class TextHistory : public QObject {
    Q_OBJECT
public:
    static constexpr int kMostTexts = 20;

    TextHistory(QLineEdit* box, SettingsStore& store);

    // Puts the box's text as it stands first in the history.
    void remember();
    QStringList texts() const;

private:
    QLineEdit* box_;
    SettingsStore& store_;
    QString key_;
    QStringListModel* texts_;
};

} // namespace strandel
