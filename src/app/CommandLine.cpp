/*
 * Turns the program's arguments into a CommandLine: options are recognised until "--", and every
 * other argument is made an absolute path.
 */
#include "app/CommandLine.h"

#include <QFileInfo>
#include <QUrl>

namespace strandel {

CommandLine readCommandLine(const QStringList& arguments)
{
    CommandLine line;
    bool optionsEnd = false;
    for (const QString& argument : arguments) {
        // A lone "-" fails the size check, so it is taken as a path.
        if (!optionsEnd && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            if (argument == QLatin1String("--"))
                optionsEnd = true;
            else if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
                line.help = true;
            else if (argument == QLatin1String("--version"))
                line.version = true;
            else if (line.unknownOption.isEmpty())
                line.unknownOption = argument;
            continue;
        }
        // A file: URL yields its local path; any other argument is used as typed, then made
        // absolute against the current folder.
        const QUrl url(argument);
        const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
        line.paths << QFileInfo(path).absoluteFilePath();
    }
    return line;
}

} // namespace strandel
