#pragma once

#include <QString>
#include <QStringMatcher>
#include <QStringView>

#include <optional>

namespace strandel {

// Finds one text going forward, exactly or with case ignored as a case-insensitive search of Qt
// does, with everything it needs worked out once. Eight places at a time are screened by the
// units the text's first and last units may stand for, and only the places that pass are
// checked; when many pass and fail, the rest of the search goes to a Boyer-Moore matcher, so
// that every search stays linear.
class TextFinder {
public:
    TextFinder(const QString& pattern, Qt::CaseSensitivity sensitivity);
    // The first place at or after from where the text starts, or -1; an empty text is found at
    // from itself.
    qsizetype indexIn(QStringView text, qsizetype from = 0) const;

private:
    QString pattern_;
    bool exact_;
    QStringMatcher matcher_;
    // The ASCII folds of the text's first and last units, when they have one.
    std::optional<char16_t> caselessFirst_;
    std::optional<char16_t> caselessLast_;
};

} // namespace strandel
