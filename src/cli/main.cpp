/*
 * Entry point of the command-line program: it sets the memory policy, parses the arguments, prints
 * what the parse produced, and runs the parsed request.
 */
#include "cli/CommandLineOptions.h"
#include "cli/CommandLineRun.h"
#include "platform/MemoryPolicy.h"
#include "platform/Paths.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    strandel::memoryPolicy::apply();
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(strandel::kCliName);
    QCoreApplication::setApplicationVersion(QStringLiteral(STRANDEL_VERSION));

    // Each argument keeps its bytes, also those of a name that is not valid UTF-8.
    QStringList arguments;
    // argv[0], the program name, is included in the list handed to the parser.
    for (int i = 0; i < argc; ++i)
        arguments << strandel::pathFromNative(QByteArray(argv[i]));
    const strandel::CliParse parsed = strandel::parseCommandLine(arguments);
    std::fputs(strandel::nativePath(parsed.output).constData(), stdout);
    std::fputs(strandel::nativePath(parsed.error).constData(), stderr);
    // Without a request, such as after a parse error, the parse's exit status ends the program.
    if (!parsed.request)
        return parsed.exitStatus;
    // Flushed so this text comes out before anything the run writes straight to the descriptor.
    std::fflush(stdout);
    return strandel::runCommandLine(*parsed.request);
}
