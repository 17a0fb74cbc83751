// Parsing a job's option string into a typed option set beside the bare
// libcups parse (cupsParseOptions and cupsFreeOptions) of the same string.
// The option set does that same parse and adds the typing and the conversion
// of every name and value into strings.
#include <PXCore/cups/APXCUPSOptions.h>

#include <benchmark/benchmark.h>

#include <cups/cups.h>

namespace {

// Twenty options of the kind a scheduler passes to a filter: text, quoted
// text, and typed numbers and booleans.
constexpr const char* kJobOptions = "job-uuid=urn:uuid:6f1b7d2c-3a6e-4c1f-9f0a-2b7e8d4c5a10 "
                                    "job-originating-host-name=localhost time-at-creation=1700000000 "
                                    "time-at-processing=1700000003 PageSize=Letter MediaType=Plain "
                                    "Resolution=600dpi ColorModel=Gray Duplex=DuplexNoTumble InputSlot=Tray1 "
                                    "OutputBin=Upper copies..n.=2 collate..b.=true scale..n.=0.95 number-up=1 "
                                    "page-set=all job-name='Quarterly Report.pdf' finishings=3 print-quality=4 "
                                    "fit-to-page..b.=false";

void BM_CUPSOptions_OptionsWithString(benchmark::State& state)
{
    px::Ref<px::String> options = px::String::withUTF8(kJobOptions);
    for (auto _ : state) {
        px::Ref<APXCUPSOptions> parsed = APXCUPSOptions::optionsWithString(options.get());
        benchmark::DoNotOptimize(parsed.get());
    }
    px::Ref<APXCUPSOptions> parsed = APXCUPSOptions::optionsWithString(options.get());
    state.counters["options"] = static_cast<double>(parsed ? parsed->dictionaryRepresentation()->count() : 0);
}
BENCHMARK(BM_CUPSOptions_OptionsWithString);

void BM_CUPSOptions_BareCupsParseOptions(benchmark::State& state)
{
    int count = 0;
    for (auto _ : state) {
        cups_option_t* parsed = nullptr;
        count = cupsParseOptions(kJobOptions, 0, &parsed);
        benchmark::DoNotOptimize(parsed);
        cupsFreeOptions(count, parsed);
    }
    state.counters["options"] = count;
}
BENCHMARK(BM_CUPSOptions_BareCupsParseOptions);

} // namespace
