/*
 * Converts paths between the bytes Linux names files by and QString without loss. pathFromNative
 * decodes valid UTF-8 and keeps every other byte of 0x80 or more as a lone surrogate from U+DC80
 * to U+DCFF, and nativePath turns those surrogates back into their bytes. validSequenceAt is the
 * one rule both directions share. localPathsFromUriList puts dropped or pasted file URIs through
 * the same decoding.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QList>
#include <QSysInfo>

namespace strandel {

namespace {

// Added to a byte from 0x80 to 0xFF to give its kept form; bytes below 0x80 are ASCII and never
// kept.
constexpr char16_t keptByteBase = 0xDC00;

bool isKeptByte(char16_t unit)
{
    return unit >= 0xDC80 && unit <= 0xDCFF;
}

// The length of the valid UTF-8 sequence at `at`, or 0 when its first byte does not begin one.
// Overlong forms and encoded surrogates are not valid, so that every kept byte maps back to itself.
qsizetype validSequenceAt(const QByteArray& bytes, qsizetype at, char32_t& codePoint)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char first = byte(at);
    qsizetype length = 0;
    char32_t least = 0;
    // Lead bytes 0xC0, 0xC1 and 0xF5 to 0xFF fall to the else branch: they could only begin
    // overlong forms or code points above U+10FFFF.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        least = 0x80;
        codePoint = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        least = 0x800;
        codePoint = first & 0x0F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        least = 0x10000;
        codePoint = first & 0x07;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Example: E0 80 80 decodes to 0, under the least 0x800, so it is overlong; ED A0 80 decodes
    // to U+D800, which would collide with the kept bytes; F4 90 80 80 decodes to 0x110000, past
    // U+10FFFF.
    if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

QString FileNameFromPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString pathFromNative(const QByteArray& native)
{
    QString path;
    path.reserve(native.size());
    qsizetype at = 0;
    while (at < native.size()) {
        const auto first = static_cast<unsigned char>(native[at]);
        if (first < 0x80) {
            path += QChar(first);
            ++at;
            continue;
        }
        char32_t codePoint = 0;
        const qsizetype length = validSequenceAt(native, at, codePoint);
        // Example: the bytes 61 FF 62 give 'a', U+DCFF, 'b'; a sequence cut short, such as a lone
        // C3 at the end, is kept byte by byte the same way.
        if (length == 0) {
            path += QChar(char16_t(keptByteBase + first));
            ++at;
            continue;
        }
        path += QString::fromUcs4(&codePoint, 1);
        at += length;
    }
    return path;
}

QByteArray nativePath(const QString& path)
{
    QByteArray native;
    native.reserve(path.size());
    const qsizetype size = path.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = path[i].unicode();
        if (unit < 0x80) {
            native += char(unit);
            continue;
        }
        // A valid pair is a character above U+FFFF and goes out as its four UTF-8 bytes; only
        // after this test can a low surrogate be a kept byte.
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(path[i + 1].unicode())) {
            native += QStringView(path).mid(i, 2).toUtf8();
            ++i;
            continue;
        }
        if (isKeptByte(unit)) {
            native += char(unit - keptByteBase);
            continue;
        }
        if (QChar::isSurrogate(unit)) {
            native += QString(QChar::ReplacementCharacter).toUtf8();
            continue;
        }
        native += QString(QChar(unit)).toUtf8();
    }
    return native;
}

QStringList localPathsFromUriList(const QByteArray& uriList)
{
    QStringList paths;
    const QByteArray scheme("file:");
    for (QByteArray line : uriList.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.size() < scheme.size()
            || line.left(scheme.size()).toLower() != scheme)
            continue;
        QByteArray rest = line.mid(scheme.size());
        // The query or fragment is cut before decoding, so an escaped %3F or %23 stays part of the
        // name.
        const qsizetype end = rest.indexOf('?') >= 0 ? rest.indexOf('?') : rest.indexOf('#');
        if (end >= 0)
            rest.truncate(end);
        if (rest.startsWith("//")) {
            const qsizetype slash = rest.indexOf('/', 2);
            if (slash < 0)
                continue;
            const QByteArray host = QByteArray::fromPercentEncoding(rest.mid(2, slash - 2)).toLower();
            if (!host.isEmpty() && host != "localhost" && host != QSysInfo::machineHostName().toUtf8().toLower())
                continue;
            rest = rest.mid(slash);
        }
        if (!rest.startsWith('/'))
            continue;
        paths << pathFromNative(QByteArray::fromPercentEncoding(rest));
    }
    return paths;
}

}  // namespace strandel
