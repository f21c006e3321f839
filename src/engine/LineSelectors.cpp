#include "engine/LineSelectors.h"

#include "engine/TextFinder.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace strandel {

namespace {

class EveryLine : public LineSelector {
public:
    qsizetype nextSelected(const TextSpans&, qsizetype from, qsizetype) const override { return from; }
    bool selectsAs(const LineSelector& other) const override { return dynamic_cast<const EveryLine*>(&other); }
};

class LinesWithText : public LineSelector {
public:
    LinesWithText(const QString& text, Qt::CaseSensitivity mode, bool containing)
        : finder_(text, mode)
        , text_(text)
        , exact_(mode == Qt::CaseSensitive)
        , empty_(text.isEmpty())
        , containing_(containing)
        ,
        // A text with a line break could match across the end of a line in the file's text. The
        // search for a line without the text stops at the first such line, so it goes line by
        // line: a search of the whole text would look ahead to the next match for every line.
        searchWholeText_(
            containing && !text.isEmpty() && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
    {
    }

    qsizetype nextSelected(const TextSpans& lines, qsizetype from, qsizetype to) const override
    {
        return searchWholeText_ ? nextInText(lines, from, to) : nextLineByLine(lines, from, to);
    }

    std::optional<LineScreen> screen() const override
    {
        const bool ascii = std::all_of(text_.begin(), text_.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (!searchWholeText_ || !ascii)
            return std::nullopt;
        return LineScreen{text_.toLatin1(), !exact_};
    }

    bool selectsAs(const LineSelector& other) const override
    {
        const auto* same = dynamic_cast<const LinesWithText*>(&other);
        return same && same->text_ == text_ && same->exact_ == exact_ && same->containing_ == containing_;
    }

private:
    bool lineContains(QStringView line) const
    {
        if (line.isEmpty())
            return false;
        return empty_ || find(line, 0) >= 0;
    }

    qsizetype nextLineByLine(const TextSpans& lines, qsizetype from, qsizetype to) const
    {
        for (qsizetype j = from; j < to; ++j) {
            if (lineContains(lines.at(j)) == containing_)
                return j;
        }
        return to;
    }

    // One search over the text of lines [from, to) for the first line containing the text; a
    // match lies inside one line, since the text holds no line break.
    qsizetype nextInText(const TextSpans& lines, qsizetype from, qsizetype to) const
    {
        if (from >= to)
            return to;
        const TextSpans::Span& last = lines.span(to - 1);
        const QStringView text = QStringView(lines.text()).first(last.start + last.length);
        const qsizetype found = find(text, lines.span(from).start);
        return found < 0 ? to : lines.firstStartingAfter(found, from, to) - 1;
    }

    qsizetype find(QStringView text, qsizetype from) const { return finder_.indexIn(text, from); }

    TextFinder finder_;
    QString text_;
    bool exact_;
    bool empty_;
    bool containing_;
    bool searchWholeText_;
};

class LinesNumbered : public LineSelector {
public:
    explicit LinesNumbered(const std::vector<double>& numbers)
    {
        for (double value : numbers) {
            if (value >= 1 && value == std::floor(value) && value < 1e15)
                numbers_.push_back(qsizetype(value));
        }
        std::sort(numbers_.begin(), numbers_.end());
    }

    qsizetype nextSelected(const TextSpans&, qsizetype from, qsizetype to) const override
    {
        const auto next = std::lower_bound(numbers_.begin(), numbers_.end(), from + 1);
        return next != numbers_.end() && *next - 1 < to ? *next - 1 : to;
    }

    qsizetype linesNeeded() const override { return numbers_.empty() ? 0 : numbers_.back(); }

    bool selectsAs(const LineSelector& other) const override
    {
        const auto* same = dynamic_cast<const LinesNumbered*>(&other);
        return same && same->numbers_ == numbers_;
    }

private:
    std::vector<qsizetype> numbers_;
};

} // namespace

std::unique_ptr<LineSelector> selectEveryLine()
{
    return std::make_unique<EveryLine>();
}

std::unique_ptr<LineSelector> selectLinesWithText(const QString& text, Qt::CaseSensitivity mode, bool containing)
{
    return std::make_unique<LinesWithText>(text, mode, containing);
}

std::unique_ptr<LineSelector> selectLinesNumbered(const std::vector<double>& numbers)
{
    return std::make_unique<LinesNumbered>(numbers);
}

} // namespace strandel
