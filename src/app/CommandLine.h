#pragma once

#include <QStringList>

namespace strandel {

// What the program is asked on its command line.
struct CommandLine {
    bool help = false;
    bool version = false;
    // The first argument that looks like an option and is none of ours; empty when all are known.
    QString unknownOption;
    // The files and folders to add, made absolute; file: URLs (as a file manager's "Open with"
    // may give them) as their local paths. Every argument after "--" is a path.
    QStringList paths;
};

// arguments: without the program's own name.
CommandLine readCommandLine(const QStringList& arguments);

inline constexpr auto kUsage = "Usage: strandel [FILE|FOLDER]...\n"
                               "Extract lines and pieces of text from many text files at once.\n"
                               "\n"
                               "Each FILE is added to the file list, and each FOLDER with every file in it and\n"
                               "its subfolders, as when they are dropped on the list.\n"
                               "\n"
                               "  -h, --help     show this help and end\n"
                               "      --version  show the version and end\n"
                               "  --             take every argument after it as a path\n";

} // namespace strandel
