// PPD files through APXPPDFile beside the same libcups calls made directly, on
// real PPD files: open, mark the defaults, mark five options, count the
// conflicts, close. Five options are marked one by one (ppdMarkOption) and,
// in a second pair, as one option set (cupsParseOptions and cupsMarkOptions).
//
// The files are a small, a middle-sized and a large file of the
// openprinting-ppds archive, taken out with its driver program when the
// benchmarks start, and a PPD of cups-filters.
#include <PXCore/cups/APXCUPSOptions.h>
#include <PXCore/ppd/APXPPDFile.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/cups.h>
#include <cups/ppd.h>

namespace {

namespace fs = std::filesystem;

// Holds one PPD's marks in each form the benchmarks need: plain strings for libcups, px strings, a
// dictionary and an option string. They are all made before timing, so the loops don't pay for
// converting them.
struct BenchFile {
    std::string label;
    std::string path;
    px::Ref<px::String> pathString;
    // The first five options, each with its last choice.
    std::vector<std::pair<std::string, std::string>> marks;
    // Option first, then choice, as in marks. markChoiceWithName() and setObject() take the pair
    // the other way round.
    std::vector<std::pair<px::Ref<px::String>, px::Ref<px::String>>> markStrings;
    px::Ref<px::Dictionary> markDictionary;
    std::string markOptionString;
};

// Takes the files out of the archive into a folder of its own, removed at exit.
class BenchFiles {
public:
    // If mkdtemp() fails, the constructor returns with no files at all, not even the installed
    // one, and every lookup then gives null.
    BenchFiles()
    {
        std::string pattern = (fs::temp_directory_path() / "pxcore-ppd-bench.XXXXXX").string();
        // mkdtemp() replaces the X characters in place, so afterwards pattern holds the real
        // folder name. m_folder is set only on success, and the destructor relies on that.
        if (!mkdtemp(pattern.data()))
            return;
        m_folder = pattern;
        const char* archived[][2] = {
            { "small", "Ricoh/PCL5/Ricoh-SP_320DN_PCL5.ppd" },
            { "middle", "Lanier/PDF/Lanier-LP150dn_SP8200DN_PDF.ppd" },
            { "large", "Infotec/PS/Infotec-Pro_C7200S_Light_PS.ppd" },
        };
        for (const auto& [label, name] : archived) {
            std::string path = m_folder + "/" + label + ".ppd";
            // The shell creates the target file even when the driver program fails, so the exit
            // status, not the file's existence, decides whether add() is called.
            std::string command = std::string("/usr/lib/cups/driver/openprinting-ppds cat "
                                              "'openprinting-ppds:0/ppd/openprinting/")
                + name + "' >'" + path + "' 2>/dev/null";
            if (std::system(command.c_str()) == 0)
                add(label, path);
        }
        // This file is read where it is installed. If it can't be opened, add() leaves it out.
        add("cups-filters", "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd");
    }
    ~BenchFiles()
    {
        if (!m_folder.empty()) {
            std::error_code ignored;
            fs::remove_all(m_folder, ignored);
        }
    }

    // The pointer stays valid because m_files grows only in the constructor. Null means that the
    // file couldn't be extracted or opened.
    const BenchFile* find(const std::string& label) const
    {
        for (const BenchFile& file : m_files) {
            if (file.label == label)
                return &file;
        }
        return nullptr;
    }

private:
    // Opens the PPD once through libcups to choose its marks, then prepares all their forms. A
    // file that doesn't open is left out without a message here; benchFile() reports it when its
    // label is asked for.
    void add(const char* label, const std::string& path)
    {
        ppd_file_t* ppd = ppdOpenFile(path.c_str());
        if (!ppd)
            return;
        BenchFile file { label, path, px::String::withUTF8(path), {}, {}, px::Dictionary::mutableDictionary(), {} };
        // Both loops test the size, so the fifth mark ends both. Groups of three and four options
        // give all three of the first and two of the second. Options in subgroups are not visited.
        for (int i = 0; i < ppd->num_groups && file.marks.size() < 5; ++i) {
            const ppd_group_t& group = ppd->groups[i];
            for (int j = 0; j < group.num_options && file.marks.size() < 5; ++j) {
                const ppd_option_t& option = group.options[j];
                // An option without choices is passed over, as its last index would be -1. With
                // four choices, index 3 is taken.
                if (option.num_choices > 0)
                    file.marks.emplace_back(option.keyword, option.choices[option.num_choices - 1].choice);
            }
        }
        // The marks are std::string copies by now, so they outlive the ppd_file_t that the names
        // came from.
        ppdClose(ppd);
        for (const auto& [option, choice] : file.marks) {
            file.markStrings.emplace_back(px::String::withUTF8(option), px::String::withUTF8(choice));
            file.markDictionary->setObject(file.markStrings.back().second.get(), file.markStrings.back().first.get());
        }
        // The string the option set writes, so that both sides parse the same.
        px::Ref<APXCUPSOptions> options = APXCUPSOptions::initWithDictionary(file.markDictionary.get());
        file.markOptionString = options->stringRepresentation()->utf8();
        m_files.push_back(std::move(file));
    }

    std::string m_folder;
    std::vector<BenchFile> m_files;
};

// Looks up the file for a benchmark and labels the result with its number of marks, which can be
// below five for a small PPD. On null the benchmark is already marked as skipped, so the caller
// must return without entering its loop.
const BenchFile* benchFile(benchmark::State& state, const std::string& label)
{
    // Built on the first call, so the extraction runs once, ahead of that benchmark's timed loop.
    // Its destruction at exit removes the folder.
    static BenchFiles files;
    const BenchFile* file = files.find(label);
    if (!file)
        state.SkipWithError(("no PPD file " + label + " (is openprinting-ppds installed?)").c_str());
    else
        state.SetLabel(std::to_string(file->marks.size()) + " options");
    return file;
}

void bareOneByOne(benchmark::State& state, const std::string& label)
{
    const BenchFile* file = benchFile(state, label);
    if (!file)
        return;
    // Opening and closing belong to each iteration, so marks never carry over from one round to
    // the next.
    for (auto _ : state) {
        ppd_file_t* ppd = ppdOpenFile(file->path.c_str());
        ppdMarkDefaults(ppd);
        for (const auto& [option, choice] : file->marks)
            ppdMarkOption(ppd, option.c_str(), choice.c_str());
        benchmark::DoNotOptimize(ppdConflicts(ppd));
        ppdClose(ppd);
    }
}

void wrappedOneByOne(benchmark::State& state, const std::string& label)
{
    const BenchFile* file = benchFile(state, label);
    if (!file)
        return;
    // There is no close call here: the reference goes out of scope at the end of each iteration,
    // so releasing the object is timed, as ppdClose() is on the bare side.
    for (auto _ : state) {
        px::Ref<APXPPDFile> ppd = APXPPDFile::PPDFileWithContentsOfFile(file->pathString.get());
        ppd->markDefaults();
        for (const auto& [option, choice] : file->markStrings)
            ppd->markChoiceWithName(choice.get(), option.get());
        benchmark::DoNotOptimize(ppd->numberOfConflicts());
    }
}

void bareOptionSet(benchmark::State& state, const std::string& label)
{
    const BenchFile* file = benchFile(state, label);
    if (!file)
        return;
    for (auto _ : state) {
        ppd_file_t* ppd = ppdOpenFile(file->path.c_str());
        ppdMarkDefaults(ppd);
        cups_option_t* options = nullptr;
        // The parse is timed on purpose, because the wrapped side also starts from unparsed input,
        // its dictionary. The array that libcups allocates is freed in the same iteration.
        int count = cupsParseOptions(file->markOptionString.c_str(), 0, &options);
        benchmark::DoNotOptimize(cupsMarkOptions(ppd, count, options));
        cupsFreeOptions(count, options);
        benchmark::DoNotOptimize(ppdConflicts(ppd));
        ppdClose(ppd);
    }
}

// Passes the dictionary from which markOptionString was written, so both option set benchmarks
// apply the same choices.
void wrappedOptionSet(benchmark::State& state, const std::string& label)
{
    const BenchFile* file = benchFile(state, label);
    if (!file)
        return;
    for (auto _ : state) {
        px::Ref<APXPPDFile> ppd = APXPPDFile::PPDFileWithContentsOfFile(file->pathString.get());
        ppd->markDefaults();
        benchmark::DoNotOptimize(ppd->markOptions(file->markDictionary.get()));
        benchmark::DoNotOptimize(ppd->numberOfConflicts());
    }
}

// Each measurement right beside its anchor.
const bool registered = [] {
    // Runs during static initialization, before main(). No PPD is touched yet: only the label is
    // stored, and it must match one given to BenchFiles::add(). Four labels with four benchmarks
    // each make sixteen.
    for (const char* label : { "small", "middle", "large", "cups-filters" }) {
        std::string name = label;
        benchmark::RegisterBenchmark(("BM_PPD_Bare_OpenMarkOneByOne/" + name).c_str(), bareOneByOne, name)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_PPD_APXPPDFile_OpenMarkOneByOne/" + name).c_str(), wrappedOneByOne, name)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_PPD_Bare_OpenMarkOptionSet/" + name).c_str(), bareOptionSet, name)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_PPD_APXPPDFile_OpenMarkOptionSet/" + name).c_str(), wrappedOptionSet, name)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

} // namespace

#pragma GCC diagnostic pop
