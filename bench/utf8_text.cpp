// Measures the byte paths of the reading: the UTF-8 check, decodeAnsi's decoding written as UTF-8,
// the line-feed count, the count of UTF-16 units and the UTF-16 transcoder, on generated log text
// (mostly ASCII), on mixed text of many scripts and on log text in Windows-1252. Not a test: run
// it by hand.
//   bench_utf8_text [megabytes of log text, 1024 by default]
#include "reading/Utf8Text.h"
#include "rows/RowText.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace strandel;

namespace {

// Lines of a server log; one in about a hundred names a user outside ASCII.
std::string logText(size_t size, bool windows1252)
{
    static const char* const levels[] = {"INFO ", "DEBUG", "WARN ", "ERROR"};
    static const char* const paths[] = {"/api/v1/items", "/api/v1/users", "/static/app.js", "/health", "/login"};
    const std::string user = windows1252 ? "J\xFCrgen M\xFCller" : "J\xC3\xBCrgen M\xC3\xBCller";
    std::mt19937 random(7);
    std::string text;
    text.reserve(size + 256);
    char line[256];
    long long second = 0;
    while (text.size() < size) {
        ++second;
        const unsigned draw = random();
        const int length = std::snprintf(line, sizeof line,
            "2026-12-13 %02lld:%02lld:%02lld.%03u %s [worker-%u] request %u served %s in %u ms status=%u\n",
            (second / 3600) % 24, (second / 60) % 60, second % 60, draw % 1000, levels[draw % 4], draw % 16,
            draw % 100000, paths[(draw >> 8) % 5], (draw >> 12) % 900, 200 + (draw >> 20) % 5 * 100);
        text.append(line, size_t(length));
        if (draw % 97 == 0)
            text += "  user=" + user + "\n";
    }
    return text;
}

// Lines in Latin, Cyrillic, Greek, CJK and emoji, about half of the bytes outside ASCII.
std::string mixedText(size_t size)
{
    static const char* const lines[] = {
        "Gr\xC3\xB6\xC3\x9F" "e \xC3\xA4ndern und Stra\xC3\x9F" "e pr\xC3\xBC" "fen: caf\xC3\xA9 na\xC3\xAFve\n",
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80, \xCE\xBA\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1\n",
        "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88\n",
        "status ok \xF0\x9F\x98\x80 \xF0\x9F\x9A\x80 done \xE2\x82\xAC 12,50 \xE2\x80\x94 plain words here\n",
        "a plain ASCII line between the others, as logs have them\n",
    };
    std::mt19937 random(11);
    std::string text;
    text.reserve(size + 256);
    while (text.size() < size)
        text += lines[random() % 5];
    return text;
}

std::string utf16Of(const std::string& ascii)
{
    std::string units;
    units.reserve(ascii.size() * 2);
    for (const char c : ascii) {
        units += c;
        units += '\0';
    }
    return units;
}

// The best and the median of five runs, in GB/s of input.
void measure(const char* what, size_t bytes, const std::function<size_t()>& run)
{
    std::vector<double> rates;
    size_t result = 0;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        result += run();
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        rates.push_back(double(bytes) / seconds.count() / 1e9);
    }
    std::sort(rates.begin(), rates.end());
    std::printf("%-44s %6.2f GB/s best, %6.2f median   (%zu)\n", what, rates.back(), rates[rates.size() / 2], result);
}

// The check of an invalid text ends at its first fault, so it is timed on valid text only.
void measureText(const char* name, const std::string& text)
{
    std::printf("%s: %.0f MB\n", name, double(text.size()) / 1e6);
    const std::string_view view(text);
    if (isValidUtf8(view)) {
        char label[128];
        std::snprintf(label, sizeof label, "  isValidUtf8 (%s)", utf8Paths::avx2Supported() ? "AVX2" : "SSE2");
        measure(label, text.size(), [&] { return size_t(isValidUtf8(view)); });
        measure("  isValidUtf8 (SSE2 path)", text.size(), [&] { return size_t(utf8Paths::isValidUtf8Sse2(view)); });
    }
    std::string out;
    out.reserve(text.size() * 2);
    measure("  appendAnsiAsUtf8", text.size(), [&] {
        out.clear();
        appendAnsiAsUtf8(view, out);
        return out.size();
    });
    measure("  countByte", text.size(), [&] { return countByte(view, '\n'); });
    measure("  utf16Length", text.size(), [&] { return utf16Length(view); });
    measure("  countByte (SSE2 path)", text.size(), [&] { return utf8Paths::countByteSse2(view, '\n'); });
}

} // namespace

int main(int argc, char** argv)
{
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 1024.0;
    const size_t size = size_t(megabytes * 1024 * 1024);
    {
        const std::string log = logText(size, false);
        measureText("log text", log);
    }
    {
        const std::string mixed = mixedText(size / 4);
        measureText("mixed text", mixed);
    }
    {
        const std::string log1252 = logText(size / 4, true);
        measureText("log text in Windows-1252", log1252);
        const std::string units = utf16Of(log1252.substr(0, size / 8));
        std::string out;
        out.reserve(units.size());
        measure("  Utf16ToUtf8 of log text", units.size(), [&] {
            out.clear();
            Utf16ToUtf8 transcoder(false);
            transcoder.append(units, out);
            transcoder.finish(out);
            return out.size();
        });
    }
    return 0;
}
