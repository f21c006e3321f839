// Fills a results list with log lines and prints what its rows cost in memory beyond the UTF-8
// size of their texts, and the peak memory of the process.
//
//   strandel_bench_rows [ROWS] [--two-columns] [--dedupe]
//
// ROWS defaults to ten million, each added as an extraction run adds it, with its line. Lines
// are about 90 characters, one in twenty with non-ASCII words. With --two-columns each row also
// names one of 5,000 source files (each path counts once in the UTF-8 size, as the list keeps it
// once). With --dedupe the duplicate test is asked once after the fill, which builds its index,
// and what the index adds is printed apart. Last the list is cleared, as "Clear List" or the next
// run clears it, and the resident size of the process is followed for two seconds: the memory of
// the rows goes back to the system on a thread of its own.
#include "platform/MemoryPolicy.h"
#include "rows/ReportList.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <malloc.h>
#include <sys/resource.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

using namespace strandel;

namespace {

// Bytes handed out and not taken back: by the allocator, small and large blocks alike, and in
// blocks of large pages.
long long heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd + memoryPolicy::largePageBytesInUse());
}

long residentMegabytes()
{
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

long peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

const QStringList kWords = {QStringLiteral("served"), QStringLiteral("queued"), QStringLiteral("retried"),
    QStringLiteral("cached"), QStringLiteral("refused")};
const QStringList kForeignWords = {QStringLiteral("Grüße aus Köln"), QStringLiteral("déjà vu, café"),
    QStringLiteral("Привет мир"), QStringLiteral("ログを確認"), QStringLiteral("Καλημέρα")};

QString logLine(long long row)
{
    const auto number = [row](long long modulus, long long multiplier) { return (row * multiplier) % modulus; };
    QString line = QStringLiteral("2024-05-%1 %2:%3:%4.%5 %6 [worker-%7] request %8 %9 /api/items/%10 in %11 ms")
                       .arg(1 + number(28, 7), 2, 10, QLatin1Char('0'))
                       .arg(number(24, 13), 2, 10, QLatin1Char('0'))
                       .arg(number(60, 17), 2, 10, QLatin1Char('0'))
                       .arg(number(60, 31), 2, 10, QLatin1Char('0'))
                       .arg(number(1000, 7919), 3, 10, QLatin1Char('0'))
                       .arg(row % 97 == 0 ? QStringLiteral("ERROR") : QStringLiteral("INFO "))
                       .arg(number(16, 5))
                       .arg(row)
                       .arg(kWords[int(number(5, 3))])
                       .arg(number(100000, 7907))
                       .arg(number(5000, 37));
    if (row % 20 == 0)
        line += QLatin1Char(' ') + kForeignWords[int(number(5, 11))];
    return line;
}

// Rows 0 to 4,999 name every path once.
QString sourcePath(long long row)
{
    return QStringLiteral("/var/log/services/node-%1/application-%2.log").arg(row % 50).arg((row / 50) % 100);
}

}  // namespace

int main(int argc, char* argv[])
{
    memoryPolicy::apply();
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    long long rows = 10'000'000;
    if (args.size() > 1 && !args[1].startsWith(QLatin1String("--")))
        rows = args[1].toLongLong();
    const bool twoColumns = args.contains(QLatin1String("--two-columns"));
    const bool dedupe = args.contains(QLatin1String("--dedupe"));

    long long utf8Bytes = 0;
    for (long long row = 0; twoColumns && row < std::min(rows, 5000LL); ++row)
        utf8Bytes += sourcePath(row).toUtf8().size();
    const long long heapBefore = heapInUse();
    ReportList list;
    for (long long row = 0; row < rows; ++row) {
        const QString line = logLine(row);
        utf8Bytes += line.toUtf8().size();
        const QString path = sourcePath(row);
        list.addRow({twoColumns ? &path : nullptr, row}, line);
    }
    const long long listBytes = heapInUse() - heapBefore;
    std::printf("rows=%lld utf8_bytes=%lld list_bytes=%lld bytes_per_row_beyond_utf8=%.2f\n", rows, utf8Bytes,
        listBytes, double(listBytes - utf8Bytes) / double(rows));

    if (dedupe) {
        const long long beforeIndex = heapInUse();
        const bool found = twoColumns ? list.containsPair(sourcePath(0), logLine(0)) : list.containsFirstText(logLine(0));
        const long long indexBytes = heapInUse() - beforeIndex;
        std::printf("duplicate index: found=%d bytes=%lld bytes_per_row=%.2f\n", int(found), indexBytes,
            double(indexBytes) / double(rows));
    }
    std::printf("peak_mb=%ld\n", peakMegabytes());

    const long beforeClear = residentMegabytes();
    const auto cleared = std::chrono::steady_clock::now();
    list.clearRows();
    const auto clearTook = std::chrono::steady_clock::now() - cleared;
    long resident = residentMegabytes();
    auto since = clearTook;
    while (resident >= 300 && since < std::chrono::seconds(2)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        resident = residentMegabytes();
        since = std::chrono::steady_clock::now() - cleared;
    }
    const auto ms = [](auto duration) {
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
    };
    std::printf("clear: resident %ld MB before, %ld MB %lld ms after the clear (the clear itself took %lld ms)\n",
        beforeClear, resident, ms(since), ms(clearTook));
    return 0;
}
