// Times the byte matchers on generated log text: one literal (exact, case ignored, a needle
// outside ASCII) and text sets of 20, 1,000 and 100,000 texts, each over the whole text as the
// engine searches a piece. Not a test: run it by hand.
//   bench_matchers [megabytes] [file]
// With a file, its bytes are searched instead of generated text (valid UTF-8 expected).
#include "rows/LiteralSearch.h"
#include "rows/TextSetSearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <cstdio>
#include <string>

using namespace strandel;

namespace {

const char* const kWords[] = {"request", "served", "cache", "worker", "thread", "session", "client", "server", "window",
    "garden", "market", "letter", "quiet", "river", "stone", "bridge", "harbour", "lantern", "island", "morning",
    "night", "user", "login", "timeout", "retry", "connection", "closed", "opened", "queue", "payload", "bytes",
    "latency", "upstream", "handler", "route", "status", "config", "reload", "naïve", "straße", "ключ", "東京"};

std::string generatedLog(double megabytes)
{
    QRandomGenerator random(2026);
    std::string text;
    const size_t size = size_t(megabytes * 1024 * 1024);
    text.reserve(size + 256);
    const char* const levels[] = {"INFO ", "DEBUG", "WARN ", "ERROR"};
    char head[96];
    for (unsigned line = 0; text.size() < size; ++line) {
        std::snprintf(head, sizeof head, "2026-12-13 %02u:%02u:%02u.%03u %s [worker-%u] ", line / 3600000 % 24,
            line / 60000 % 60, line / 1000 % 60, line % 1000, levels[random.bounded(20) == 0 ? 3 : random.bounded(3)],
            random.bounded(16));
        text += head;
        const int words = 4 + int(random.bounded(10));
        for (int w = 0; w < words; ++w) {
            const unsigned pick = random.bounded(int(std::size(kWords)) * 4);
            if (pick < std::size(kWords))
                text += kWords[pick];
            else
                text += "id=" + std::to_string(random.bounded(100000));
            text += ' ';
        }
        text += '\n';
    }
    return text;
}

double seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

void timeLiteral(const std::string& text, const QString& needle, Qt::CaseSensitivity mode)
{
    const LiteralSearch search(needle, mode);
    QElapsedTimer timer;
    timer.start();
    size_t matches = 0;
    for (size_t from = 0;;) {
        const auto match = search.find(text, from);
        if (!match)
            break;
        ++matches;
        from = match->at + std::max<size_t>(match->length, 1);
    }
    const double s = seconds(timer);
    std::printf("literal %-14s %-9s %8.3f s  %6.2f GB/s  %zu matches\n", qPrintable(needle),
        mode == Qt::CaseSensitive ? "exact" : "caseless", s, double(text.size()) / s / 1e9, matches);
}

// The engine's use of a set: skip to the first line holding an item, then list the items of that line.
void timeSet(const std::string& text, const QStringList& items, Qt::CaseSensitivity mode, const char* name)
{
    QElapsedTimer timer;
    timer.start();
    const TextSetSearch search(items, mode);
    const double build = seconds(timer);
    auto scratch = search.makeScratch();
    std::vector<int> found;
    size_t lines = 0;
    size_t pairs = 0;
    timer.restart();
    for (size_t from = 0; from < text.size();) {
        const size_t at = search.findFirst(text, from, *scratch);
        if (at == std::string_view::npos)
            break;
        const size_t lineStart = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
        size_t lineEnd = text.find('\n', at);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        search.findItems(std::string_view(text).substr(lineStart, lineEnd - lineStart), found, *scratch);
        ++lines;
        pairs += found.size();
        from = lineEnd + 1;
    }
    const double s = seconds(timer);
    std::printf("set of %-8s %-9s build %7.3f s  search %7.3f s  %6.2f GB/s  %zu lines, %zu pairs\n", name,
        mode == Qt::CaseSensitive ? "exact" : "caseless", build, s, double(text.size()) / s / 1e9, lines, pairs);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double megabytes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 1024.0;
    std::string text;
    if (argc > 2) {
        QFile file(QString::fromLocal8Bit(argv[2]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[2]);
            return 1;
        }
        text = file.readAll().toStdString();
    } else {
        text = generatedLog(megabytes);
    }
    std::printf("%.0f MB of text\n", double(text.size()) / 1024 / 1024);

    for (const Qt::CaseSensitivity mode : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        timeLiteral(text, QStringLiteral("panic"), mode);
        timeLiteral(text, QStringLiteral("ERROR"), mode);
        timeLiteral(text, QStringLiteral("kiosk"), mode);
        timeLiteral(text, QStringLiteral("ключ"), mode);
    }

    const QStringList set20{"width", "misery", "harbour", "ERROR", "lantern", "bridge", "naïve", "straße", "ключ", "東京",
        "market", "island", "window", "garden", "letter", "quiet", "morning", "night", "river", "stone"};
    QStringList set1000 = set20;
    for (int i = 1; i <= 980; ++i)
        set1000 << QStringLiteral("token%1").arg(i);
    QStringList set100k;
    QRandomGenerator random(7);
    for (int i = 0; i < 100000; ++i)
        set100k << QStringLiteral("id=%1x").arg(random.bounded(10000000));
    for (const Qt::CaseSensitivity mode : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        timeSet(text, set20, mode, "20");
        timeSet(text, set1000, mode, "1,000");
        timeSet(text, set100k, mode, "100,000");
    }
    return 0;
}
