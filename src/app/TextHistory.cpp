/*
 * Loads a text box's history from settings as a JSON array, feeds it to a case-insensitive,
 * contains-matching completer, and saves it back each time remember is called.
 */
#include "app/TextHistory.h"

#include <QCompleter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QStringListModel>

namespace strandel {

// Parented to the box, so it is deleted with it; the key comes from the box's object name, so two
// boxes with one name share a history.
TextHistory::TextHistory(QLineEdit* box, SettingsStore& store)
    : QObject(box)
    , box_(box)
    , store_(store)
    , key_(box->objectName() + QStringLiteral("History"))
    , texts_(new QStringListModel(this))
{
    // A stored value that is no list of texts counts as no history.
    QStringList stored;
    // Text that is not JSON or not an array yields no entries; non-string entries are skipped and
    // at most kMostTexts are kept.
    const QJsonDocument document = QJsonDocument::fromJson(store_.get(key_, QString()).toUtf8());
    for (const QJsonValue& text : document.array()) {
        if (text.isString() && stored.size() < kMostTexts)
            stored << text.toString();
    }
    texts_->setStringList(stored);
    auto* completer = new QCompleter(texts_, box_);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    box_->setCompleter(completer);
}

void TextHistory::remember()
{
    const QString text = box_->text();
    if (text.isEmpty())
        return;
    QStringList texts = texts_->stringList();
    // A repeated text moves to the front instead of appearing twice: ["b", "a"] remembering "a"
    // gives ["a", "b"].
    texts.removeAll(text);
    texts.prepend(text);
    while (texts.size() > kMostTexts)
        texts.removeLast();
    texts_->setStringList(texts);
    store_.save(key_, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact)));
}

QStringList TextHistory::texts() const
{
    return texts_->stringList();
}

} // namespace strandel
