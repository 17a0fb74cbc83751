// A sweep over real PPD files that nobody here wrote: the openprinting-ppds
// archive and the PPDs ppdc compiles from the system's .drv files, extracted
// into the build folder by tests/support/extract-ppds.sh. Every file either
// opens or gives nothing, as it does for libcups itself, and every record of
// every file that opens is made, compared and described (the sanitizer build
// adds that none of it leaks or touches freed memory).
//
// The default run sweeps the fixed sample in the sweep cache's sample.list;
// PXCORE_PPD_SWEEP_LIST names another list (`ctest -L sweep` passes the list
// of every file).
#include <PXCore/ppd/APXPPDFile.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <strings.h>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

namespace {

namespace fs = std::filesystem;

constexpr size_t smallestSample = 500;

struct Tally {
    size_t files = 0;
    size_t opened = 0;
    size_t records = 0;
};

// Where a check is, written out only when it fails (gtest streams a
// message only then): a file and a record in it.
struct Place {
    const std::string& path;
    const char* kind;
    const char* name = "";
    int index = -1;
};

std::ostream& operator<<(std::ostream& stream, const Place& place)
{
    stream << place.path << ": " << place.kind << " " << place.name;
    if (place.index >= 0)
        stream << " #" << place.index;
    return stream;
}

px::Ref<px::String> string(const char* utf8) { return px::String::withCString(utf8, px::Encoding::UTF8); }

// A record described: each describes the records inside it too (the choices
// of an option, the options of a group).
void expectDescribed(const px::Object* record, const Place& place)
{
    ASSERT_NE(record, nullptr) << place;
    px::Ref<px::String> description = record->description();
    EXPECT_TRUE(description && !description->isEmpty()) << place;
}

// Two records of one libcups structure, one from a lookup of the file and
// one made straight from libcups: equal both ways, with equal hashes.
void expectSame(const px::Object* found, const px::Object* made, const Place& place, Tally& tally)
{
    ASSERT_NE(found, nullptr) << place;
    ASSERT_NE(made, nullptr) << place;
    tally.records += 2;
    EXPECT_TRUE(found->isEqual(made)) << place;
    EXPECT_TRUE(made->isEqual(found)) << place;
    EXPECT_EQ(found->hash(), made->hash()) << place;
}

// A record beside the one before it in the same answer, for the structures
// that come by the thousand (attributes, constraints), where a second record
// of each would double the sweep: equal exactly when libcups's texts are
// (as far as both records hold them), with equal hashes then; the record
// also described.
void expectNeighbours(const px::Object* record, const px::Object* previous, bool sameTexts, bool bothWhole,
    const Place& place, Tally& tally)
{
    ASSERT_NE(record, nullptr) << place;
    ++tally.records;
    expectDescribed(record, place);
    if (!previous)
        return;
    bool equal = record->isEqual(previous);
    EXPECT_EQ(previous->isEqual(record), equal) << place;
    if (sameTexts) {
        EXPECT_TRUE(equal) << place;
    } else if (bothWhole) {
        EXPECT_FALSE(equal) << place;
    }
    if (equal) {
        EXPECT_EQ(record->hash(), previous->hash()) << place;
    }
}

// The options of one group record beside libcups's options of the group:
// each equal to the file's lookup of its keyword (choices included), each
// choice found under its keyword.
void sweepOptions(
    APXPPDFile& file, const ppd_group_t& group, const APXPPDGroup& groupRecord, const std::string& path, Tally& tally)
{
    // A group text or keyword that is not UTF-8 ends the group's properties
    // before its options; those are then made here.
    px::Array* options = groupRecord.options();
    if (options) {
        ASSERT_EQ(options->count(), group.num_options) << Place { path, "group", group.name };
    } else {
        EXPECT_TRUE(!groupRecord.name() || !groupRecord.text()) << Place { path, "group", group.name };
    }
    for (int i = 0; i < group.num_options; ++i) {
        const ppd_option_t& option = group.options[i];
        Place place { path, "option", option.keyword };
        px::Ref<APXPPDOption> made = options ? nullptr : APXPPDOption::PPDOptionWithCUPSOption(&option);
        auto* record = options ? dynamic_cast<APXPPDOption*>(options->objectAtIndex(i)) : made.get();
        ASSERT_NE(record, nullptr) << place;
        EXPECT_FALSE(record->isEqual(&groupRecord)) << place;
        // The group's description described the others, with their choices.
        if (made)
            expectDescribed(record, place);
        if (!record->name())
            continue;
        // libcups finds keywords without regard to case: the lookup gives
        // this option only when it is the first of its keyword.
        px::Ref<APXPPDOption> found = file.optionForName(record->name());
        if (ppdFindOption(file.impl(), option.keyword) == &option) {
            expectSame(found.get(), record, place, tally);
            tally.records += 2 * static_cast<size_t>(option.num_choices);
        } else {
            EXPECT_NE(found, nullptr) << place;
        }

        for (int j = 0; j < option.num_choices; ++j) {
            const ppd_choice_t& choice = option.choices[j];
            if (px::Ref<px::String> keyword = string(choice.choice)) {
                EXPECT_NE(record->choiceForName(keyword.get()), nullptr) << Place { path, "choice", choice.choice, j };
            }
        }
    }
}

void sweepGroups(APXPPDFile& file, const std::string& path, Tally& tally)
{
    const ppd_file_t* ppd = file.impl();
    for (int i = 0; i < ppd->num_groups; ++i) {
        const ppd_group_t& group = ppd->groups[i];
        Place place { path, "group", group.name };
        px::Ref<APXPPDGroup> made = APXPPDGroup::PPDGroupWithCUPSGroup(&group);
        ASSERT_NE(made, nullptr) << place;
        expectDescribed(made.get(), place);
        bool firstOfItsName = made->name() != nullptr;
        for (int j = 0; j < i && firstOfItsName; ++j)
            firstOfItsName = std::strcmp(ppd->groups[j].name, group.name) != 0;
        if (firstOfItsName)
            expectSame(file.groupForName(made->name()).get(), made.get(), place, tally);
        sweepOptions(file, group, *made, path, tally);
    }
}

void sweepAttributes(APXPPDFile& file, const std::string& path, Tally& tally)
{
    const ppd_file_t* ppd = file.impl();
    // One lookup per keyword: libcups finds keywords without regard to case,
    // and gives every attribute of one in file order.
    std::vector<bool> seen(ppd->num_attrs, false);
    std::vector<const ppd_attr_t*> sameKeyword;
    for (int i = 0; i < ppd->num_attrs; ++i) {
        if (seen[i])
            continue;
        const ppd_attr_t* first = ppd->attrs[i];
        Place place { path, "attribute", first->name };
        sameKeyword.clear();
        for (int j = i; j < ppd->num_attrs; ++j) {
            if (!strcasecmp(ppd->attrs[j]->name, first->name)) {
                seen[j] = true;
                sameKeyword.push_back(ppd->attrs[j]);
            }
        }
        px::Ref<px::String> keyword = string(first->name);
        if (!keyword)
            continue;
        px::Ref<px::Array> found = file.attributesForName(keyword.get());
        ASSERT_NE(found, nullptr) << place;
        ASSERT_EQ(found->count(), static_cast<px::Index>(sameKeyword.size())) << place;
        // The first made again; every other one beside the one before it.
        px::Ref<APXPPDAttribute> made = APXPPDAttribute::PPDAttributeWithCUPSAttribute(sameKeyword[0]);
        expectSame(found->objectAtIndex(0), made.get(), place, tally);
        expectDescribed(made.get(), place);
        for (size_t k = 1; k < sameKeyword.size(); ++k) {
            const ppd_attr_t* a = sameKeyword[k];
            const ppd_attr_t* b = sameKeyword[k - 1];
            auto* record = dynamic_cast<APXPPDAttribute*>(found->objectAtIndex(k));
            auto* previous = dynamic_cast<APXPPDAttribute*>(found->objectAtIndex(k - 1));
            ASSERT_TRUE(record && previous) << place;
            bool sameValues = a->value && b->value ? !std::strcmp(a->value, b->value) : a->value == b->value;
            bool sameTexts = !std::strcmp(a->name, b->name) && !std::strcmp(a->spec, b->spec)
                && !std::strcmp(a->text, b->text) && sameValues;
            bool bothWhole = record->properties()->count() == 4 && previous->properties()->count() == 4;
            expectNeighbours(
                record, previous, sameTexts, bothWhole, Place { path, "attribute", first->name, int(k) }, tally);
        }
        if (px::Ref<px::String> spec = string(first->spec)) {
            EXPECT_NE(file.attributesForName(keyword.get(), spec.get()), nullptr) << place << " " << first->spec;
        }
        if (!strcasecmp(first->name, "cupsIPPReason")) {
            for (const ppd_attr_t* reason : sameKeyword) {
                if (px::Ref<px::String> codeName = string(reason->spec))
                    (void)file.containsLocalizationForIPPReasonWithCodeName(codeName.get());
            }
        }
    }
}

void sweepConstraints(APXPPDFile& file, const std::string& path, Tally& tally)
{
    const ppd_file_t* ppd = file.impl();
    px::Ref<px::Array> all = file.constraintsForOption1(nullptr, nullptr, nullptr, nullptr);
    if (ppd->num_consts == 0) {
        EXPECT_EQ(all, nullptr) << path;
        return;
    }
    ASSERT_NE(all, nullptr) << path;
    ASSERT_EQ(all->count(), ppd->num_consts) << path;
    // The first made again; every other one beside the one before it.
    px::Ref<APXPPDConstraint> made = APXPPDConstraint::PPDConstraintWithCUPSConstraint(&ppd->consts[0]);
    expectSame(all->objectAtIndex(0), made.get(), Place { path, "constraint", ppd->consts[0].option1, 0 }, tally);
    expectDescribed(made.get(), Place { path, "constraint", ppd->consts[0].option1, 0 });
    for (int i = 1; i < ppd->num_consts; ++i) {
        const ppd_const_t& a = ppd->consts[i];
        const ppd_const_t& b = ppd->consts[i - 1];
        auto* record = dynamic_cast<APXPPDConstraint*>(all->objectAtIndex(i));
        auto* previous = dynamic_cast<APXPPDConstraint*>(all->objectAtIndex(i - 1));
        ASSERT_TRUE(record && previous) << Place { path, "constraint", a.option1, i };
        bool sameTexts = !std::strcmp(a.option1, b.option1) && !std::strcmp(a.choice1, b.choice1)
            && !std::strcmp(a.option2, b.option2) && !std::strcmp(a.choice2, b.choice2);
        bool bothWhole = record->properties()->count() == 4 && previous->properties()->count() == 4;
        expectNeighbours(record, previous, sameTexts, bothWhole, Place { path, "constraint", a.option1, i }, tally);
    }

    // Filtered by the first constraint's option1: exactly those that share it.
    auto* first = dynamic_cast<APXPPDConstraint*>(all->objectAtIndex(0));
    ASSERT_NE(first, nullptr) << path;
    if (!first->option1())
        return;
    px::Index sharing = 0;
    for (px::Object* object : *all) {
        auto* constraint = dynamic_cast<APXPPDConstraint*>(object);
        if (constraint && first->option1()->isEqualToString(constraint->option1()))
            ++sharing;
    }
    px::Ref<px::Array> filtered = file.constraintsForOption1(first->option1(), nullptr, nullptr, nullptr);
    ASSERT_NE(filtered, nullptr) << path;
    EXPECT_EQ(filtered->count(), sharing) << path;
}

void sweepPageSizes(APXPPDFile& file, const std::string& path, Tally& tally)
{
    ppd_file_t* ppd = file.impl();
    for (int i = 0; i < ppd->num_sizes; ++i) {
        const ppd_size_t& size = ppd->sizes[i];
        Place place { path, "page size", size.name };
        px::Ref<APXPPDSize> made = APXPPDSize::PPDSizeWithCUPSSize(&size);
        ASSERT_NE(made, nullptr) << place;
        expectDescribed(made.get(), place);
        if (!made->name())
            continue;
        px::Ref<APXPPDSize> found = file.pageSizeForName(made->name());
        if (ppdPageSize(ppd, size.name) == &size) {
            expectSame(found.get(), made.get(), place, tally);
        } else {
            EXPECT_NE(found, nullptr) << place;
        }
    }
}

void sweepMarking(APXPPDFile& file, const std::string& path)
{
    const ppd_file_t* ppd = file.impl();
    file.markDefaults();
    // Every option at its default as one option set, and the last choice of
    // a few options one by one, each answer checked against the count.
    px::Ref<px::Dictionary> defaults = px::Dictionary::mutableDictionary();
    int markedOneByOne = 0;
    for (int i = 0; i < ppd->num_groups; ++i) {
        const ppd_group_t& group = ppd->groups[i];
        for (int j = 0; j < group.num_options; ++j) {
            const ppd_option_t& option = group.options[j];
            px::Ref<px::String> keyword = string(option.keyword);
            if (!keyword)
                continue;
            (void)file.markedChoiceNameForOptionWithName(keyword.get());
            if (px::Ref<px::String> choice = string(option.defchoice); choice && !choice->isEmpty())
                defaults->setObject(choice.get(), keyword.get());
            if (markedOneByOne < 5 && option.num_choices > 0) {
                ++markedOneByOne;
                if (px::Ref<px::String> last = string(option.choices[option.num_choices - 1].choice)) {
                    uint32_t conflicts = file.markChoiceWithName(last.get(), keyword.get());
                    EXPECT_EQ(conflicts, file.numberOfConflicts()) << Place { path, "option", option.keyword };
                }
            }
        }
    }
    if (!defaults->isEmpty()) {
        bool withoutConflicts = file.markOptions(defaults.get());
        EXPECT_EQ(withoutConflicts, file.numberOfConflicts() == 0) << path;
    }
    (void)file.pageSizeForName(nullptr);
}

void sweepFile(const std::string& path, Tally& tally)
{
    ++tally.files;
    px::Ref<APXPPDFile> file = APXPPDFile::PPDFileWithContentsOfFile(string(path.c_str()));
    if (!file) {
        // Nothing, exactly when libcups opens nothing either. (Opening is
        // the dearest step under the sanitizer, where every one of libcups's
        // reallocations copies: a second open only where it tells something.)
        ppd_file_t* bare = ppdOpenFile(path.c_str());
        EXPECT_EQ(bare, nullptr) << path << ": libcups opens it, the PPD file gives nothing";
        if (bare)
            ppdClose(bare);
        return;
    }
    ++tally.opened;

    sweepGroups(*file, path, tally);
    sweepAttributes(*file, path, tally);
    sweepConstraints(*file, path, tally);
    sweepPageSizes(*file, path, tally);
    px::Ref<px::Array> filters = file->filters();
    ASSERT_NE(filters, nullptr) << path;
    EXPECT_LE(filters->count(), file->impl()->num_filters) << path;
    sweepMarking(*file, path);
}

// The files of the list, in its order.
std::vector<std::string> sweepList(bool* isSample, std::string* listPath)
{
    const char* chosen = std::getenv("PXCORE_PPD_SWEEP_LIST");
    fs::path list = chosen ? fs::path(chosen) : fs::path(PXCORE_PPD_SWEEP_DIR) / "sample.list";
    *isSample = !chosen;
    *listPath = list.string();
    std::vector<std::string> paths;
    std::ifstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty())
            paths.push_back((list.parent_path() / line).string());
    }
    return paths;
}

// The list is swept in shards, every shard-th file each, so that CTest can
// sweep them side by side.
constexpr int shardCount = 4;

class PPDSweep : public testing::TestWithParam<int> { };

TEST_P(PPDSweep, EveryFileOpensOrGivesNothingAndEveryRecordIsWhole)
{
    bool isSample = false;
    std::string list;
    std::vector<std::string> paths = sweepList(&isSample, &list);
    ASSERT_FALSE(paths.empty()) << "no PPD files listed in " << list
                                << ": build the target ppd_sweep_sample (tests/support/extract-ppds.sh)";
    if (isSample) {
        ASSERT_GE(paths.size(), smallestSample) << list;
    }

    Tally tally;
    for (size_t i = GetParam(); i < paths.size(); i += shardCount)
        sweepFile(paths[i], tally);
    std::printf("swept %zu of the %zu PPD files of %s: %zu opened, %zu records compared\n", tally.files, paths.size(),
        list.c_str(), tally.opened, tally.records);
    RecordProperty("files", static_cast<int>(tally.files));
    RecordProperty("records", static_cast<int>(tally.records));
}

INSTANTIATE_TEST_SUITE_P(Shard, PPDSweep, testing::Range(0, shardCount));

} // namespace

#pragma GCC diagnostic pop
