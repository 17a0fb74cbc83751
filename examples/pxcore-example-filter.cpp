// pxcore-example-filter: a CUPS filter built on PXCore's public interface.
//
// The scheduler runs it as every filter:
//     pxcore-example-filter queue job-id user title copies options [file]
// with the job on standard input when there is no file argument, and "PPD",
// "PRINTER", "DEVICE_URI", "SOFTWARE", "LANG" and others in the environment.
// It marks the queue's PPD file with the job's options, reports conflicts
// and the page size, and passes the job on to standard output unchanged.
//
// What it tells the scheduler goes to standard error as CUPS message lines
// (PXCUPSLog with the prefixes "DEBUG: ", "INFO: ", "WARNING: ", "ERROR: ",
// "STATE: " and "ATTR: "); its own account of the job goes to its log file
// (PXLog: by default /var/tmp/pxcore-example-filter-main.log).
#include <PXCore/CUPS.h>
#include <PXCore/Logging.h>
#include <PXCore/PPD.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

namespace {

using px::Ref;
using px::String;

// A printer-state reason of this filter's own, set while it works.
#define PXEXAMPLE_STATE_REASON "com.zorpellix.pxcore-example-filtering"

// What the job is read in: large enough for few system calls, small enough
// to pass a job on as it arrives through a pipe.
constexpr px::Index copyBlockSize = 64 * 1024;

// Whether `marked` (the marked choice of an option, may be null) is a choice
// that `constrained` (a constraint's choice, empty for "any") rules out. A
// constraint without a choice stands for every choice but the ones that
// turn the option off.
bool choiceMatches(const String* marked, const String* constrained)
{
    if (!marked)
        return false;
    if (constrained && !constrained->isEmpty())
        return marked->isEqualToString(constrained);
    return !marked->isEqualToString(PX_STR("None")) && !marked->isEqualToString(PX_STR("False"))
        && !marked->isEqualToString(PX_STR("Off"));
}

// Tells the scheduler, one line per pair of options, which marked choices
// conflict. PPD files usually state each constraint in both directions.
void reportConflicts(APXPPDFile* ppd)
{
    Ref<px::Array> constraints = ppd->constraintsForOption1(nullptr, nullptr, nullptr, nullptr);
    if (!constraints)
        return;
    std::set<std::pair<std::string, std::string>> reported;
    for (px::Object* object : *constraints) {
        auto* constraint = dynamic_cast<APXPPDConstraint*>(object);
        if (!constraint || !constraint->option1() || !constraint->option2())
            continue;
        Ref<String> first = ppd->markedChoiceNameForOptionWithName(constraint->option1());
        Ref<String> second = ppd->markedChoiceNameForOptionWithName(constraint->option2());
        if (!choiceMatches(first.get(), constraint->choice1()) || !choiceMatches(second.get(), constraint->choice2()))
            continue;
        std::string option1 = constraint->option1()->utf8();
        std::string option2 = constraint->option2()->utf8();
        if (!reported.insert(std::minmax(option1, option2)).second)
            continue;
        PXCUPSLog(CFSTR("WARNING: "), CFSTR("%@=%@ conflicts with %@=%@"), constraint->option1(), first.get(),
            constraint->option2(), second.get());
    }
}

// Marks the PPD file's defaults and then the job's options, and reports
// what the job will be printed with.
void preparePPDFile(APXCUPSEnvironment* environment)
{
    APXPPDFile* ppd = environment->PPDFile();
    if (!ppd) {
        PXCUPSLog(CFSTR("WARNING: "), CFSTR("No PPD file; the job is passed on with the printer's defaults"));
        return;
    }
    ppd->markDefaults();
    APXCUPSOptions* options = environment->CUPSOptions();
    if (options) {
        PXLog(__PRETTY_FUNCTION__, CFSTR("job options %@"), options->stringRepresentation().get());
        ppd->markOptions(options->dictionaryRepresentation());
    }
    uint32_t conflicts = ppd->numberOfConflicts();
    PXLog(__PRETTY_FUNCTION__, CFSTR("conflicts after marking: %u"), conflicts);
    if (conflicts > 0)
        reportConflicts(ppd);

    Ref<APXPPDSize> size = ppd->pageSizeForName(nullptr);
    if (!size) {
        PXCUPSLog(CFSTR("WARNING: "), CFSTR("The PPD file marks no page size"));
        return;
    }
    APXMediaSizeRect media = size->mediaRect();
    APXMediaSizeRect page = size->pageRect();
    PXLog(__PRETTY_FUNCTION__, CFSTR("page size %@: media %@, printable area %@"), size->name(),
        PXDictionaryFromPXMediaSizeRect(media).get(), PXDictionaryFromPXMediaSizeRect(page).get());
    PXCUPSLog(CFSTR("INFO: "), CFSTR("Page size %@, %g x %g points, printable %g x %g points"), size->name(),
        PXMediaSizeRectGetWidth(media), PXMediaSizeRectGetHeight(media), PXMediaSizeRectGetWidth(page),
        PXMediaSizeRectGetHeight(page));
}

// Passes the job from `input` to `output` block by block. False when a read
// or a write fails.
bool copyJob(px::FileHandle* input, px::FileHandle* output, uint64_t* byteCount)
{
    *byteCount = 0;
    for (;;) {
        Ref<px::Data> block = input->readDataOfLength(copyBlockSize);
        if (!block)
            return false;
        if (block->isEmpty())
            return true;
        if (!output->writeData(block.get()))
            return false;
        *byteCount += static_cast<uint64_t>(block->length());
    }
}

} // namespace

int main()
{
    Ref<APXCUPSEnvironment> environment = APXCUPSEnvironment::environment();
    if (!environment) {
        PXCUPSLog(CFSTR("ERROR: "), CFSTR("The job file cannot be read"));
        return 1;
    }
    if (!environment->inputHandle() || !environment->outputHandle()) {
        PXCUPSLog(CFSTR("ERROR: "), CFSTR("Usage: pxcore-example-filter job-id user title copies options [file]"));
        return 1;
    }
    // The description masks the credentials a backend would find here.
    PXLog(__PRETTY_FUNCTION__, CFSTR("%@"), environment.get());

    uint32_t jobID = environment->jobID();
    Ref<String> locale = environment->localeID();
    PXCUPSLog(CFSTR("DEBUG: "), CFSTR("pxcore-example-filter: job %u \"%@\" for queue %@, CUPS 0x%x, locale %@"), jobID,
        environment->jobTitle(), environment->queueName(), environment->CUPSVersion(), locale.get());
    // A filter installed inside a bundle (.../Name.bundle/Contents/MacOS/)
    // finds its resources there; one installed on its own has none.
    Ref<px::Bundle> bundle = environment->filterBundle();
    if (bundle && bundle->bundleIdentifier())
        PXLog(__PRETTY_FUNCTION__, CFSTR("filter bundle %@ at %@"), bundle->bundleIdentifier(), bundle->bundlePath());

    PXCUPSLog(CFSTR("STATE: "), CFSTR("+" PXEXAMPLE_STATE_REASON));
    PXCUPSLog(CFSTR("INFO: "), CFSTR("Preparing job %u"), jobID);
    preparePPDFile(environment.get());
    PXCUPSLog(CFSTR("DEBUG: "), CFSTR("pxcore-example-filter: IPP printer-state reasons %@"),
        environment->supportsIPPReasons() ? CFSTR("supported") : CFSTR("not supported"));

    uint64_t byteCount = 0;
    bool copied = copyJob(environment->inputHandle(), environment->outputHandle(), &byteCount);
    PXCUPSLog(CFSTR("STATE: "), CFSTR("-" PXEXAMPLE_STATE_REASON));
    if (!copied) {
        PXLog(__PRETTY_FUNCTION__, CFSTR("copy failed after %llu bytes"), static_cast<unsigned long long>(byteCount));
        PXCUPSLog(CFSTR("ERROR: "), CFSTR("The job could not be passed on after %llu bytes"),
            static_cast<unsigned long long>(byteCount));
        return 1;
    }
    PXLog(__PRETTY_FUNCTION__, CFSTR("passed on %llu bytes"), static_cast<unsigned long long>(byteCount));
    PXCUPSLog(CFSTR("ATTR: "), CFSTR("job-media-progress=100"));
    PXCUPSLog(CFSTR("INFO: "), CFSTR("Job %u passed on, %llu bytes"), jobID, static_cast<unsigned long long>(byteCount));
    return 0;
}
