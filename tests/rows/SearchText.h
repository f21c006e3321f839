#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// A text built character by character, as UTF-16 and as the generalized UTF-8 the byte matchers
// search (an unpaired surrogate is three bytes), with the byte offset of every UTF-16 unit.
struct SearchText {
    QString units;
    std::string bytes;
    std::vector<size_t> byteOfUnit; // one entry per unit, and one for the end
    std::vector<bool> startsCharacter; // per unit, and true for the end

    void append(const QString& character)
    {
        const bool lone = character.size() == 1 && character[0].isSurrogate();
        for (qsizetype k = 0; k < character.size(); ++k) {
            byteOfUnit.push_back(bytes.size());
            startsCharacter.push_back(k == 0);
        }
        units += character;
        if (lone) {
            const char16_t u = character[0].unicode();
            bytes += char(0xE0 | (u >> 12));
            bytes += char(0x80 | ((u >> 6) & 0x3F));
            bytes += char(0x80 | (u & 0x3F));
        } else {
            bytes += character.toUtf8().toStdString();
        }
    }
    void finish()
    {
        byteOfUnit.push_back(bytes.size());
        startsCharacter.push_back(true);
    }
    // The unit at a byte offset that starts a character.
    qsizetype unitOfByte(size_t byte) const
    {
        for (size_t u = 0; u < byteOfUnit.size(); ++u) {
            if (byteOfUnit[u] == byte && startsCharacter[u])
                return qsizetype(u);
        }
        return -1;
    }
};

// Where QString::indexOf finds needle (not empty) from unit fromUnit on, among the places that
// start and end on a character boundary; -1 when nowhere.
inline qsizetype firstWholeMatch(const SearchText& text, const QString& needle, Qt::CaseSensitivity mode, qsizetype fromUnit)
{
    for (qsizetype at = text.units.indexOf(needle, fromUnit, mode); at >= 0;
         at = text.units.indexOf(needle, at + 1, mode)) {
        if (text.startsCharacter[size_t(at)] && text.startsCharacter[size_t(at + needle.size())])
            return at;
    }
    return -1;
}

// The characters of a text, a surrogate pair as one.
inline QStringList charactersOf(const QString& text)
{
    QStringList list;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        list << text.mid(i, length);
        i += length - 1;
    }
    return list;
}

inline SearchText searchText(const QStringList& characters)
{
    SearchText text;
    for (const QString& c : characters)
        text.append(c);
    text.finish();
    return text;
}

// The characters a case-insensitive search must get exactly right: those outside ASCII that
// fold into it, final sigma, dotted and dotless i, sharp s and its capital, letters whose UTF-8
// forms differ in length from their folds, letters outside the basic plane, and unpaired
// surrogates (never a high one directly before a low one, which would make a pair).
inline QStringList trickyCharacters()
{
    QStringList list;
    for (const char32_t c : {U'a', U'A', U'k', U'K', U's', U'S', U'i', U'I', U'e', U'E', U'x', U' ', U'0', U'@',
             U'`', U'[', U'{', U'\u212A', U'\u017F', U'\u00DF', U'\u1E9E', U'\u03C3', U'\u03C2', U'\u03A3', U'\u0130',
             U'\u0131', U'\u00E9', U'\u00C9', U'\u023A', U'\u2C65', U'\u2126', U'\u03C9', U'\u043A', U'\u041A',
             U'\u6771', U'\U00010400', U'\U00010428', U'\U0001F600', U'\u0345', U'\u03B9'})
        list << QString::fromUcs4(&c, 1);
    list << QString(QChar(0xD800)) << QString(QChar(0xDFFF));
    return list;
}

inline bool makesPair(const QString& before, const QString& next)
{
    return !before.isEmpty() && !next.isEmpty() && before.back().isHighSurrogate() && next.front().isLowSurrogate();
}

inline QStringList randomCharacters(QRandomGenerator& random, const QStringList& alphabet, int length)
{
    QStringList characters;
    while (characters.size() < length) {
        const QString& c = alphabet[int(random.bounded(alphabet.size()))];
        if (!characters.isEmpty() && makesPair(characters.back(), c))
            continue;
        characters << c;
    }
    return characters;
}
