// Measures the text-set search: a set of a thousand words over generated lines, once through the
// set search and once text by text, in both comparison modes. Not a test: run it by hand.
//   bench_text_set [megabytes]
#include "engine/TextSetMatcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringMatcher>

#include <cstdio>

using namespace strandel;

namespace {

// Builds one random word of 3 to 10 letters, since bounded(8) gives 0 to 7. The letters are mixed
// case, so ignoring case can match more than the exact mode.
QString word(QRandomGenerator& random)
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QString text;
    const int length = 3 + int(random.bounded(8));
    for (int i = 0; i < length; ++i)
        text += letters[int(random.bounded(letters.size()))];
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double megabytes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 100.0;
    // A fixed seed makes the same set and lines on every run, so timings can be compared between
    // runs.
    QRandomGenerator random(7);
    QStringList set;
    for (int i = 0; i < 1000; ++i)
        set << word(random);
    QStringList lines;
    qsizetype characters = 0;
    // Counts UTF-16 characters plus one per line end, so the printed megabytes are characters, not
    // bytes.
    while (characters < qsizetype(megabytes * 1024 * 1024)) {
        QString line;
        // Words are added until a line reaches 80 characters, so each line ends with a space.
        while (line.size() < 80)
            line += word(random) + QLatin1Char(' ');
        characters += line.size() + 1;
        lines << line;
    }
    std::printf("%lld lines, %.0f MB of text, %lld texts in the set\n", (long long)lines.size(), megabytes,
        (long long)set.size());

    for (const Qt::CaseSensitivity mode : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        TextSetMatcher matcher(set);
        std::vector<int> found;
        long long pairs = 0;
        QElapsedTimer timer;
        timer.start();
        for (const QString& line : lines) {
            matcher.findItems(line, mode, found);
            // The pairs count adds the size of found after each line.
            pairs += qsizetype(found.size());
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        std::printf("set search, %s: %.2f s (%.0f MB/s), %lld pairs\n",
            mode == Qt::CaseSensitive ? "exact" : "case ignored", seconds, megabytes / seconds, pairs);

        std::vector<QStringMatcher> each;
        for (const QString& text : set)
            each.emplace_back(text, mode);
        // The text-by-text search is timed on 1% of the lines, with at least one, and scaled up.
        // For example, with 1,200,000 lines it times 12,000 of them and multiplies by 100.
        const qsizetype sample = std::max<qsizetype>(1, lines.size() / 100);
        long long samplePairs = 0;
        timer.restart();
        for (qsizetype l = 0; l < sample; ++l) {
            for (const QStringMatcher& m : each)
                samplePairs += m.indexIn(lines[l]) >= 0;
        }
        const double eachSeconds = timer.nsecsElapsed() / 1e9 * double(lines.size()) / double(sample);
        std::printf("text by text, %s: about %.1f s (from 1%% of the lines)\n",
            mode == Qt::CaseSensitive ? "exact" : "case ignored", eachSeconds);
    }
    return 0;
}
