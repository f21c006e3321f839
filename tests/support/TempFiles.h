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

}  // namespace strandel::testing
