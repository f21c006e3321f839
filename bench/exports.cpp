// Times the text file and clipboard exports of a large results list and the repaint of a list
// that holds one huge row, with the real event loop, and prints the longest time the event loop
// waited during each. Not a test; run it by hand:
//
//   strandel_bench_exports [ROWS] [LONG_ROW_MB] [save|copy]
//
// Defaults: ten million rows, a 500 MB row, both exports. The program's memory policy applies.
//
// The saved file is written under TMPDIR (or /tmp) and then copied by cat, the peer of the save.
#include "platform/MemoryPolicy.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/ReportListModel.h"
#include "platform/qt/ReportView.h"
#include "results/TextExport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QProcess>
#include <QScrollBar>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

using namespace strandel;

namespace {

class NoProgress : public ProgressDisplay {
public:
    void setValue(double) override { }
    void setText(const QString&) override { }
};

// Holds the text as the system clipboard does, so that its memory is not given back during the copy.
class HoldingClipboard : public Clipboard {
public:
    bool clear() override { return true; }
    bool setText(const QString& text) override
    {
        held = text;
        return true;
    }
    QString held;
};

long peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The longest time between two runs of the event loop while a step runs.
class GapWatch {
public:
    GapWatch()
    {
        pulse_.setInterval(0);
        QObject::connect(&pulse_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, since_.elapsed());
            since_.restart();
        });
    }
    template <typename Step>
    qint64 run(Step&& step)
    {
        longest_ = 0;
        pulse_.start();
        since_.start();
        step();
        longest_ = std::max(longest_, since_.elapsed());
        pulse_.stop();
        return longest_;
    }

private:
    QTimer pulse_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    memoryPolicy::apply();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const qsizetype rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 10'000'000;
    const qsizetype longRowBytes = (argc > 2 ? QByteArray(argv[2]).toLongLong() : 500) << 20;
    const QByteArray only = argc > 3 ? QByteArray(argv[3]) : QByteArray();
    QtEventLoop events;
    GapWatch gaps;
    QElapsedTimer clock;

    {
        ReportList list;
        list.addHeader(QStringLiteral("Source Filename"));
        list.addHeader(QStringLiteral("Extraction Results"));
        const QString path = QStringLiteral("/var/log/application/server-2024-05-01.log");
        for (qsizetype row = 0; row < rows; ++row)
            list.addRow(path, QStringLiteral("2024-05-01 12:00:%1 ERROR request %2 failed").arg(row % 60).arg(row));
        std::printf("rows: %lld, peak %ld MB after filling the list\n", static_cast<long long>(rows), peakMegabytes());

        const QString target = QDir::tempPath() + QStringLiteral("/strandel-bench-exports.txt");
        if (only != "copy") {
        NoProgress progress;
        CollectedFailures failures;
        bool saved = false;
        clock.start();
        const qint64 gap = gaps.run([&] { saved = SaveListviewProperlySpaced(list, target, &progress, events, failures).written; });
        const double saveSeconds = double(clock.elapsed()) / 1000;
        const qint64 bytes = QFileInfo(target).size();
        const QString copied = target + QStringLiteral(".cat");
        clock.restart();
        QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cat '%1' > '%2'").arg(target, copied)});
        const double catSeconds = double(clock.elapsed()) / 1000;
        QFile::remove(copied);
        QFile::remove(target);
        std::printf("save: %s, %lld bytes, %.2f s, longest event-loop gap %lld ms; cat of the same bytes %.2f s (%.2f x)\n",
            saved ? "written" : "failed", static_cast<long long>(bytes), saveSeconds, static_cast<long long>(gap),
            catSeconds, saveSeconds / catSeconds);
        }

        if (only != "save") {
            HoldingClipboard clipboard;
            const long peakBefore = peakMegabytes();
            clock.restart();
            const qint64 gap = gaps.run([&] { CopyListviewToClipboard(list, clipboard, events); });
            std::printf("copy: %lld characters, %.2f s, longest event-loop gap %lld ms, peak %ld MB (%ld MB before)\n",
                static_cast<long long>(clipboard.held.size()), double(clock.elapsed()) / 1000,
                static_cast<long long>(gap), peakMegabytes(), peakBefore);
        }
    }

    if (longRowBytes > 0) {
        ReportList list;
        list.addHeader(QStringLiteral("Results"));
        list.addRow(u"a short row");
        {
            const QString huge(longRowBytes, QLatin1Char('x'));
            list.addRow(huge);
        }
        for (int row = 0; row < 100; ++row)
            list.addRow(QStringLiteral("row %1").arg(row));
        ReportView view;
        view.setModel(new ReportListModel(list, &view));
        view.header()->resizeSection(0, 466);
        view.resize(600, 400);
        view.show();
        QApplication::processEvents();
        qint64 slowestPaint = 0;
        clock.restart();
        for (int scroll = 0; scroll < 20; ++scroll) {
            QElapsedTimer paint;
            paint.start();
            view.verticalScrollBar()->setValue(scroll % 2);
            view.viewport()->repaint();
            slowestPaint = std::max(slowestPaint, paint.elapsed());
        }
        std::printf("view with a %lld MB row: 20 scrolls and repaints in %.3f s, slowest %lld ms\n",
            static_cast<long long>(longRowBytes >> 20), double(clock.elapsed()) / 1000,
            static_cast<long long>(slowestPaint));

        HoldingClipboard clipboard;
        clock.restart();
        const qint64 gap = gaps.run([&] { CopyListviewToClipboard(list, clipboard, events); });
        std::printf("copy with the %lld MB row: %lld characters, %.2f s, longest event-loop gap %lld ms\n",
            static_cast<long long>(longRowBytes >> 20), static_cast<long long>(clipboard.held.size()),
            double(clock.elapsed()) / 1000, static_cast<long long>(gap));
    }
    return 0;
}
