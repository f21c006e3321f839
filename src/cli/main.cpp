#include "cli/CommandLineOptions.h"
#include "cli/CommandLineRun.h"
#include "platform/MemoryPolicy.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    strandel::memoryPolicy::apply();
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(strandel::kCliName);
    QCoreApplication::setApplicationVersion(QStringLiteral(STRANDEL_VERSION));

    const strandel::CliParse parsed = strandel::parseCommandLine(QCoreApplication::arguments());
    std::fputs(parsed.output.toUtf8().constData(), stdout);
    std::fputs(parsed.error.toUtf8().constData(), stderr);
    if (!parsed.request)
        return parsed.exitStatus;
    std::fflush(stdout);
    return strandel::runCommandLine(*parsed.request);
}
