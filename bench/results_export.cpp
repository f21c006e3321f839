// Times the text file and clipboard exports of a large results list. Not a test: run it by hand,
// bench_results_export [rows] (default ten million).
#include "results/TextExport.h"
#include "support/Fakes.h"
#include "support/TempFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

using namespace strandel;
using namespace strandel::testing;

namespace {

// A yield that costs what the program's does between event runs: one clock read.
class ClockYield : public EventLoop {
public:
    ClockYield() { clock_.start(); }

protected:
    void runEvents() override { last_ = clock_.nsecsElapsed(); }

private:
    QElapsedTimer clock_;
    qint64 last_ = 0;
};

class NoProgress : public ProgressDisplay {
public:
    void setValue(double) override { }
    void setText(const QString&) override { }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qsizetype rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 10'000'000;
    ReportList list;
    list.addHeader(QStringLiteral("Source Filename"));
    list.addHeader(QStringLiteral("Extraction Results"));
    const QString path = QStringLiteral("/var/log/application/server-2024-05-01.log");
    for (qsizetype row = 0; row < rows; ++row)
        list.addRow(path, QStringLiteral("2024-05-01 12:00:%1 ERROR request %2 failed").arg(row % 60).arg(row));

    TempFolder folder;
    ClockYield events;
    NoProgress progress;
    CollectedFailures failures;
    QElapsedTimer timer;
    timer.start();
    const QString target = folder.path(QStringLiteral("results.txt"));
    const bool saved = SaveListviewProperlySpaced(list, target, &progress, events, failures).written;
    std::printf("save: %lld rows, %lld bytes, %s, %.2f s\n", static_cast<long long>(rows),
        static_cast<long long>(QFileInfo(target).size()), saved ? "written" : "failed", double(timer.elapsed()) / 1000);

    FakeClipboard clipboard;
    timer.restart();
    CopyListviewToClipboard(list, clipboard, events);
    std::printf("copy: %lld characters, %.2f s\n", static_cast<long long>(clipboard.text.size()),
        double(timer.elapsed()) / 1000);
    return saved ? 0 : 1;
}
