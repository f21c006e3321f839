#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace strandel {

// The text after the last "/" of a path; the whole path when it has none.
QString FileNameFromPath(const QString& path);

// The folder of the running program, where the files that go with it are found.
QString programFolder();

// A path as the system gave it, as text. Linux names are bytes: each byte that is not part of
// valid UTF-8 is kept as the lone surrogate U+DC80 + byte, so that nativePath gives the same
// bytes back and a file with such a name can still be opened.
QString pathFromNative(const QByteArray& native);

// The bytes the system knows a path by: the inverse of pathFromNative. Any other lone surrogate,
// which no name from the system holds, becomes U+FFFD.
QByteArray nativePath(const QString& path);

// The local paths named by a text/uri-list (RFC 2483), in the order listed: file URIs of this
// machine, their percent-escaped bytes read as pathFromNative reads a name. Comment lines and
// other URIs are passed over.
QStringList localPathsFromUriList(const QByteArray& uriList);

}  // namespace strandel
