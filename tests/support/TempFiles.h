#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace strandel::testing {

// A private temporary folder in which a test writes the files it reads.
class TempFolder {
public:
    TempFolder();
    QString path(const QString& name) const;
    // Writes bytes to name (folders created as needed) and returns the full path.
    QString write(const QString& name, const QByteArray& bytes) const;
    bool isValid() const { return dir_.isValid(); }

private:
    QTemporaryDir dir_;
};

// How many descriptors of this process are open on path (a reader and a writer of a FIFO count
// two), so that a test acts once the program has opened a file.
int descriptorsOpenOn(const QString& path);

}  // namespace strandel::testing
