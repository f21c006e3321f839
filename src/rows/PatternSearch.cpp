#include "rows/PatternSearch.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <QLocale>

#include <cstring>
#include <string>
#include <vector>

namespace strandel {

struct PatternSearch::Compiled {
    pcre2_code* code = nullptr;
    ~Compiled() { pcre2_code_free(code); }
};

class PatternSearch::Scratch {
public:
    explicit Scratch(const pcre2_code* code)
        : data(pcre2_match_data_create_from_pattern(code, nullptr))
        , context(pcre2_match_context_create(nullptr))
        , stack(pcre2_jit_stack_create(32u << 10, kJitStackBytes, nullptr))
    {
        if (!data || !context || !stack)
            throw std::bad_alloc();
        pcre2_set_match_limit(context, kMatchLimit);
        pcre2_set_heap_limit(context, kHeapLimitKiB);
        pcre2_jit_stack_assign(context, nullptr, stack);
    }
    ~Scratch()
    {
        pcre2_jit_stack_free(stack);
        pcre2_match_context_free(context);
        pcre2_match_data_free(data);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    pcre2_match_data* data;
    pcre2_match_context* context;
    pcre2_jit_stack* stack;
    // The subject with its lone surrogates replaced, when it holds any.
    std::string cleaned;
    std::vector<std::string_view> columns;
};

namespace {

QString errorMessage(int code)
{
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer);
    return length < 0 ? QStringLiteral("error %1").arg(code)
                      : QString::fromUtf8(reinterpret_cast<const char*>(buffer), length);
}

// True when text holds a lone surrogate in its three-byte generalized form (ED A0..BF).
bool holdsEncodedSurrogate(std::string_view text)
{
    for (size_t at = text.find('\xED'); at != std::string_view::npos; at = text.find('\xED', at + 1)) {
        if (at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0xA0)
            return true;
    }
    return false;
}

// Letters that other characters fold into (the Kelvin sign into k, the long s into s): a
// caseless match of them may hold none of their ASCII bytes.
bool foldedIntoFromOutsideAscii(int byte)
{
    return byte == 'k' || byte == 'K' || byte == 's' || byte == 'S';
}

bool isAsciiLetter(int byte)
{
    return (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z';
}

// The literal text every match of the pattern begins with: its plain characters up to the first
// that is not (a metacharacter, a backslash, a group), less the last one when a quantifier
// follows it. Nothing when an alternation may stand anywhere. With case ignored the text ends
// before its first character outside ASCII and before k and s, which characters outside ASCII
// fold into, so that Qt's caseless search finds it wherever PCRE2 does.
QString leadingLiteral(const QString& pattern, Qt::CaseSensitivity sensitivity)
{
    if (pattern.contains(QLatin1Char('|')))
        return QString();
    const QString special = QStringLiteral("\\^$.|?*+()[]{}");
    QString literal;
    for (qsizetype i = pattern.startsWith(QLatin1Char('^')) ? 1 : 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (special.contains(c)) {
            if (c == QLatin1Char('?') || c == QLatin1Char('*') || c == QLatin1Char('{'))
                literal.chop(1);
            break;
        }
        if (sensitivity == Qt::CaseInsensitive && (c.unicode() >= 0x80 || foldedIntoFromOutsideAscii(c.unicode())))
            break;
        literal += c;
    }
    // A surrogate pair cut by a quantifier is no text to look for.
    if (!literal.isEmpty() && literal.back().isHighSurrogate())
        literal.chop(1);
    return literal;
}

} // namespace

PatternSearch::PatternSearch(const QString& pattern, Qt::CaseSensitivity sensitivity, PatternScope scope)
{
    const QByteArray utf8 = pattern.toUtf8();
    std::uint32_t options = PCRE2_UTF | PCRE2_UCP;
    if (sensitivity == Qt::CaseInsensitive)
        options |= PCRE2_CASELESS;
    if (scope == PatternScope::WholeText)
        options |= PCRE2_MULTILINE;
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    if (!context)
        throw std::bad_alloc();
    pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8.constData()), PCRE2_SIZE(utf8.size()), options,
        &errorCode, &errorOffset, context);
    pcre2_compile_context_free(context);
    if (!code) {
        const qsizetype bytes = std::min<qsizetype>(qsizetype(errorOffset), utf8.size());
        error_ = PatternError{errorMessage(errorCode), QString::fromUtf8(utf8.constData(), bytes).size()};
        return;
    }
    compiled_ = std::make_unique<Compiled>();
    compiled_->code = code;
    // Without JIT (a platform it does not support) PCRE2 interprets the pattern: slower, the same rows.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);

    std::uint32_t captures = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &captures);
    groups_ = int(captures);
    if (groups_ == 0) {
        columnNames_.append(QString());
    } else {
        for (int group = 1; group <= groups_; ++group)
            columnNames_.append(QStringLiteral("Group %1").arg(group));
        std::uint32_t nameCount = 0;
        std::uint32_t entrySize = 0;
        PCRE2_SPTR table = nullptr;
        pcre2_pattern_info(code, PCRE2_INFO_NAMECOUNT, &nameCount);
        pcre2_pattern_info(code, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
        pcre2_pattern_info(code, PCRE2_INFO_NAMETABLE, &table);
        // Each entry: the group's number in two bytes, high first, then its name ending in NUL.
        for (std::uint32_t n = 0; n < nameCount; ++n) {
            const PCRE2_SPTR entry = table + n * entrySize;
            const int group = (entry[0] << 8) | entry[1];
            if (group >= 1 && group <= groups_)
                columnNames_[group - 1] = QString::fromUtf8(reinterpret_cast<const char*>(entry + 2));
        }
    }

    const QString leading = leadingLiteral(pattern, sensitivity);
    if (leading.size() >= 2)
        leadingText_ = std::make_unique<LiteralSearch>(leading, sensitivity);
    // A byte that every match holds lets the lines without it be passed over. Only bytes whose
    // every caseless form is that byte or its ASCII partner serve: (?i) may stand in the pattern.
    const auto useRequired = [&](std::uint32_t typeWhat, std::uint32_t unitWhat) {
        std::uint32_t type = 0;
        std::uint32_t unit = 0;
        pcre2_pattern_info(code, typeWhat, &type);
        if (type != 1)
            return false;
        pcre2_pattern_info(code, unitWhat, &unit);
        if (unit >= 0x80 || foldedIntoFromOutsideAscii(int(unit)))
            return false;
        requiredByte_ = int(unit);
        requiredLetter_ = isAsciiLetter(requiredByte_);
        return true;
    };
    // The last required byte comes first: after a literal start it is often punctuation, rarer
    // than the letters that begin most patterns.
    if (!useRequired(PCRE2_INFO_LASTCODETYPE, PCRE2_INFO_LASTCODEUNIT) || requiredLetter_) {
        const int last = requiredByte_;
        const bool lastLetter = requiredLetter_;
        if (!useRequired(PCRE2_INFO_FIRSTCODETYPE, PCRE2_INFO_FIRSTCODEUNIT) && last >= 0) {
            requiredByte_ = last;
            requiredLetter_ = lastLetter;
        }
    }
}

PatternSearch::~PatternSearch() = default;

void PatternSearch::ScratchDeleter::operator()(Scratch* scratch) const
{
    delete scratch;
}

PatternSearch::ScratchPointer PatternSearch::makeScratch() const
{
    if (!compiled_)
        return nullptr;
    return ScratchPointer(new Scratch(compiled_->code));
}

QString PatternSearch::limitText(Outcome outcome)
{
    const QLocale c(QLocale::English, QLocale::UnitedStates);
    switch (outcome) {
    case Outcome::MatchLimit:
        return QStringLiteral("the match limit (%1 steps)").arg(c.toString(qulonglong(kMatchLimit)));
    case Outcome::HeapLimit:
        return QStringLiteral("the heap limit (%1 MiB)").arg(kHeapLimitKiB / 1024);
    case Outcome::JitStackLimit:
        return QStringLiteral("the JIT stack limit (%1 MiB)").arg(kJitStackBytes >> 20);
    case Outcome::Failed:
    case Outcome::Done:
        break;
    }
    return QString();
}

PatternSearch::Outcome PatternSearch::forEachMatch(std::string_view subject, Scratch& scratch, const Found& found) const
{
    if (!compiled_)
        return Outcome::Done;
    std::string_view matched = subject;
    if (holdsEncodedSurrogate(subject)) {
        scratch.cleaned.assign(subject);
        for (size_t at = scratch.cleaned.find('\xED'); at != std::string::npos; at = scratch.cleaned.find('\xED', at + 1)) {
            if (at + 2 < scratch.cleaned.size() && static_cast<unsigned char>(scratch.cleaned[at + 1]) >= 0xA0)
                scratch.cleaned.replace(at, 3, "\xEF\xBF\xBD");
        }
        matched = scratch.cleaned;
    }
    const auto* bytes = reinterpret_cast<PCRE2_SPTR>(matched.data());
    const PCRE2_SIZE length = matched.size();
    PCRE2_SIZE* const ovector = pcre2_get_ovector_pointer(scratch.data);
    const int columns = groups_ == 0 ? 1 : groups_;
    scratch.columns.resize(size_t(columns));
    PCRE2_SIZE start = 0;
    std::uint32_t options = 0;
    for (;;) {
        const int rc = pcre2_match(
            compiled_->code, bytes, length, start, options | PCRE2_NO_UTF_CHECK, scratch.data, scratch.context);
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (options == 0 || start >= length)
                return Outcome::Done;
            // No non-empty match where the empty one was: on by one character (a CR LF counts
            // as one, as it is one line break).
            const bool crLf = matched[start] == '\r' && start + 1 < length && matched[start + 1] == '\n';
            start += crLf ? 2 : 1;
            while (start < length && (static_cast<unsigned char>(matched[start]) & 0xC0) == 0x80)
                ++start;
            options = 0;
            continue;
        }
        switch (rc) {
        case PCRE2_ERROR_MATCHLIMIT:
            return Outcome::MatchLimit;
        case PCRE2_ERROR_HEAPLIMIT:
            return Outcome::HeapLimit;
        case PCRE2_ERROR_JIT_STACKLIMIT:
            return Outcome::JitStackLimit;
        default:
            if (rc < 0)
                return Outcome::Failed;
        }
        const PCRE2_SIZE matchStart = ovector[0];
        const PCRE2_SIZE matchEnd = ovector[1];
        if (groups_ == 0) {
            scratch.columns[0] = subject.substr(matchStart, matchEnd - matchStart);
        } else {
            // rc is 0 only when the vector is too small, which a vector made for the pattern never is.
            for (int group = 1; group <= groups_; ++group) {
                const PCRE2_SIZE from = ovector[2 * group];
                const PCRE2_SIZE to = ovector[2 * group + 1];
                scratch.columns[size_t(group - 1)]
                    = (group < rc && from != PCRE2_UNSET && to >= from) ? subject.substr(from, to - from) : std::string_view();
            }
        }
        if (!found(matchStart, scratch.columns))
            return Outcome::Done;
        // \K may set the start after the end; the next search starts past both.
        start = std::max(matchStart, matchEnd);
        options = matchEnd <= matchStart ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
        if (start > length)
            return Outcome::Done;
    }
}

bool PatternSearch::screensUncheckedBytes() const
{
    return leadingText_ ? leadingText_->searchesUncheckedBytes() : requiredByte_ >= 0;
}

std::size_t PatternSearch::nextCandidateUnchecked(std::string_view text, std::size_t from, bool& unsure) const
{
    unsure = false;
    if (!leadingText_)
        return nextCandidate(text, from);
    const std::optional<LiteralSearch::Match> found = leadingText_->findUnchecked(text, from, unsure);
    return found ? found->at : std::string_view::npos;
}

std::size_t PatternSearch::nextCandidate(std::string_view text, std::size_t from) const
{
    if (leadingText_) {
        const std::optional<LiteralSearch::Match> found = leadingText_->find(text, from);
        return found ? found->at : std::string_view::npos;
    }
    if (requiredByte_ < 0 || from >= text.size())
        return from;
    if (!requiredLetter_) {
        const void* at = std::memchr(text.data() + from, requiredByte_, text.size() - from);
        return at ? size_t(static_cast<const char*>(at) - text.data()) : std::string_view::npos;
    }
    const char lower = char(requiredByte_ | 0x20);
    for (size_t at = from; at < text.size(); ++at) {
        if ((text[at] | 0x20) == lower)
            return at;
    }
    return std::string_view::npos;
}

} // namespace strandel
