// Evaluating a logger filter of two comparisons against a log event, beside
// the same two comparisons written by hand: once through the same key-value
// reads, once straight through the event's accessors.
#include <PXCore/foundation/Date.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/Predicate.h>
#include <PXCore/foundation/String.h>

#include <benchmark/benchmark.h>

namespace {

// A log event as loggers see it: the indent level is a plain integer boxed
// into a number on each key-value read, as a scalar property is.
class BenchEvent final : public px::Object {
public:
    // The values make both comparisons true: the name starts with PX and the level 2 is below 3.
    // So the AND can't stop after its first half, and each benchmark does the full work.
    BenchEvent()
        : m_functionName(px::String::withUTF8("PXLogDestination::sendEvent"))
        , m_message(px::String::withUTF8("Druckauftrag 42 für Warteschlange »Büro-Laser« verarbeitet"))
        , m_date(px::Date::now())
    {
    }

    px::String* functionName() const { return m_functionName.get(); }
    unsigned indentLevel() const { return m_indentLevel; }

    // Tests the keys in turn, so functionName costs one string comparison and indentLevel two.
    // Other keys than these four go to the base class.
    px::Ref<px::Object> valueForKey(const px::String* key) const override
    {
        if (key->isEqualToString(PX_STR("functionName")))
            return m_functionName;
        if (key->isEqualToString(PX_STR("indentLevel")))
            return px::Number::numberWithUnsignedInt(m_indentLevel);
        if (key->isEqualToString(PX_STR("message")))
            return m_message;
        if (key->isEqualToString(PX_STR("date")))
            return m_date;
        return Object::valueForKey(key);
    }

private:
    px::Ref<px::String> m_functionName;
    px::Ref<px::String> m_message;
    px::Ref<px::Date> m_date;
    unsigned m_indentLevel = 2;
};

constexpr const char* twoComparisons = "functionName BEGINSWITH 'PX' AND indentLevel < 3";

// The predicate is parsed before the loop, so only its evaluation is timed. BM_Predicate_Parse
// measures the parsing.
void BM_Predicate_EvaluateTwoComparisons(benchmark::State& state)
{
    px::Ref<px::Predicate> predicate = px::Predicate::predicateWithFormat(twoComparisons);
    px::Ref<BenchEvent> event = px::make<BenchEvent>();
    for (auto _ : state)
        benchmark::DoNotOptimize(predicate->evaluateWithObject(event.get()));
}
BENCHMARK(BM_Predicate_EvaluateTwoComparisons);

// Keys, prefix and limit are made before the loop; what remains is two key-value reads, two type
// checks and two comparisons.
void BM_HandWritten_TwoComparisonsThroughKeys(benchmark::State& state)
{
    px::Ref<BenchEvent> event = px::make<BenchEvent>();
    px::Ref<px::String> functionNameKey = px::String::withUTF8("functionName");
    px::Ref<px::String> indentLevelKey = px::String::withUTF8("indentLevel");
    px::Ref<px::String> prefix = px::String::withUTF8("PX");
    px::Ref<px::Number> limit = px::Number::numberWithInt(3);
    for (auto _ : state) {
        bool holds = false;
        px::Ref<px::Object> name = event->valueForKey(functionNameKey.get());
        // The cast gives null for a missing value or another type, and holds then stays false.
        auto* string = dynamic_cast<px::String*>(name.get());
        // The level is read only when the prefix matches, which is how AND short-circuits.
        if (string && string->hasPrefix(prefix.get())) {
            px::Ref<px::Object> level = event->valueForKey(indentLevelKey.get());
            auto* number = dynamic_cast<px::Number*>(level.get());
            // Ascending means that the number is below the limit: 2 against 3 holds, 3 against 3
            // would not.
            holds = number && number->compare(limit.get()) == px::OrderedAscending;
        }
        benchmark::DoNotOptimize(holds);
    }
}
BENCHMARK(BM_HandWritten_TwoComparisonsThroughKeys);

void BM_HandWritten_TwoComparisonsDirect(benchmark::State& state)
{
    px::Ref<BenchEvent> event = px::make<BenchEvent>();
    px::Ref<px::String> prefix = px::String::withUTF8("PX");
    for (auto _ : state) {
        // Passing the pointer through DoNotOptimize() hides from the compiler which object it
        // refers to, so it can't work out the comparisons in advance from the known field values.
        BenchEvent* subject = event.get();
        benchmark::DoNotOptimize(subject);
        benchmark::DoNotOptimize(subject->functionName()->hasPrefix(prefix.get()) && subject->indentLevel() < 3);
    }
}
BENCHMARK(BM_HandWritten_TwoComparisonsDirect);

// Each iteration parses the text anew and drops the result, so the release of the predicate is
// timed too.
void BM_Predicate_Parse(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(px::Predicate::predicateWithFormat(twoComparisons));
}
BENCHMARK(BM_Predicate_Parse);

} // namespace
