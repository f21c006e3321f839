#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <vector>

namespace strandel {

// Finds which texts of a set occur in a line. One pass over the line answers for the whole set
// (an Aho-Corasick automaton over the texts, case-folded for the case-insensitive mode), so a
// set of a thousand texts costs about what one text does. An empty text occurs in every
// non-empty line. Case-insensitive means what Qt::CaseInsensitive means for QString::contains.
class TextSetMatcher {
public:
    explicit TextSetMatcher(QStringList items);
    ~TextSetMatcher();
    TextSetMatcher(const TextSetMatcher&) = delete;
    TextSetMatcher& operator=(const TextSetMatcher&) = delete;

    // The indices, ascending, of the items that occur in line; one entry per item, so a text
    // listed twice yields both of its indices.
    void findItems(QStringView line, Qt::CaseSensitivity mode, std::vector<int>& found);

private:
    class Automaton;
    Automaton& automaton(Qt::CaseSensitivity mode);

    QStringList items_;
    std::unique_ptr<Automaton> exact_;
    std::unique_ptr<Automaton> folded_;
};

// The text with each code point replaced by its case folding, as Qt::CaseInsensitive compares.
QString foldedText(QStringView text);

} // namespace strandel
