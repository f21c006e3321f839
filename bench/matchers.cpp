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
#include <vector>

using namespace strandel;

namespace {

// Words of the sets below, which the text holds now and then.
const char* const kSetWords[] = {"window", "garden", "market", "letter", "quiet", "river", "stone", "bridge", "harbour",
    "lantern", "island", "morning", "night", "naïve", "straße", "ключ", "東京", "token17", "token512"};

// bounded(n) returns 0 to n-1, so the +1 lets the length reach maxLength. Letters are lowercase
// ASCII only.
std::string randomWord(QRandomGenerator& random, int minLength, int maxLength)
{
    std::string word;
    const int length = minLength + int(random.bounded(maxLength - minLength + 1));
    for (int i = 0; i < length; ++i)
        word += char('a' + random.bounded(26));
    return word;
}

std::string generatedLog(double megabytes)
{
    // Fixed seed, so a given size always yields the same text.
    QRandomGenerator random(2026);
    std::string text;
    const size_t size = size_t(megabytes * 1024 * 1024);
    // The loop stops only after size is passed, so the last line overshoots; the 256 bytes of
    // slack are meant to absorb it.
    text.reserve(size + 256);
    const char* const levels[] = {"INFO ", "DEBUG", "WARN ", "ERROR"};
    std::vector<std::string> vocabulary;
    for (int i = 0; i < 3000; ++i)
        vocabulary.push_back(randomWord(random, 2, 9));
    char head[96];
    for (unsigned line = 0; text.size() < size; ++line) {
        std::snprintf(head, sizeof head, "2026-12-13 %02u:%02u:%02u.%03u %s [worker-%u] ", line / 3600000 % 24,
            line / 60000 % 60, line / 1000 % 60, line % 1000, levels[random.bounded(20) == 0 ? 3 : random.bounded(3)],
            random.bounded(16));
        text += head;
        const int words = 4 + int(random.bounded(10));
        for (int w = 0; w < words; ++w) {
            // Of the words, 1 in 100 comes from kSetWords, 19 in 100 are "id=" numbers, and the
            // rest come from the 3000-word vocabulary.
            const unsigned pick = random.bounded(100);
            if (pick == 0)
                text += kSetWords[random.bounded(int(std::size(kSetWords)))];
            else if (pick < 20)
                text += "id=" + std::to_string(random.bounded(100000));
            else
                text += vocabulary[random.bounded(int(vocabulary.size()))];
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
        // Advances at least one byte past the match, so a zero-length match cannot loop on the
        // same offset.
        from = match->at + std::max<size_t>(match->length, 1);
    }
    const double s = seconds(timer);
    // Throughput divides by 1e9, so GB here means 10^9 bytes.
    std::printf("literal %-14s %-9s %8.3f s  %6.2f GB/s  %zu matches\n", qPrintable(needle),
        mode == Qt::CaseSensitive ? "exact" : "caseless", s, double(text.size()) / s / 1e9, matches);
}

// The engine's use of a set: skip to the first line holding an item, then list the items of that line.
void timeSet(const std::string& text, const QStringList& items, Qt::CaseSensitivity mode, const char* name)
{
    QElapsedTimer timer;
    timer.start();
    // Building the set is timed apart from the search, since a large set can be slow to build.
    const TextSetSearch search(items, mode);
    const double build = seconds(timer);
    // One scratch is made here and reused by every findFirst and findItems call.
    auto scratch = search.makeScratch();
    std::vector<int> found;
    size_t lines = 0;
    size_t pairs = 0;
    timer.restart();
    for (size_t from = 0; from < text.size();) {
        const size_t at = search.findFirst(text, from, *scratch);
        if (at == std::string_view::npos)
            break;
        // rfind from the hit finds the newline before it; with none, the hit is on the first line
        // and the line starts at 0.
        const size_t lineStart = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
        size_t lineEnd = text.find('\n', at);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        // Only the line holding the hit is scanned for items, and each item found counts as one
        // pair.
        search.findItems(std::string_view(text).substr(lineStart, lineEnd - lineStart), found, *scratch);
        ++lines;
        pairs += found.size();
        // Resumes after the line, so a line with several items is counted once.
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
    // Ignored when a file is given, because the whole file is read instead.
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
    // To time other tools on the same input: the text and the sets as files in this folder.
    const QByteArray dumpFolder = qgetenv("BENCH_MATCHERS_WRITE");

    for (const Qt::CaseSensitivity mode : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        timeLiteral(text, QStringLiteral("panic"), mode);
        timeLiteral(text, QStringLiteral("ERROR"), mode);
        timeLiteral(text, QStringLiteral("kiosk"), mode);
        timeLiteral(text, QStringLiteral("ключ"), mode);
    }

    const QStringList set20{"width", "misery", "harbour", "ERROR", "lantern", "bridge", "naïve", "straße", "ключ", "東京",
        "market", "island", "window", "garden", "letter", "quiet", "morning", "night", "river", "stone"};
    // 20 words plus token1 to token980 make 1000 items; the generated text holds token17 and
    // token512.
    QStringList set1000 = set20;
    for (int i = 1; i <= 980; ++i)
        set1000 << QStringLiteral("token%1").arg(i);
    QStringList set100k;
    QRandomGenerator random(7);
    // 100,000 random lowercase words of 6 to 10 letters from seed 7; duplicates are not removed.
    for (int i = 0; i < 100000; ++i)
        set100k << QString::fromStdString(randomWord(random, 6, 10));
    // In dump mode the literal timings have already run, but the set timings are skipped and the
    // program exits after writing.
    if (!dumpFolder.isEmpty()) {
        const auto write = [&](const char* name, const QByteArray& bytes) {
            QFile file(QString::fromLocal8Bit(dumpFolder) + QLatin1Char('/') + QLatin1String(name));
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
        };
        // fromRawData wraps the string without copying the whole text.
        write("text", QByteArray::fromRawData(text.data(), qsizetype(text.size())));
        // One item per line, with a final newline, as line-based tools read sets.
        write("set20", set20.join(QLatin1Char('\n')).toUtf8() + '\n');
        write("set1000", set1000.join(QLatin1Char('\n')).toUtf8() + '\n');
        write("set100k", set100k.join(QLatin1Char('\n')).toUtf8() + '\n');
        return 0;
    }
    for (const Qt::CaseSensitivity mode : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        timeSet(text, set20, mode, "20");
        timeSet(text, set1000, mode, "1,000");
        timeSet(text, set100k, mode, "100,000");
    }
    return 0;
}
