#include "PredicateText.h"

#include <algorithm>
#include <limits>

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace px::predicate {

namespace {

bool isASCII(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; });
}

int32_t clampedLength(size_t length)
{
    return static_cast<int32_t>(std::min<size_t>(length, std::numeric_limits<int32_t>::max()));
}

// Runs an ICU function that writes UTF-16 into `out`, growing `out` once when
// the first attempt reports the size it needs. On failure `out` is cleared.
template <typename Writer> void writeWithICU(std::u16string& out, Writer&& write)
{
    if (out.size() < 16)
        out.resize(16);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = write(out.data(), clampedLength(out.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(static_cast<size_t>(length));
        status = U_ZERO_ERROR;
        length = write(out.data(), clampedLength(out.size()), &status);
    }
    out.resize(U_SUCCESS(status) ? static_cast<size_t>(length) : 0);
}

// Advances `index` past one code point of `text`.
size_t nextCodePoint(std::u16string_view text, size_t index)
{
    if (U16_IS_LEAD(text[index]) && index + 1 < text.size() && U16_IS_TRAIL(text[index + 1]))
        return index + 2;
    return index + 1;
}

// A limit on the work of one match, in ICU's steps of the match engine
// (roughly milliseconds): generous for any sensible filter, and a bound on a
// pattern that backtracks exponentially.
constexpr int32_t MatchTimeLimit = 200;

} // namespace

void foldText(std::u16string_view text, uint8_t modifiers, std::u16string& out)
{
    if (isASCII(text)) {
        // No ASCII character carries a diacritic, and ASCII folds to lower case.
        out.assign(text);
        if (modifiers & CaseInsensitive) {
            for (char16_t& unit : out) {
                if (unit >= u'A' && unit <= u'Z')
                    unit |= 0x20;
            }
        }
        return;
    }

    // Folding comes first: it can produce combining marks (İ folds to i and a
    // combining dot), which the decomposition below then removes.
    thread_local std::u16string folded;
    std::u16string_view source = text;
    if (modifiers & CaseInsensitive) {
        std::u16string& target = (modifiers & DiacriticInsensitive) ? folded : out;
        writeWithICU(target, [&](char16_t* buffer, int32_t capacity, UErrorCode* status) {
            return u_strFoldCase(buffer, capacity, source.data(), clampedLength(source.size()), U_FOLD_CASE_DEFAULT,
                status);
        });
        if (!(modifiers & DiacriticInsensitive))
            return;
        source = folded;
    }
    if (!(modifiers & DiacriticInsensitive)) {
        out.assign(text);
        return;
    }

    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* decomposition = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status)) {
        out.assign(source);
        return;
    }
    writeWithICU(out, [&](char16_t* buffer, int32_t capacity, UErrorCode* writeStatus) {
        return unorm2_normalize(decomposition, source.data(), clampedLength(source.size()), buffer, capacity,
            writeStatus);
    });
    size_t kept = 0;
    for (size_t index = 0; index < out.size();) {
        size_t next = nextCodePoint(out, index);
        UChar32 c = out[index];
        if (next == index + 2)
            c = U16_GET_SUPPLEMENTARY(out[index], out[index + 1]);
        if (u_charType(c) != U_NON_SPACING_MARK) {
            for (size_t unit = index; unit < next; ++unit)
                out[kept++] = out[unit];
        }
        index = next;
    }
    out.resize(kept);
}

ComparisonResult compareCodeUnits(std::u16string_view a, std::u16string_view b)
{
    int order = a.compare(b);
    return order < 0 ? OrderedAscending : order > 0 ? OrderedDescending : OrderedSame;
}

bool matchesWildcards(std::u16string_view text, std::u16string_view pattern)
{
    // Greedy matching that, on a mismatch, lets the last "*" swallow one more
    // character and retries from there. Earlier stars never need to be
    // revisited, so there is no recursion and no exponential case.
    constexpr size_t NoStar = std::u16string_view::npos;
    size_t t = 0;
    size_t p = 0;
    size_t starPattern = NoStar;
    size_t starText = 0;
    while (t < text.size()) {
        if (p < pattern.size()) {
            char16_t unit = pattern[p];
            if (unit == u'*') {
                starPattern = ++p;
                starText = t;
                continue;
            }
            if (unit == u'?') {
                t = nextCodePoint(text, t);
                ++p;
                continue;
            }
            size_t literal = (unit == u'\\' && p + 1 < pattern.size()) ? p + 1 : p;
            if (pattern[literal] == text[t]) {
                ++t;
                p = literal + 1;
                continue;
            }
        }
        if (starPattern == NoStar)
            return false;
        starText = nextCodePoint(text, starText);
        t = starText;
        p = starPattern;
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

RegularExpression::RegularExpression(std::unique_ptr<icu::RegexPattern> pattern) : m_pattern(std::move(pattern)) {}

RegularExpression::~RegularExpression() = default;

std::unique_ptr<RegularExpression> RegularExpression::compile(std::u16string_view pattern, bool caseInsensitive,
    std::string& error)
{
    icu::UnicodeString source(false, pattern.data(), clampedLength(pattern.size()));
    UParseError parseError {};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(source, caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, parseError, status));
    if (U_FAILURE(status) || !compiled) {
        error = std::string(u_errorName(status)) + " at offset " + std::to_string(parseError.offset);
        return nullptr;
    }
    return std::unique_ptr<RegularExpression>(new RegularExpression(std::move(compiled)));
}

std::unique_ptr<icu::RegexMatcher> RegularExpression::makeMatcher() const
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(status));
    if (U_FAILURE(status))
        return nullptr;
    matcher->setTimeLimit(MatchTimeLimit, status);
    return matcher;
}

bool RegularExpression::matchesWhole(std::u16string_view text) const
{
    // The matcher reads the text in place through a read-only alias.
    icu::UnicodeString input(false, text.data(), clampedLength(text.size()));
    auto run = [&input](icu::RegexMatcher* matcher) {
        if (!matcher)
            return false;
        matcher->reset(input);
        UErrorCode status = U_ZERO_ERROR;
        bool matched = matcher->matches(status);
        // Let go of the alias before the text goes away.
        static const icu::UnicodeString nothing;
        matcher->reset(nothing);
        return U_SUCCESS(status) && matched;
    };

    std::unique_lock<std::mutex> lock(m_matcherLock, std::try_to_lock);
    if (lock.owns_lock()) {
        if (!m_matcher)
            m_matcher = makeMatcher();
        return run(m_matcher.get());
    }
    std::unique_ptr<icu::RegexMatcher> ownMatcher = makeMatcher();
    return run(ownMatcher.get());
}

} // namespace px::predicate
