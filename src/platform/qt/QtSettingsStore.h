#pragma once

#include "platform/Desktop.h"

#include <QMap>
#include <QSettings>

#include <optional>

namespace strandel {

// The per-user INI file of organization and application "Tarvolen", group "Strandel", under the
// XDG config folder (that file alone: no organisation-wide or system-wide file is read beside
// it). Every value is stored as the text given. A second store on the same file
// with a group of its own keeps what is not a setting of the program (the window's place).
//
// A file that cannot be read, is damaged or is read-only is never written over: its values (if
// any could be read) and the changes of this session are kept in memory until the program
// closes. A path that leads to something other than a regular file (a FIFO, a device, a socket,
// directly or through a link) is not even opened, so nothing blocks and no node is replaced: the
// session starts with the defaults. The user is told once a session, through boxes, naming the file and what went wrong:
// at start-up, or at the first save that fails.
class QtSettingsStore : public SettingsStore {
public:
    // boxes: where a faulty file is told; nullptr tells nobody (a second store of the same file).
    explicit QtSettingsStore(MessageBoxes* boxes = nullptr, QString group = QStringLiteral("Strandel"));
    QString get(const QString& key, const QString& defaultValue) override;
    void save(const QString& key, const QString& value) override;

    QString fileName() const { return path_; }
    // The message told (or to be told) about the file; empty while nothing went wrong.
    const QString& problem() const { return problem_; }

private:
    void tellOnce(const QString& whatWentWrong);

    QString path_;
    // None while the file is not one that may be read.
    std::optional<QSettings> settings_;
    QString group_;
    MessageBoxes* boxes_;
    QString problem_;
    bool kept_ = true; // false once the file may not be written
    QMap<QString, QString> unsaved_;
};

// Why path may be neither read nor written as a settings file ("is a FIFO, not a regular file",
// naming a link's final target and what it is); empty for a regular file or none.
QString notARegularFile(const QString& path);

} // namespace strandel
