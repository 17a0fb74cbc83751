// Dictionary lookup by string key beside std::unordered_map<std::u16string, …>
// holding the same keys, each looked up with a key object made beforehand.
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/String.h>

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kEntries = 1000;

std::string keyText(int i) { return "com.example.printer.option." + std::to_string(i * 7919 % 100003); }

void BM_Dictionary_Lookup(benchmark::State& state)
{
    px::Ref<px::Dictionary> dictionary = px::Dictionary::mutableDictionary();
    std::vector<px::Ref<px::String>> probes;
    for (int i = 0; i < kEntries; ++i) {
        dictionary->setObject(px::Number::numberWithInt(i), px::String::withUTF8(keyText(i)));
        // Separate key objects, so the lookup cannot succeed on pointer identity.
        probes.push_back(px::String::withUTF8(keyText(i)));
    }
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dictionary->objectForKey(probes[next].get()));
        next = next + 1 == probes.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_Dictionary_Lookup);

void BM_UnorderedMap_Lookup(benchmark::State& state)
{
    std::unordered_map<std::u16string, int> map;
    std::vector<std::u16string> probes;
    for (int i = 0; i < kEntries; ++i) {
        px::Ref<px::String> key = px::String::withUTF8(keyText(i));
        map.emplace(std::u16string(key->view()), i);
        probes.emplace_back(key->view());
    }
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(probes[next]));
        next = next + 1 == probes.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_UnorderedMap_Lookup);

} // namespace
