// Text operations of predicate comparisons that px::String does not offer:
// folding for the [c] and [d] modifiers, LIKE wildcards, and MATCHES with an
// ICU regular expression. Private to the predicate implementation.
#pragma once

#include <PXCore/foundation/Base.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexMatcher;
class RegexPattern;
U_NAMESPACE_END

namespace px::predicate {

// The [c] and [d] modifiers of a comparison, as bits.
enum Modifier : uint8_t {
    CaseInsensitive = 1,
    DiacriticInsensitive = 2,
};

// Writes into `out` the text as a comparison with `modifiers` sees it: with
// Unicode full case folding for CaseInsensitive, and without combining marks
// (general category Mn, after canonical decomposition) for
// DiacriticInsensitive. Reuses the storage of `out`, so a buffer kept from
// call to call stops allocating once it is large enough.
void foldText(std::u16string_view text, uint8_t modifiers, std::u16string& out);

// Orders two texts by UTF-16 code units, as String::compare orders them.
ComparisonResult compareCodeUnits(std::u16string_view a, std::u16string_view b);

// Whether all of `text` matches the LIKE pattern `pattern`: "*" stands for any
// run of characters (also none), "?" for exactly one character (a code point),
// and a backslash takes the character after it literally. Runs in at most
// length(text) × length(pattern) steps, without recursion.
bool matchesWildcards(std::u16string_view text, std::u16string_view pattern);

// A compiled ICU regular expression that must match a whole text. Safe to
// use from several threads at once: one matcher is kept for reuse, and a
// thread that finds it busy makes its own for the call.
class RegularExpression {
public:
    // Null, with the reason in `error`, when `pattern` does not compile.
    static std::unique_ptr<RegularExpression> compile(std::u16string_view pattern, bool caseInsensitive,
        std::string& error);
    ~RegularExpression();

    // False as well when the match gives up: a pattern that backtracks
    // without end is stopped after a bounded amount of work.
    bool matchesWhole(std::u16string_view text) const;

private:
    explicit RegularExpression(std::unique_ptr<icu::RegexPattern> pattern);
    std::unique_ptr<icu::RegexMatcher> makeMatcher() const;

    std::unique_ptr<icu::RegexPattern> m_pattern;
    mutable std::mutex m_matcherLock;
    mutable std::unique_ptr<icu::RegexMatcher> m_matcher;
};

} // namespace px::predicate
