// Writes a benchmark corpus: a deterministic tree of text files (fixed seed per profile) of
// about the requested size, in one of two profiles, so that the program is not tuned on one shape
// of tree alone.
//
// default: thousands of files from 1 KB to 20 MB plus one of about a fifth of the total, nested
// four folders deep; log lines, prose and markup with non-ASCII words; some files with a UTF-8
// mark, some UTF-16 with a mark, some with CR LF; many repeated lines. Its output never changes,
// so that figures measured on it stay comparable.
//
// many-small: 300 folders one to five levels deep holding, per gigabyte, 14,000 files of 1 to
// 50 KB (logs, prose, markup and CSV data), about fifty of 1 to 20 MB and one log of about
// 200 MB; the counts and the log scale with the size, the folders do not. One file in a hundred
// has a UTF-8 mark, one in two hundred is UTF-16 LE with a mark, one in two hundred is in
// Windows-1252 bytes, a fifth have CR LF, the rest are plain UTF-8 with LF; many repeated lines.
//
// large-logs: four log files of about 18, 22, 27 and 33 % of the size (176 to 340 MB per
// gigabyte), one of them with a UTF-8 mark and CR LF, one with CR LF, two plain UTF-8; a few
// lines of Windows-1252 bytes in one of them.
//
//   make_corpus [--profile default|many-small|large-logs] FOLDER [MEGABYTES]      (1024 by default)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kWords = {
    "the",   "harbour", "lantern", "river",  "stone",   "over",  "under",   "quiet",   "night", "morning",
    "width", "misery",  "bright",  "cold",   "window",  "garden", "letter", "market",  "bridge", "island",
    "café",  "naïve",   "straße",  "smörgås", "jalapeño", "crème", "façade", "Ærø",     "Øst",   "ŝipo",
    "ключ",  "город",   "ωκεανός", "東京",    "and",     "of",    "in",      "with",    "from",  "a"};
// The words of files written in Windows-1252: only what that code page can hold, as a Western
// Windows program would have written them.
const std::vector<std::string> kWesternWords = {
    "the",   "harbour", "lantern", "river",  "stone",   "over",  "under",   "quiet",   "night", "morning",
    "width", "misery",  "bright",  "cold",   "window",  "garden", "letter", "market",  "bridge", "island",
    "café",  "naïve",   "straße",  "smörgås", "jalapeño", "crème", "façade", "Ærø",     "Øst",   "über",
    "grün",  "Müller",  "déjà",    "€",      "and",     "of",    "in",      "with",    "from",  "a"};
const std::vector<std::string> kLevels = {"INFO ", "INFO ", "INFO ", "DEBUG", "WARN ", "ERROR"};
const std::vector<std::string> kServices = {"auth", "billing", "search", "mailer", "cache", "gateway"};
const std::vector<std::string> kStatuses = {"ok", "ok", "ok", "ok", "ok", "error", "retry"};
const std::string kCsvHeader = "date,order,item,quantity,price,status\n";

enum Style { kLog, kProse, kMarkup, kCsv };

class Writer {
public:
    explicit Writer(std::uint64_t seed) : random_(seed) {}

    // The words of the lines written from now on.
    void useWords(const std::vector<std::string>& words) { words_ = &words; }

    std::string logLine()
    {
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "2026-%02d-%02d %02d:%02d:%02d.%03d ", pick(12) + 1, pick(28) + 1,
                      pick(24), pick(60), pick(60), pick(1000));
        std::string line = stamp + kLevels[pick(int(kLevels.size()))] + " [" + kServices[pick(int(kServices.size()))]
                           + "] ";
        const int words = 4 + pick(12);
        for (int i = 0; i < words; ++i)
            line += word() + (i + 1 < words ? " " : "");
        line += " id=" + std::to_string(pick(100000));
        return line;
    }

    std::string proseLine()
    {
        std::string line;
        const int words = 6 + pick(14);
        for (int i = 0; i < words; ++i)
            line += word() + (i + 1 < words ? " " : ".");
        return line;
    }

    std::string markupLine()
    {
        return "<p class=item data-id=" + std::to_string(pick(5000)) + ">" + proseLine()
               + " <a href=https://shop.example/item?ref=" + word() + std::to_string(pick(90))
               + " target=_blank>more</a></p>";
    }

    // A row under kCsvHeader. One draw a statement, so that the order of the draws does not
    // depend on the compiler.
    std::string csvLine()
    {
        const int month = pick(12) + 1;
        const int day = pick(28) + 1;
        const int order = pick(100000);
        const std::string& firstWord = word();
        const std::string& secondWord = word();
        const int quantity = 1 + pick(40);
        const int cents = pick(50000);
        const std::string& status = kStatuses[pick(int(kStatuses.size()))];
        char fields[64];
        std::snprintf(fields, sizeof fields, "2026-%02d-%02d,%d,", month, day, order);
        std::string line = fields;
        line += "\"" + firstWord + " " + secondWord + "\",";
        std::snprintf(fields, sizeof fields, "%d,%d.%02d,", quantity, cents / 100, cents % 100);
        return line + fields + status;
    }

    // A file of about size bytes in one of the corpus's styles.
    std::string fileText(std::size_t size, int style)
    {
        std::string text;
        std::vector<std::string> recent;
        while (text.size() < size) {
            std::string line;
            if (!recent.empty() && pick(4) == 0)
                line = recent[pick(int(recent.size()))];  // repeated lines
            else if (style == kLog)
                line = logLine();
            else if (style == kProse)
                line = proseLine();
            else if (style == kMarkup)
                line = markupLine();
            else
                line = csvLine();
            if (recent.size() < 64)
                recent.push_back(line);
            else
                recent[pick(64)] = line;
            text += line;
            text += '\n';
        }
        return text;
    }

    int pick(int bound) { return int(random_() % std::uint64_t(bound)); }
    double unit() { return double(random_() % 1000000) / 1000000.0; }

private:
    const std::string& word() { return (*words_)[pick(int(words_->size()))]; }

    std::mt19937_64 random_;
    const std::vector<std::string>* words_ = &kWords;
};

std::u32string codePoints(const std::string& utf8)
{
    std::u32string codes;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        char32_t code = c;
        int length = 1;
        if (c >= 0xF0) {
            code = c & 0x07;
            length = 4;
        } else if (c >= 0xE0) {
            code = c & 0x0F;
            length = 3;
        } else if (c >= 0xC0) {
            code = c & 0x1F;
            length = 2;
        }
        for (int k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + std::size_t(k)]) & 0x3F);
        i += std::size_t(length);
        codes += code;
    }
    return codes;
}

std::string toUtf16WithMark(const std::string& utf8)
{
    std::u16string wide;
    for (char32_t code : codePoints(utf8)) {
        if (code >= 0x10000) {
            code -= 0x10000;
            wide += char16_t(0xD800 + (code >> 10));
            wide += char16_t(0xDC00 + (code & 0x3FF));
        } else {
            wide += char16_t(code);
        }
    }
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : wide) {
        bytes += char(unit & 0xFF);
        bytes += char(unit >> 8);
    }
    return bytes;
}

// Characters the code page cannot hold become '?', as Windows writes them.
std::string toWindows1252(const std::string& utf8)
{
    std::string bytes;
    bytes.reserve(utf8.size());
    for (char32_t code : codePoints(utf8)) {
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
            bytes += char(code);
        else if (code == U'€')
            bytes += '\x80';
        else
            bytes += '?';
    }
    return bytes;
}

std::string withCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 40);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Writes files under a root folder and counts them.
class Tree {
public:
    explicit Tree(fs::path root) : root_(std::move(root))
    {
        fs::remove_all(root_);
        fs::create_directories(root_);
    }

    void write(const fs::path& path, const std::string& bytes)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        written_ += bytes.size();
        ++files_;
    }

    const fs::path& root() const { return root_; }
    std::uint64_t written() const { return written_; }
    int files() const { return files_; }

private:
    fs::path root_;
    std::uint64_t written_ = 0;
    int files_ = 0;
};

void writeDefaultCorpus(Tree& tree, std::uint64_t total)
{
    Writer writer(20261212);
    const fs::path& root = tree.root();
    // One large log file of about a fifth of the corpus.
    tree.write(root / "archive" / "2026" / "big" / "all-services.log", writer.fileText(std::size_t(total / 5), 0));
    while (tree.written() < total) {
        const fs::path folder = root / ("area" + std::to_string(writer.pick(6))) / ("team" + std::to_string(writer.pick(8)))
                                / ("year" + std::to_string(2020 + writer.pick(7))) / ("month" + std::to_string(writer.pick(12) + 1));
        // Sizes from 1 KB to 20 MB, most of them small.
        const double u = writer.unit();
        const bool large = writer.pick(100) == 0;
        const std::size_t size = large ? std::size_t(1024.0 * 1024.0 * (1.0 + 19.0 * u))
                                       : std::size_t(1024.0 * std::pow(64.0, u));
        const int style = writer.pick(3);
        std::string text = writer.fileText(size, style);
        const int encoding = writer.pick(20);
        std::string name
            = "file" + std::to_string(tree.files()) + (style == 2 ? ".html" : style == 0 ? ".log" : ".txt");
        if (encoding == 0)
            text = "\xEF\xBB\xBF" + withCrLf(text);
        else if (encoding == 1)
            text = toUtf16WithMark(text);
        else if (encoding <= 4)
            text = withCrLf(text);
        tree.write(folder / name, text);
    }
}

// The many-small profile's proportions, per gigabyte of corpus.
constexpr int kFolderCount = 300;
constexpr int kDeepestFolder = 5;
constexpr double kSmallFilesPerGigabyte = 14000;
constexpr double kBigLogShare = 200.0 / 1024.0;

// Folders from one to five levels deep: each takes a depth at random among those its parents
// allow, so every level holds about as many folders.
std::vector<fs::path> makeFolders(Writer& writer, const fs::path& root)
{
    static const std::vector<std::string> names = {"logs",   "services", "docs",   "notes",  "site",
                                                   "pages",  "data",     "exports", "archive", "reports",
                                                   "drafts", "letters",  "shared", "backup", "import"};
    std::vector<std::vector<fs::path>> byDepth(kDeepestFolder + 1);
    byDepth[0].push_back(root);
    std::vector<fs::path> folders;
    int deepest = 0;
    for (int i = 0; i < kFolderCount; ++i) {
        const int depth = 1 + writer.pick(std::min(kDeepestFolder, deepest + 1));
        const std::vector<fs::path>& parents = byDepth[std::size_t(depth - 1)];
        const fs::path& parent = parents[std::size_t(writer.pick(int(parents.size())))];
        const fs::path folder = parent / (names[std::size_t(writer.pick(int(names.size())))] + "-" + std::to_string(i));
        byDepth[std::size_t(depth)].push_back(folder);
        folders.push_back(folder);
        deepest = std::max(deepest, depth);
    }
    for (const fs::path& folder : folders)
        fs::create_directories(folder);
    return folders;
}

enum class Encoding { Utf8WithMark, Utf16WithMark, Windows1252, CrLf, Plain };

// One file in a hundred with a UTF-8 mark, one in two hundred UTF-16, one in two hundred
// Windows-1252, a fifth with CR LF.
Encoding drawEncoding(Writer& writer)
{
    const int draw = writer.pick(200);
    if (draw < 2)
        return Encoding::Utf8WithMark;
    if (draw == 2)
        return Encoding::Utf16WithMark;
    if (draw == 3)
        return Encoding::Windows1252;
    if (draw < 44)
        return Encoding::CrLf;
    return Encoding::Plain;
}

// A file of about size bytes in a style and an encoding drawn at random.
void writeManySmallFile(Tree& tree, Writer& writer, const fs::path& folder, std::size_t size)
{
    static const std::vector<std::vector<std::string>> stems = {
        kServices, {"notes", "chapter", "letter", "minutes", "readme"}, {"page", "article", "index", "catalogue"},
        {"orders", "prices", "readings", "stock"}};
    static const char* const extensions[] = {".log", ".txt", ".html", ".csv"};
    const int style = writer.pick(4);
    const Encoding encoding = drawEncoding(writer);
    if (encoding == Encoding::Windows1252)
        writer.useWords(kWesternWords);
    // UTF-16 takes two bytes a character: half the text keeps the file within its size.
    const std::size_t textSize = encoding == Encoding::Utf16WithMark ? size / 2 : size;
    std::string text = style == kCsv
                           ? kCsvHeader + writer.fileText(textSize - std::min(textSize, kCsvHeader.size()), style)
                           : writer.fileText(textSize, style);
    writer.useWords(kWords);
    if (encoding == Encoding::Utf8WithMark)
        text = "\xEF\xBB\xBF" + text;
    else if (encoding == Encoding::Utf16WithMark)
        text = toUtf16WithMark(text);
    else if (encoding == Encoding::Windows1252)
        text = toWindows1252(text);
    else if (encoding == Encoding::CrLf)
        text = withCrLf(text);
    const std::vector<std::string>& stem = stems[std::size_t(style)];
    tree.write(folder / (stem[std::size_t(writer.pick(int(stem.size())))] + "-" + std::to_string(tree.files())
                         + extensions[style]),
               text);
}

void writeManySmallCorpus(Tree& tree, std::uint64_t total)
{
    Writer writer(20261213);
    const std::vector<fs::path> folders = makeFolders(writer, tree.root());
    const auto anyFolder = [&] { return folders[std::size_t(writer.pick(int(folders.size())))]; };
    const double gigabytes = double(total) / (1024.0 * 1024.0 * 1024.0);

    const fs::path bigLogFolder = anyFolder();
    tree.write(bigLogFolder / "all-services.log", writer.fileText(std::size_t(double(total) * kBigLogShare), kLog));
    const long smallFiles = std::max(1L, std::lround(kSmallFilesPerGigabyte * gigabytes));
    for (long i = 0; i < smallFiles; ++i) {
        const fs::path folder = anyFolder();
        const std::size_t size = std::size_t(1024.0 * (1.0 + 49.0 * writer.unit()));
        writeManySmallFile(tree, writer, folder, size);
    }
    // Files of 1 to 20 MB make up the rest; the last one only what is left.
    while (tree.written() < total) {
        const fs::path folder = anyFolder();
        const std::size_t size = std::size_t(1024.0 * 1024.0 * (1.0 + 19.0 * writer.unit()));
        writeManySmallFile(tree, writer, folder, std::min<std::uint64_t>(size, total - tree.written()));
    }
}

void writeLargeLogsCorpus(Tree& tree, std::uint64_t total)
{
    Writer writer(20261214);
    const double shares[] = {0.18, 0.22, 0.27, 0.33};
    const char* const names[] = {"gateway.log", "orders.log", "search.log", "batch.log"};
    for (int i = 0; i < 4; ++i) {
        std::string text = writer.fileText(std::size_t(double(total) * shares[i]), kLog);
        if (i == 0) {
            text = "\xEF\xBB\xBF" + withCrLf(text);
        } else if (i == 1) {
            text = withCrLf(text);
        } else if (i == 2) {
            // A stray Western byte now and then, as old tools leave in logs.
            for (std::size_t at = text.size() / 7; at < text.size(); at += text.size() / 7) {
                const std::size_t lineEnd = text.find('\n', at);
                if (lineEnd != std::string::npos)
                    text.insert(lineEnd, " caf\xE9");
            }
        }
        tree.write(tree.root() / "services" / names[i], text);
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    const char* const usage = "usage: %s [--profile default|many-small|large-logs] FOLDER [MEGABYTES]\n";
    int first = 1;
    std::string profile = "default";
    if (argc > 1 && std::strcmp(argv[1], "--profile") == 0) {
        profile = argc > 2 ? argv[2] : "";
        first = 3;
    }
    if (argc <= first || (profile != "default" && profile != "many-small" && profile != "large-logs")) {
        std::fprintf(stderr, usage, argv[0]);
        return 2;
    }
    const std::uint64_t total = (argc > first + 1 ? std::stoull(argv[first + 1]) : 1024) * 1024 * 1024;
    Tree tree(argv[first]);
    if (profile == "default")
        writeDefaultCorpus(tree, total);
    else if (profile == "many-small")
        writeManySmallCorpus(tree, total);
    else
        writeLargeLogsCorpus(tree, total);
    std::printf("%d files, %llu bytes in %s\n", tree.files(), static_cast<unsigned long long>(tree.written()),
                tree.root().c_str());
    return 0;
}
