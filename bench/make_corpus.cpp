// Writes the benchmark corpus: a deterministic tree of text files (fixed seed) of about the
// requested size. Thousands of files from 1 KB to 20 MB plus one of about a fifth of the total,
// nested four folders deep; log lines and prose with non-ASCII words; some files with a UTF-8
// mark, some UTF-16 with a mark, some with CR LF; many repeated lines.
//
//   make_corpus FOLDER [MEGABYTES]      (1024 by default)
#include <cmath>
#include <cstdint>
#include <cstdio>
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
const std::vector<std::string> kLevels = {"INFO ", "INFO ", "INFO ", "DEBUG", "WARN ", "ERROR"};
const std::vector<std::string> kServices = {"auth", "billing", "search", "mailer", "cache", "gateway"};

class Writer {
public:
    explicit Writer(std::uint64_t seed) : random_(seed) {}

    std::string logLine()
    {
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "2026-%02d-%02d %02d:%02d:%02d.%03d ", pick(12) + 1, pick(28) + 1,
                      pick(24), pick(60), pick(60), pick(1000));
        std::string line = stamp + kLevels[pick(int(kLevels.size()))] + " [" + kServices[pick(int(kServices.size()))]
                           + "] ";
        const int words = 4 + pick(12);
        for (int i = 0; i < words; ++i)
            line += kWords[pick(int(kWords.size()))] + (i + 1 < words ? " " : "");
        line += " id=" + std::to_string(pick(100000));
        return line;
    }

    std::string proseLine()
    {
        std::string line;
        const int words = 6 + pick(14);
        for (int i = 0; i < words; ++i)
            line += kWords[pick(int(kWords.size()))] + (i + 1 < words ? " " : ".");
        return line;
    }

    std::string markupLine()
    {
        return "<p class=item data-id=" + std::to_string(pick(5000)) + ">" + proseLine()
               + " <a href=https://shop.example/item?ref=" + kWords[pick(int(kWords.size()))]
               + std::to_string(pick(90)) + " target=_blank>more</a></p>";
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
            else if (style == 0)
                line = logLine();
            else if (style == 1)
                line = proseLine();
            else
                line = markupLine();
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
    std::mt19937_64 random_;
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

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [MEGABYTES]\n", argv[0]);
        return 2;
    }
    const std::uint64_t total = (argc > 2 ? std::stoull(argv[2]) : 1024) * 1024 * 1024;
    Tree tree(argv[1]);
    writeDefaultCorpus(tree, total);
    std::printf("%d files, %llu bytes in %s\n", tree.files(), static_cast<unsigned long long>(tree.written()),
                tree.root().c_str());
    return 0;
}
