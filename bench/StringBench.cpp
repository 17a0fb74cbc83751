// Strings beside ICU's UnicodeString on the same data: creation from UTF-8,
// comparison (literal, case-insensitive, numeric) and search.
#include <PXCore/foundation/String.h>

#include <benchmark/benchmark.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <string>
#include <vector>

namespace {

// A mix of ASCII and non-ASCII text of the length of a typical log line.
const std::string& sampleUTF8()
{
    // ü, », ü and « take two bytes each in UTF-8, so a decoder meets four multi-byte sequences and
    // cannot treat the text as plain ASCII.
    static const std::string text = "Druckauftrag 42 für Warteschlange »Büro-Laser« auf Seite 7 von 12 verarbeitet";
    return text;
}

void BM_String_CreateFromUTF8(benchmark::State& state)
{
    // Fetched before the loop, so building the static text on the first call is not timed.
    const std::string& text = sampleUTF8();
    for (auto _ : state) {
        // Declared inside the loop, so letting go of the string at the end of each pass is timed
        // along with its creation. The ICU case times its destructor in the same way.
        px::Ref<px::String> string = px::String::withUTF8(text);
        benchmark::DoNotOptimize(string.get());
    }
}
BENCHMARK(BM_String_CreateFromUTF8);

void BM_ICU_CreateFromUTF8(benchmark::State& state)
{
    const std::string& text = sampleUTF8();
    for (auto _ : state) {
        icu::UnicodeString string = icu::UnicodeString::fromUTF8(text);
        // Handing the buffer pointer over keeps the compiler from dropping a string nothing else
        // reads.
        benchmark::DoNotOptimize(string.getBuffer());
    }
}
BENCHMARK(BM_ICU_CreateFromUTF8);

// Holds the same two texts in both libraries' types, so that converting from UTF-8 stays out of
// the timed comparisons.
struct ComparePair {
    px::Ref<px::String> a, b;
    icu::UnicodeString icuA, icuB;
};

ComparePair makePair(const char* a, const char* b)
{
    // The values go to the members by position, so their order must follow the declaration: a, b,
    // icuA, icuB.
    return {px::String::withUTF8(a), px::String::withUTF8(b), icu::UnicodeString::fromUTF8(a),
        icu::UnicodeString::fromUTF8(b)};
}

// Equal up to the last character, so both sides read the whole text.
const ComparePair& comparePair()
{
    static const ComparePair pair = makePair("Druckauftrag für Warteschlange Büro-Laser, Seite 7 von 12: Medium A4",
        "DRUCKAUFTRAG FÜR WARTESCHLANGE BÜRO-LASER, SEITE 7 VON 12: MEDIUM A5");
    return pair;
}

void BM_String_CompareLiteral(benchmark::State& state)
{
    const ComparePair& pair = comparePair();
    for (auto _ : state)
        benchmark::DoNotOptimize(pair.a->compare(pair.b.get(), 0));
}
BENCHMARK(BM_String_CompareLiteral);

void BM_ICU_CompareLiteral(benchmark::State& state)
{
    const ComparePair& pair = comparePair();
    for (auto _ : state)
        benchmark::DoNotOptimize(pair.icuA.compareCodePointOrder(pair.icuB));
}
BENCHMARK(BM_ICU_CompareLiteral);

// With case folded, ü against Ü included, the texts agree until the closing 4 against 5, so the
// result depends on the last character.
void BM_String_CompareCaseInsensitive(benchmark::State& state)
{
    const ComparePair& pair = comparePair();
    for (auto _ : state)
        benchmark::DoNotOptimize(pair.a->compare(pair.b.get(), px::CaseInsensitiveSearch));
}
BENCHMARK(BM_String_CompareCaseInsensitive);

void BM_ICU_CompareCaseInsensitive(benchmark::State& state)
{
    const ComparePair& pair = comparePair();
    for (auto _ : state)
        benchmark::DoNotOptimize(pair.icuA.caseCompare(pair.icuB, U_FOLD_CASE_DEFAULT));
}
BENCHMARK(BM_ICU_CompareCaseInsensitive);

// A text and a needle near its end.
struct SearchCase {
    px::Ref<px::String> text, needle;
    icu::UnicodeString icuText, icuNeedle;
};

const SearchCase& searchCase()
{
    // The lambda runs once, on the first call, and later calls return the same strings.
    static const SearchCase search = [] {
        std::string text;
        // Passes 0 to 9 add 25 characters each and 10 to 19 add 26, 510 in all. "Auftrag " adds 8
        // more, so the needle starts at index 518 of 531 characters.
        for (int i = 0; i < 20; ++i)
            text += "Seite " + std::to_string(i) + " von 20 gedruckt; ";
        text += "Auftrag abgeschlossen";
        const char* needle = "abgeschlossen";
        return SearchCase {px::String::withUTF8(text), px::String::withUTF8(needle),
            icu::UnicodeString::fromUTF8(text), icu::UnicodeString::fromUTF8(needle)};
    }();
    return search;
}

void BM_String_RangeOfString(benchmark::State& state)
{
    const SearchCase& search = searchCase();
    // The needle's first letter, a lower-case a, first turns up at index 515, in "Auftrag", so
    // nearly the whole text is passed over before any partial match.
    for (auto _ : state)
        benchmark::DoNotOptimize(search.text->rangeOfString(search.needle.get()));
}
BENCHMARK(BM_String_RangeOfString);

void BM_ICU_IndexOf(benchmark::State& state)
{
    const SearchCase& search = searchCase();
    // Gives the index of the match, 518 here, or -1 when there is none.
    for (auto _ : state)
        benchmark::DoNotOptimize(search.icuText.indexOf(search.icuNeedle));
}
BENCHMARK(BM_ICU_IndexOf);

} // namespace
