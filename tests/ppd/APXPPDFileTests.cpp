/*
 * Checks the wrapper around a libcups PPD handle: opening, lookups of attributes, constraints,
 * options, groups, page sizes and filters, marking of choices, ownership of the handle, and
 * fetching the file of a print queue. Most lookups are compared with the known lines of
 * features.ppd, and what they return are copies that may outlive the file. Marking changes state
 * inside the handle, so the steps of a marking test depend on their order. The queue tests run a
 * scheduler of their own and watch a private temporary folder for leftovers. Deprecation warnings
 * are switched off throughout because libcups marks its PPD functions as deprecated.
 */
#include <PXCore/ppd/APXPPDFile.h>

#include <PXCore/foundation/Boolean.h>
#include <PXCore/foundation/Number.h>

#include "CupsScheduler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/cups.h>
#include <cups/ppd.h>

namespace {

namespace fs = std::filesystem;

// PXCORE_FIXTURES_DIR has to be defined by the build. An empty name gives the folder itself, with
// a slash at the end, which one of the opening cases uses.
std::string fixturePath(const char* name) { return std::string(PXCORE_FIXTURES_DIR) + "/ppd/" + name; }

// Returns a reference, so a string made inside a call lives until that call has returned.
px::Ref<px::String> string(const std::string& utf8) { return px::String::withUTF8(utf8); }

// Strings are returned as they are and other objects by their description, so records and arrays
// can be put into failure messages as well.
std::string utf8Of(const px::Object* object)
{
    if (!object)
        return "(null)";
    if (auto* text = dynamic_cast<const px::String*>(object))
        return text->utf8();
    return object->description()->utf8();
}

// tests/fixtures/ppd/features.ppd, whose blocks name the cases used below.
px::Ref<APXPPDFile> openFeatures()
{
    // Null when the file does not open, so callers assert on the result before using it. Each call
    // opens the file anew, and no marking carries over from one test to another.
    return APXPPDFile::PPDFileWithContentsOfFile(string(fixturePath("features.ppd")));
}

// Sets (or, with null, removes) an environment variable for one scope.
class ScopedEnvironment {
public:
    // The change applies to the whole process, so it must not overlap with threads that read the
    // environment. Where two of these are alive together, the later one has to go first for the
    // old values to come back properly.
    ScopedEnvironment(const char* name, const char* value)
        : m_name(name)
    {
        // The old value is copied into a string because the memory getenv points to may change
        // with the next setenv. An unset variable leaves m_old without a value, which is different
        // from a variable set to the empty string.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        // A variable that was not set before is removed again and not left behind as an empty one.
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    // A copy would restore the old value a second time, possibly after someone else had changed
    // the variable.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// ---- Opening ---------------------------------------------------------------

TEST(APXPPDFileOpen, OpensPPDFilesAndGivesNothingForAnythingElse)
{
    struct Case {
        const char* row;
        std::string path;
        bool opens;
    };
    const Case cases[] = {
        { "a PPD file", fixturePath("features.ppd"), true },
        { "another PPD file", fixturePath("minimal.ppd"), true },
        { "a missing file", fixturePath("no-such-file.ppd"), false },
        { "a text file", fixturePath("not-a-ppd.txt"), false },
        { "a folder", fixturePath(""), false },
        { "an empty path", "", false },
    };
    for (const Case& row : cases) {
        px::Ref<APXPPDFile> file = APXPPDFile::PPDFileWithContentsOfFile(string(row.path));
        EXPECT_EQ(file != nullptr, row.opens) << row.row;
        if (file) {
            // An open file must have its libcups handle, since the tests below read that handle
            // directly for comparison.
            EXPECT_NE(file->impl(), nullptr) << row.row;
            EXPECT_TRUE(file->cleansUpImpl()) << row.row << ": a file opened by the class is its own";
        }
    }
    EXPECT_EQ(APXPPDFile::PPDFileWithContentsOfFile(nullptr), nullptr);
    // D800 is the first half of a surrogate pair and the "x" after it is no second half, so the
    // string has no valid UTF-8 form and cannot become a path. The answer must be null, as for a
    // file that cannot be opened.
    const char16_t loneSurrogate[] = { u'/', 0xD800, u'x' };
    EXPECT_EQ(APXPPDFile::PPDFileWithContentsOfFile(px::String::withCharacters(loneSurrogate, 3)), nullptr);
    EXPECT_EQ(APXPPDFile::PPDFileWithCUPSPPDFile(nullptr), nullptr);
}

// ---- Lookups -----------------------------------------------------------------

TEST(APXPPDFileLookups, AttributeKeywordThreeTimesComesInFileOrder)
{
    px::Ref<APXPPDFile> file = openFeatures();
    ASSERT_NE(file, nullptr);
    // The first call asks by keyword alone and gets all three lines; the second also names the
    // specifier and gets one of them.
    px::Ref<px::Array> profiles = file->attributesForName(PX_STR("cupsICCProfile"));
    px::Ref<px::Array> glossy = file->attributesForName(PX_STR("cupsICCProfile"), PX_STR("RGB.Glossy"));
    px::Ref<px::Array> versions = file->attributesForName(PX_STR("cupsVersion"));
    // Records are copies: they outlive the file.
    file = nullptr;

    // The order of the lines in features.ppd, neither ascending nor descending.
    const char* expected[][3] = {
        { "RGB.Transparency", "Transparency", "/profiles/transparency.icc" },
        { "RGB.Glossy", "Glossy", "/profiles/glossy.icc" },
        { "RGB.Plain", "Plain", "/profiles/plain.icc" },
    };
    ASSERT_NE(profiles, nullptr);
    ASSERT_EQ(profiles->count(), 3) << utf8Of(profiles.get());
    for (px::Index i = 0; i < 3; ++i) {
        // The array hands out plain objects, so the class is checked by the cast before the fields
        // are read.
        auto* attribute = dynamic_cast<APXPPDAttribute*>(profiles->objectAtIndex(i));
        ASSERT_NE(attribute, nullptr) << "record " << i;
        EXPECT_EQ(utf8Of(attribute->name()), "cupsICCProfile") << "record " << i;
        // The columns of the expected table are specifier, text and value. The keyword is the same
        // for all three records and is checked above.
        EXPECT_EQ(utf8Of(attribute->spec()), expected[i][0]) << "record " << i;
        EXPECT_EQ(utf8Of(attribute->text()), expected[i][1]) << "record " << i;
        EXPECT_EQ(utf8Of(attribute->value()), expected[i][2]) << "record " << i;
    }

    ASSERT_NE(glossy, nullptr);
    ASSERT_EQ(glossy->count(), 1);
    // RGB.Glossy is the second of the three lines, so the single filtered record must equal the
    // record at index 1.
    EXPECT_TRUE(glossy->objectAtIndex(0)->isEqual(profiles->objectAtIndex(1)));

    ASSERT_NE(versions, nullptr);
    ASSERT_EQ(versions->count(), 1);
    EXPECT_EQ(utf8Of(dynamic_cast<APXPPDAttribute*>(versions->objectAtIndex(0))->value()), "1.4");
}

TEST(APXPPDFileLookups, AttributesThatDoNotOccurGiveNothing)
{
    px::Ref<APXPPDFile> file = openFeatures();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->attributesForName(PX_STR("cupsNoSuchAttribute")), nullptr);
    // The keyword exists and the specifier does not, which gives null just as an unknown keyword
    // does.
    EXPECT_EQ(file->attributesForName(PX_STR("cupsICCProfile"), PX_STR("RGB.Matte")), nullptr);
    // Without a keyword there is nothing to look for, even when a specifier is given.
    EXPECT_EQ(file->attributesForName(nullptr), nullptr);
    EXPECT_EQ(file->attributesForName(nullptr, PX_STR("RGB.Glossy")), nullptr);
}

TEST(APXPPDFileLookups, ConstraintsFilteredByEachArgumentCaseSensitively)
{
    px::Ref<APXPPDFile> file = openFeatures();
    ASSERT_NE(file, nullptr);
    // The UIConstraints lines of features.ppd, in file order; libcups drops
    // the asterisks and leaves an omitted choice empty.
    const char* table[][4] = {
        { "Duplex", "", "MediaType", "Transparency" },
        { "MediaType", "Transparency", "Duplex", "" },
        { "Duplex", "DuplexNoTumble", "PageSize", "Env10" },
        { "PageSize", "Env10", "Duplex", "DuplexNoTumble" },
        { "InputSlot", "Manual", "MediaType", "Transparency" },
        { "MediaType", "Transparency", "InputSlot", "Manual" },
    };
    // A null field means that the argument is not used as a filter, while "" asks for a choice
    // that is empty. The expected numbers are row indexes into the table above.
    struct Case {
        const char* row;
        const char* option1;
        const char* choice1;
        const char* option2;
        const char* choice2;
        std::vector<int> expected; // rows of `table`
    };
    // A constraint must pass all the given filters. Option1 Duplex alone keeps rows 0 and 2, and
    // adding option2 PageSize leaves row 2. An empty choice1 matches row 0 only, since the empty
    // choice of row 1 is its second. Filters tie to their own side: Duplex as option2 finds rows 1
    // and 3 instead.
    const Case cases[] = {
        { "no filter", nullptr, nullptr, nullptr, nullptr, { 0, 1, 2, 3, 4, 5 } },
        { "option1 Duplex", "Duplex", nullptr, nullptr, nullptr, { 0, 2 } },
        { "option1 duplex (the file spells it Duplex)", "duplex", nullptr, nullptr, nullptr, {} },
        { "choice1 DuplexNoTumble", nullptr, "DuplexNoTumble", nullptr, nullptr, { 2 } },
        { "choice1 empty", nullptr, "", nullptr, nullptr, { 0 } },
        { "option2 Duplex", nullptr, nullptr, "Duplex", nullptr, { 1, 3 } },
        { "option2 DUPLEX", nullptr, nullptr, "DUPLEX", nullptr, {} },
        { "choice2 DuplexNoTumble", nullptr, nullptr, nullptr, "DuplexNoTumble", { 3 } },
        { "choice2 duplexnotumble", nullptr, nullptr, nullptr, "duplexnotumble", {} },
        { "option1 MediaType", "MediaType", nullptr, nullptr, nullptr, { 1, 5 } },
        { "option1 Duplex and option2 PageSize", "Duplex", nullptr, "PageSize", nullptr, { 2 } },
        { "option2 Duplex and choice2 empty", nullptr, nullptr, "Duplex", "", { 1 } },
        { "all four", "PageSize", "Env10", "Duplex", "DuplexNoTumble", { 3 } },
        { "all four but one choice", "PageSize", "Env10", "Duplex", "DuplexTumble", {} },
        { "an option nothing names", "Copies", nullptr, nullptr, nullptr, {} },
    };
    // Turns a null table entry into a null argument and other text into a string. The references
    // are temporaries that last until the call they are passed to has returned.
    auto optional = [](const char* text) { return text ? string(text) : nullptr; };
    for (const Case& row : cases) {
        px::Ref<px::Array> constraints = file->constraintsForOption1(
            optional(row.option1), optional(row.choice1), optional(row.option2), optional(row.choice2));
        if (row.expected.empty()) {
            // Callers have to test for null before they count, because no match does not produce
            // an array.
            EXPECT_EQ(constraints, nullptr) << row.row << ": nothing, not an empty array";
            continue;
        }
        ASSERT_NE(constraints, nullptr) << row.row;
        ASSERT_EQ(constraints->count(), static_cast<px::Index>(row.expected.size())) << row.row;
        for (size_t i = 0; i < row.expected.size(); ++i) {
            auto* constraint = dynamic_cast<APXPPDConstraint*>(constraints->objectAtIndex(i));
            ASSERT_NE(constraint, nullptr) << row.row;
            // Points at the four expected strings of that row. Going through the index checks the
            // order of the results too, since the expected lists ascend as the file does.
            const char* const* wanted = table[row.expected[i]];
            EXPECT_EQ(utf8Of(constraint->option1()), wanted[0]) << row.row << ", record " << i;
            EXPECT_EQ(utf8Of(constraint->choice1()), wanted[1]) << row.row << ", record " << i;
            EXPECT_EQ(utf8Of(constraint->option2()), wanted[2]) << row.row << ", record " << i;
            EXPECT_EQ(utf8Of(constraint->choice2()), wanted[3]) << row.row << ", record " << i;
        }
    }

    px::Ref<APXPPDFile> minimal = APXPPDFile::PPDFileWithContentsOfFile(string(fixturePath("minimal.ppd")));
    ASSERT_NE(minimal, nullptr);
    EXPECT_EQ(minimal->constraintsForOption1(nullptr, nullptr, nullptr, nullptr), nullptr)
        << "a file without constraints";
}

TEST(APXPPDFileLookups, OptionsAndGroups)
{
    px::Ref<APXPPDFile> file = openFeatures();
    ASSERT_NE(file, nullptr);

    px::Ref<APXPPDOption> duplex = file->optionForName(PX_STR("Duplex"));
    // The three checks below go through this record, so the test stops if the option was not
    // found.
    ASSERT_NE(duplex, nullptr);
    EXPECT_EQ(utf8Of(duplex->defaultChoiceName()), "None");
    ASSERT_NE(duplex->choiceForName(PX_STR("DuplexTumble")), nullptr);
    EXPECT_EQ(utf8Of(duplex->choiceForName(PX_STR("DuplexTumble"))->text()), "Short Edge");
    EXPECT_EQ(file->optionForName(PX_STR("NoSuchOption")), nullptr);
    EXPECT_EQ(file->optionForName(nullptr), nullptr);

    // Two choices with the keyword Draft: libcups keeps both, the record one.
    px::Ref<APXPPDOption> outputMode = file->optionForName(PX_STR("OutputMode"));
    ASSERT_NE(outputMode, nullptr);
    // The handle is asked directly to show that all three choices were read; what follows is then
    // due to the record, not to the parser.
    EXPECT_EQ(ppdFindOption(file->impl(), "OutputMode")->num_choices, 3);
    auto* choices = dynamic_cast<px::Dictionary*>(outputMode->properties()->objectForKey(PX_STR("choices")));
    ASSERT_NE(choices, nullptr);
    // The record keeps its choices in a dictionary by keyword, so two choices called Draft take up
    // one entry: three choices in the handle, two in the record. The text checked below is the one
    // of the later Draft.
    EXPECT_EQ(choices->count(), 2) << utf8Of(choices);
    ASSERT_NE(outputMode->choiceForName(PX_STR("Draft")), nullptr);
    EXPECT_EQ(utf8Of(outputMode->choiceForName(PX_STR("Draft"))->text()), "Draft, again");

    struct Case {
        const char* row;
        px::Ref<px::String> name;
        // The options in file order, which the loop compares by position.
        std::vector<const char*> options; // empty: no group
    };
    const Case cases[] = {
        { "General", PX_STR("General"), { "PageSize", "PageRegion", "Copies", "MediaType", "OutputMode" } },
        { "Finishing", PX_STR("Finishing"), { "Duplex" } },
        { "lower case (the lookup is exact)", PX_STR("general"), {} },
        // The file's keyword is "Papier" and the Latin-1 byte 0xE9, which is
        // not UTF-8: no string equals it, not even the one it was meant as.
        { "a keyword that is not valid UTF-8", string("Papier\xC3\xA9"), {} },
        { "the text, not the keyword", PX_STR("Paper Handling"), {} },
        { "unknown", PX_STR("Quality"), {} },
        { "no name", nullptr, {} },
    };
    for (const Case& row : cases) {
        px::Ref<APXPPDGroup> group = file->groupForName(row.name.get());
        if (row.options.empty()) {
            // The group's description goes into the message, so an unexpected match shows which
            // group was found.
            EXPECT_EQ(group, nullptr) << row.row << ": " << utf8Of(group.get());
            continue;
        }
        ASSERT_NE(group, nullptr) << row.row;
        // Safe to compare with the row's name, because the row without a name expects no group and
        // has already been left by continue.
        EXPECT_TRUE(group->name()->isEqualToString(row.name.get())) << row.row;
        ASSERT_EQ(group->optionCount(), row.options.size()) << row.row;
        for (size_t i = 0; i < row.options.size(); ++i) {
            auto* option = dynamic_cast<APXPPDOption*>(group->options()->objectAtIndex(i));
            ASSERT_NE(option, nullptr) << row.row;
            EXPECT_EQ(utf8Of(option->name()), row.options[i]) << row.row << ", option " << i;
        }
    }
    // The options of that group are found by keyword all the same.
    EXPECT_NE(file->optionForName(PX_STR("InputSlot")), nullptr);
}

TEST(APXPPDFileLookups, PageSizesIncludingCustomAndMarked)
{
    px::Ref<APXPPDFile> file = openFeatures();
    ASSERT_NE(file, nullptr);
    struct Case {
        const char* row;
        const char* name;
        const char* expectedName;
        APXMediaSizeRect mediaRect;
        APXMediaSizeRect pageRect;
    };
    // Media (top - length, -left, top, width - left) and page (0, 0,
    // top - bottom, right - left) from the PaperDimension and ImageableArea
    // lines; the custom size from its dimensions and the HWMargins line
    // (18 36 18 36), so a custom 612x792 is Letter again.
    const Case cases[] = {
        { "Letter", "Letter", "Letter", { -36, -18, 756, 594 }, { 0, 0, 720, 576 } },
        { "Envelope #10", "Env10", "Env10", { -36, -18, 648, 279 }, { 0, 0, 612, 261 } },
        { "a custom size", "Custom.612x792", "Custom", { -36, -18, 756, 594 }, { 0, 0, 720, 576 } },
        { "a custom size in inches", "Custom.4x6in", "Custom", { -36, -18, 396, 270 }, { 0, 0, 360, 252 } },
    };
    for (const Case& row : cases) {
        // For Letter, 612 by 792 with its imageable area from 18, 36 to 594, 756, the media
        // rectangle is 756 - 792 = -36, -18, 756 and 612 - 18 = 594, and the page is 720 high and
        // 576 wide. The size of 4 by 6 inches is 288 by 432 points: its top is 432 - 36 = 396 and
        // its right edge 288 - 18 = 270, which leaves a page of 360 by 252.
        px::Ref<APXPPDSize> size = file->pageSizeForName(string(row.name));
        ASSERT_NE(size, nullptr) << row.row;
        // A custom size answers with the name "Custom" and not with the text that was asked for,
        // so the name cannot be used to ask for the same size again.
        EXPECT_EQ(utf8Of(size->name()), row.expectedName) << row.row;
        // The sizes in libcups are float and the rectangles double, so they are compared within
        // the tolerance and not exactly.
        EXPECT_TRUE(PXMediaSizeRectIsEqualToRect(size->mediaRect(), row.mediaRect)) << row.row;
        EXPECT_TRUE(PXMediaSizeRectIsEqualToRect(size->pageRect(), row.pageRect)) << row.row;
    }
    // An unknown name gives null and does not fall back to the marked size.
    EXPECT_EQ(file->pageSizeForName(PX_STR("Tabloid")), nullptr);

    // No name: the marked page size.
    file->markDefaults();
    px::Ref<APXPPDSize> marked = file->pageSizeForName(nullptr);
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(utf8Of(marked->name()), "Letter");
    file->markChoiceWithName(PX_STR("A4"), PX_STR("PageSize"));
    // The earlier record is a copy and still says Letter, so the size has to be looked up again
    // after the marking has changed.
    marked = file->pageSizeForName(nullptr);
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(utf8Of(marked->name()), "A4");
}

TEST(APXPPDFileLookups, FilterLinesInFileOrder)
{
    px::Ref<APXPPDFile> file = openFeatures();
    ASSERT_NE(file, nullptr);
    px::Ref<px::Array> filters = file->filters();
    ASSERT_NE(filters, nullptr);
    // The third line of the file holds a Latin-1 byte and is left out.
    ASSERT_EQ(filters->count(), 2) << utf8Of(filters.get());
    // The handle still counts three lines, which shows that the line was read by libcups and left
    // out when the array was made.
    EXPECT_EQ(file->impl()->num_filters, 3);
    EXPECT_EQ(utf8Of(filters->objectAtIndex(0)), "application/vnd.cups-raster 50 rastertopxcore");
    EXPECT_EQ(utf8Of(filters->objectAtIndex(1)), "application/vnd.cups-postscript 100 pstopxcore");

    px::Ref<APXPPDFile> minimal = APXPPDFile::PPDFileWithContentsOfFile(string(fixturePath("minimal.ppd")));
    ASSERT_NE(minimal, nullptr);
    // This differs from attributes and constraints, where nothing found gives null; here callers
    // may count without testing first.
    px::Ref<px::Array> none = minimal->filters();
    ASSERT_NE(none, nullptr) << "no filter lines give an empty array, not nothing";
    EXPECT_EQ(none->count(), 0);
}

TEST(APXPPDFileLookups, LocalizedIPPReasons)
{
    px::Ref<APXPPDFile> file = openFeatures();
    ASSERT_NE(file, nullptr);
    struct Case {
        const char* row;
        px::Ref<px::String> reason;
        bool localized;
    };
    // The second row shares the vendor prefix with the first, so a match on the beginning of the
    // name would be caught.
    const Case cases[] = {
        { "the reason of the cupsIPPReason line", PX_STR("com.pxcore-toner-low"), true },
        { "a reason of the same vendor the file does not name", PX_STR("com.pxcore-paper-jam"), false },
        { "a standard reason", PX_STR("media-empty"), false },
        { "no reason", nullptr, false },
    };
    for (const Case& row : cases)
        EXPECT_EQ(file->containsLocalizationForIPPReasonWithCodeName(row.reason.get()), row.localized) << row.row;
}

// ---- Marking -------------------------------------------------------------------

TEST(APXPPDFileMarking, ChoiceComesBeforeOption)
{
    px::Ref<APXPPDFile> file = openFeatures();
    ASSERT_NE(file, nullptr);
    file->markDefaults();
    // Sets the starting point: the checks below mean something only if Duplex is None to begin
    // with.
    ASSERT_EQ(utf8Of(file->markedChoiceNameForOptionWithName(PX_STR("Duplex")).get()), "None");

    // The result is a number of conflicts, not a success flag. It is 0 here because the marked
    // page size is still the default Letter, and DuplexNoTumble is constrained against Env10.
    EXPECT_EQ(file->markChoiceWithName(PX_STR("DuplexNoTumble"), PX_STR("Duplex")), 0u);
    EXPECT_EQ(utf8Of(file->markedChoiceNameForOptionWithName(PX_STR("Duplex")).get()), "DuplexNoTumble");
    // The other way round names an option "DuplexTumble", which does not
    // exist: nothing changes.
    file->markChoiceWithName(PX_STR("Duplex"), PX_STR("DuplexTumble"));
    EXPECT_EQ(utf8Of(file->markedChoiceNameForOptionWithName(PX_STR("Duplex")).get()), "DuplexNoTumble");

    // Long-edge duplex is constrained against Env10: the answer is the count
    // of conflicts after marking, the same numberOfConflicts reads.
    uint32_t conflicts = file->markChoiceWithName(PX_STR("Env10"), PX_STR("PageSize"));
    // Checked as more than zero and not as an exact number, because the file lists the constraint
    // in both directions and the way libcups counts it is not the point here.
    EXPECT_GT(conflicts, 0u);
    EXPECT_EQ(conflicts, file->numberOfConflicts());
    // Taking back one side of the constraint clears the conflict while the page size stays Env10.
    EXPECT_EQ(file->markChoiceWithName(PX_STR("None"), PX_STR("Duplex")), 0u);
    EXPECT_EQ(file->numberOfConflicts(), 0u);

    // With either argument null the answer is 0 and nothing is marked. The last call left Duplex
    // at None, and a call that went through would have changed it to DuplexTumble.
    EXPECT_EQ(file->markChoiceWithName(nullptr, PX_STR("Duplex")), 0u);
    EXPECT_EQ(file->markChoiceWithName(PX_STR("DuplexTumble"), nullptr), 0u);
    EXPECT_EQ(utf8Of(file->markedChoiceNameForOptionWithName(PX_STR("Duplex")).get()), "None");
    // Null covers both an option the file does not have and no name at all.
    EXPECT_EQ(file->markedChoiceNameForOptionWithName(PX_STR("NoSuchOption")), nullptr);
    EXPECT_EQ(file->markedChoiceNameForOptionWithName(nullptr), nullptr);
}

TEST(APXPPDFileMarking, NumbersAndBooleansMarkNothingUnderTheirPlainName)
{
    // The rows differ in the kind of the value only; the option name is Copies in all of them.
    struct Case {
        const char* row;
        px::Ref<px::Object> value;
        const char* markedCopies; // Copies is 1 by default
    };
    const Case cases[] = {
        // Written as "Copies..n.=2": no option has that name.
        { "the number 2", px::Number::numberWithInt(2), "1" },
        { "the double 2.0", px::Number::numberWithDouble(2.0), "1" },
        { "a boolean", px::Boolean::trueValue(), "1" },
        // The text "2" marks the choice 2.
        { "the text 2", PX_STR("2"), "2" },
    };
    for (const Case& row : cases) {
        // A new file for each row, since marks stay in the handle and one row would otherwise
        // decide the next.
        px::Ref<APXPPDFile> file = openFeatures();
        ASSERT_NE(file, nullptr);
        file->markDefaults();
        px::Ref<px::Dictionary> options
            = px::Dictionary::dictionaryWithEntries({ { PX_STR("Copies"), row.value.get() } });
        // True means that the marking as a whole has no conflict. It does not mean that the
        // options took effect: in the first three rows it is true and Copies still has its
        // default.
        EXPECT_TRUE(file->markOptions(options.get())) << row.row << ": the defaults have no conflict";
        EXPECT_EQ(utf8Of(file->markedChoiceNameForOptionWithName(PX_STR("Copies")).get()), row.markedCopies) << row.row;

        // The answer is about the whole marking, not about what was marked.
        file->markChoiceWithName(PX_STR("DuplexNoTumble"), PX_STR("Duplex"));
        // DuplexNoTumble and Env10 exclude each other, so this builds a conflict that has nothing
        // to do with Copies.
        file->markChoiceWithName(PX_STR("Env10"), PX_STR("PageSize"));
        ASSERT_GT(file->numberOfConflicts(), 0u);
        // The same options that gave true above now give false, even in the row where the text 2
        // is a valid choice.
        EXPECT_FALSE(file->markOptions(options.get())) << row.row << ": marked into a conflict";
    }
}

TEST(APXPPDFileMarking, MarkOptionsAnswersWhetherTheMarkingIsFreeOfConflicts)
{
    px::Ref<APXPPDFile> file = openFeatures();
    ASSERT_NE(file, nullptr);
    file->markDefaults();

    // Names are sorted and compared without regard to case by the option
    // set; libcups finds options by keyword.
    px::Ref<px::Dictionary> fine = px::Dictionary::dictionaryWithEntries(
        { { PX_STR("MediaType"), PX_STR("Glossy") }, { PX_STR("Duplex"), PX_STR("DuplexTumble") } });
    // No constraint in the file names Glossy, so DuplexTumble goes with it. This marking stays in
    // place for the next step.
    EXPECT_TRUE(file->markOptions(fine.get()));
    EXPECT_EQ(utf8Of(file->markedChoiceNameForOptionWithName(PX_STR("MediaType")).get()), "Glossy");
    EXPECT_EQ(utf8Of(file->markedChoiceNameForOptionWithName(PX_STR("Duplex")).get()), "DuplexTumble");

    // Transparencies may not go through the duplexer (Duplex with any choice
    // but None against MediaType Transparency).
    px::Ref<px::Dictionary> conflicting
        = px::Dictionary::dictionaryWithEntries({ { PX_STR("MediaType"), PX_STR("Transparency") } });
    // Only the media type is given here. The conflict arises with DuplexTumble, still marked from
    // the step before, and the false answer does not undo the marking: Transparency is in place
    // afterwards.
    EXPECT_FALSE(file->markOptions(conflicting.get()));
    EXPECT_EQ(utf8Of(file->markedChoiceNameForOptionWithName(PX_STR("MediaType")).get()), "Transparency");
    EXPECT_GT(file->numberOfConflicts(), 0u);

    // Nothing to mark: false, and the marking stays as it was.
    EXPECT_FALSE(file->markOptions(px::Dictionary::dictionary().get()));
    // So false has two meanings, a conflict or nothing to mark. A caller that must tell them apart
    // can ask numberOfConflicts.
    EXPECT_FALSE(file->markOptions(nullptr));
    EXPECT_EQ(utf8Of(file->markedChoiceNameForOptionWithName(PX_STR("MediaType")).get()), "Transparency");
    // A value of no option-string kind is left out, which leaves nothing.
    px::Ref<px::Dictionary> unwritable
        = px::Dictionary::dictionaryWithEntries({ { PX_STR("MediaType"), px::Array::array().get() } });
    // An array cannot be written as an option value. Once it is left out no option remains, and
    // the call ends like the one with an empty dictionary.
    EXPECT_FALSE(file->markOptions(unwritable.get()));
    EXPECT_EQ(utf8Of(file->markedChoiceNameForOptionWithName(PX_STR("MediaType")).get()), "Transparency");
}

// ---- Ownership of the handle -------------------------------------------------------

// Who closes a wrapped handle is seen by the sanitizer build: a handle that
// stays open after it was handed over is a leak, one closed while it was
// still the caller's is a use after free when the caller reads it below.
// (The C allocator's own figures cannot tell: memory kept in its per-thread
// caches counts as in use.)
TEST(APXPPDFileOwnership, WrappedHandleStaysTheCallersUntilHandedOver)
{
    const std::string path = fixturePath("features.ppd");
    // The two rows run the same steps and differ in who has to close the handle at the end.
    struct Case {
        const char* row;
        bool handOver; // setCleansUpImpl(true) before the wrapper goes
    };
    const Case cases[] = { { "wrapped", false }, { "wrapped and handed over", true } };
    for (const Case& row : cases) {
        ppd_file_t* handle = ppdOpenFile(path.c_str());
        ASSERT_NE(handle, nullptr) << row.row;

        px::Ref<APXPPDFile> file = APXPPDFile::PPDFileWithCUPSPPDFile(handle);
        ASSERT_NE(file, nullptr) << row.row;
        // The wrapper works on the handle it was given and does not open a second one, so changes
        // made through it are seen by the caller.
        EXPECT_EQ(file->impl(), handle) << row.row;
        EXPECT_FALSE(file->cleansUpImpl()) << row.row << ": a wrapped handle starts as the caller's";
        EXPECT_NE(file->optionForName(PX_STR("Duplex")), nullptr) << row.row;
        // The flag is read when the wrapper goes, so it can be set at any time before that. In the
        // first row it is set to the false it already has.
        file->setCleansUpImpl(row.handOver);
        EXPECT_EQ(file->cleansUpImpl(), row.handOver) << row.row;
        // Drops the last reference, and with it the wrapper. In the row that was handed over, the
        // handle is closed by now and must not be touched any more.
        file = nullptr;

        if (!row.handOver) {
            // Still open and whole: the caller reads and closes it.
            ppd_option_t* duplex = ppdFindOption(handle, "Duplex");
            ASSERT_NE(duplex, nullptr) << row.row;
            // Reads a string inside the handle, so that a handle closed too early is noticed and
            // not just pointed to.
            EXPECT_STREQ(duplex->defchoice, "None") << row.row;
            ppdClose(handle);
        }
    }
}

TEST(APXPPDFileOwnership, OwnedFileCanBeHandedBack)
{
    px::Ref<APXPPDFile> file = openFeatures();
    ASSERT_NE(file, nullptr);
    // The plain pointer has to be taken while the wrapper still exists; after the release below
    // nothing else leads to the handle.
    ppd_file_t* handle = file->impl();
    file->setCleansUpImpl(false);
    file = nullptr;
    // Still the caller's to use and to close.
    EXPECT_NE(ppdFindOption(handle, "Duplex"), nullptr);
    // With the flag cleared the wrapper did not close the file, so without this call the handle
    // would leak.
    ppdClose(handle);
}

// ---- From a queue -------------------------------------------------------------------

// A private scheduler with the queue "PXCoreFeatures" of features.ppd, and a
// private temporary folder for libcups (TMPDIR, which cupsTempFd follows).
class APXPPDFileQueue : public testing::Test {
protected:
    static constexpr const char* queue = "PXCoreFeatures";

    // A failed ASSERT ends SetUp and skips the test body, but gtest still runs TearDown, which
    // therefore has to cope with a scheduler that is null and a folder that was not made.
    void SetUp() override
    {
        std::string error;
        // Made before TMPDIR is changed: the scheduler's own folder must not
        // lie in the folder the test watches.
        m_scheduler = pxtest::CupsScheduler::start(&error);
        ASSERT_NE(m_scheduler, nullptr) << error;
        ASSERT_TRUE(m_scheduler->addQueue(queue, fixturePath("features.ppd"), &error)) << error;

        std::string pattern = (fs::temp_directory_path() / "pxcore-ppd-tmp.XXXXXX").string();
        // The X characters are replaced in place by mkdtemp, which is why it gets writable memory.
        // Afterwards pattern holds the real path.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // Assigned only after the folder exists, so an empty name tells TearDown that there is
        // nothing to delete.
        m_temporaryFolder = pattern;
        // From here on libcups puts its temporary files into the watched folder, until this object
        // is destroyed.
        m_temporaryVariable = std::make_unique<ScopedEnvironment>("TMPDIR", m_temporaryFolder.c_str());
    }

    // Goes back in steps: first TMPDIR gets its old value, so that it does not name a folder that
    // is gone, then the folder is deleted, and the scheduler goes last.
    void TearDown() override
    {
        m_temporaryVariable = nullptr;
        if (!m_temporaryFolder.empty())
            fs::remove_all(m_temporaryFolder);
        m_scheduler = nullptr;
    }

    // Lists the entries as they are, without following links, so a link that was left behind is
    // found even if its target is gone.
    std::vector<std::string> temporaryFiles() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_temporaryFolder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // Puts a space before each name, so the text can follow directly after "left behind:" in a
    // message.
    std::string temporaryFilesText() const
    {
        std::string text;
        for (const std::string& name : temporaryFiles())
            text += " " + name;
        return text.empty() ? " (none)" : text;
    }

    // Shows that libcups fetches into the watched folder, so that an empty
    // folder afterwards means something.
    void expectFetchIntoTemporaryFolder(const char* row)
    {
        // The caller has to delete the file that cupsGetPPD makes. The name lies in a buffer of
        // libcups that the next call may overwrite, so it is used up within this function.
        const char* fetched = cupsGetPPD(queue);
        // In a helper, ASSERT returns from the helper only. The test that called it goes on, with
        // the failure recorded.
        ASSERT_NE(fetched, nullptr) << row << ": " << cupsLastErrorString();
        EXPECT_EQ(fs::path(fetched).parent_path(), fs::path(m_temporaryFolder)) << row;
        // Asks about the entry itself and not its target, because the fetched name may be a link
        // to the scheduler's file.
        EXPECT_TRUE(fs::exists(fs::symlink_status(fetched))) << row;
        // Removes the link and not the file it points to, and leaves the folder empty again for
        // the check that follows.
        fs::remove(fetched);
    }

    std::unique_ptr<pxtest::CupsScheduler> m_scheduler;
    // Empty until the folder has been made.
    std::string m_temporaryFolder;
    std::unique_ptr<ScopedEnvironment> m_temporaryVariable;
};

TEST_F(APXPPDFileQueue, OpensTheQueuesFileAndLeavesNoTemporaryFile)
{
    struct Case {
        const char* row;
        const char* serverRoot; // CUPS_SERVERROOT, null: unset
    };
    // libcups downloads the file from the scheduler, unless the scheduler is
    // local and its server root (CUPS_SERVERROOT) holds the queue's file:
    // then it links to that file.
    const std::string serverRoot = m_scheduler->directory();
    const Case cases[] = {
        { "downloaded", nullptr },
        { "linked to the scheduler's copy", serverRoot.c_str() },
    };
    for (const Case& row : cases) {
        // Lives for one pass of the loop, so the next row starts from the environment the test
        // began with.
        ScopedEnvironment root("CUPS_SERVERROOT", row.serverRoot);
        expectFetchIntoTemporaryFolder(row.row);
        // The starting point has to be empty, otherwise a leftover could not be put down to the
        // call below.
        ASSERT_TRUE(temporaryFiles().empty()) << row.row;

        px::Ref<APXPPDFile> file = APXPPDFile::PPDFileForQueueWithName(string(queue));
        // The wrapper must have its handle although the fetched file is deleted: the contents are
        // read into memory when the file is opened, and nothing on disk is needed later.
        ASSERT_NE(file, nullptr) << row.row << ": " << cupsLastErrorString();
        EXPECT_TRUE(file->cleansUpImpl()) << row.row;
        px::Ref<px::Array> nickNames = file->attributesForName(PX_STR("NickName"));
        ASSERT_NE(nickNames, nullptr) << row.row;
        // The nickname shows that the queue's own file was opened, and reading it after the fetch
        // shows that the handle is usable.
        EXPECT_EQ(utf8Of(dynamic_cast<APXPPDAttribute*>(nickNames->objectAtIndex(0))->value()),
            "PXCore Features Test Printer")
            << row.row;
        EXPECT_TRUE(temporaryFiles().empty()) << row.row << ": left behind:" << temporaryFilesText();
        // Matters most in the linked row, where a cleanup that followed the link would delete the
        // file of the scheduler itself.
        EXPECT_TRUE(fs::exists(m_scheduler->ppdPathForQueue(queue))) << row.row << ": the scheduler's copy stays";
    }
}

TEST_F(APXPPDFileQueue, QueueFileThatDoesNotOpenLeavesNoTemporaryFile)
{
    // The scheduler serves its own copy as it finds it: spoil that copy, so
    // that the fetch works and the open fails.
    {
        // The inner block closes the stream, which writes the text to disk before the scheduler is
        // asked for the file.
        std::ofstream copy(m_scheduler->ppdPathForQueue(queue), std::ios::trunc);
        copy << "This is no longer a printer description.\n";
    }
    // Proves that the fetch still succeeds with the spoiled copy. The null below then comes from
    // opening the file, the case in which a temporary file exists and has to be deleted on the way
    // out.
    expectFetchIntoTemporaryFolder("spoiled copy");
    EXPECT_EQ(APXPPDFile::PPDFileForQueueWithName(string(queue)), nullptr);
    EXPECT_TRUE(temporaryFiles().empty()) << "left behind:" << temporaryFilesText();
}

TEST_F(APXPPDFileQueue, UnknownQueueAndStoppedSchedulerGiveNothingAndLeaveNoTemporaryFile)
{
    // Asked while the scheduler is running, so that the answer is about the queue name and not
    // about the connection.
    EXPECT_EQ(APXPPDFile::PPDFileForQueueWithName(PX_STR("PXCoreNoSuchQueue")), nullptr);
    EXPECT_TRUE(temporaryFiles().empty()) << "unknown queue, left behind:" << temporaryFilesText();
    EXPECT_EQ(APXPPDFile::PPDFileForQueueWithName(nullptr), nullptr);

    // Comes last because the checks above need a scheduler that answers.
    m_scheduler->stop();
    // Asks libcups directly first, so that the null from the class below can be put down to the
    // stopped scheduler.
    EXPECT_EQ(cupsGetPPD(queue), nullptr) << "the scheduler is still answering";
    EXPECT_EQ(APXPPDFile::PPDFileForQueueWithName(string(queue)), nullptr);
    EXPECT_TRUE(temporaryFiles().empty()) << "stopped scheduler, left behind:" << temporaryFilesText();
}

} // namespace

#pragma GCC diagnostic pop
