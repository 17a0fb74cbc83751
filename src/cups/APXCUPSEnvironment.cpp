/*
 * Gives a print filter or backend a view of what CUPS started it with: the argument list, the
 * environment variables, and handles for the job, its output and status messages. The init
 * functions all lead to the five-argument initWithArguments(), which picks the handles from the
 * argument count and then sets the process's preferred language. Accessors read the two stored
 * collections on demand through argumentAtIndex() and variable(). The parsed options, the PPD file
 * and the channel handles are made on first request, kept and lent to the caller. No lock guards
 * those kept members, so first requests must not run in parallel.
 */
#include <PXCore/cups/APXCUPSEnvironment.h>

#include <PXCore/foundation/CFPreferences.h>
#include <PXCore/foundation/Date.h>
#include <PXCore/foundation/ProcessInfo.h>
#include <PXCore/foundation/Scanner.h>
#include <PXCore/logging/PXLog.h>
#include <PXCore/ppd/APXPPDAttribute.h>

#include <cups/cups.h>

#include <clocale>
#include <cstring>
#include <limits>
#include <unistd.h>

extern "C" {
// The digits follow the encoding of CUPSVersion(): major times 256, minor times 16, plus patch.
// With a patch of 0 each constant is the lowest code of its series, so 1.4.2 (0x142) compares
// greater than 0x140.
const uint32_t kPXCUPSVersion_1_3 = 0x130;
const uint32_t kPXCUPSVersion_1_4 = 0x140;
const uint32_t kPXCUPSVersion_1_5 = 0x150;
}

namespace {

// What CUPSVersion() answers when "SOFTWARE" tells nothing: CUPS 1.2.0.
constexpr uint32_t assumedCUPSVersion = 0x120;

// The CUPS filter convention's argument positions and counts.
constexpr int32_t jobIDIndex = 1;
constexpr int32_t jobTitleIndex = 3;
constexpr int32_t optionsIndex = 5;
constexpr int32_t jobFileIndex = 6;
// Both counts include the program name at index 0, so index 6, the job file, exists only when
// there are seven arguments.
constexpr px::Index argumentsWithJobOnStandardInput = 6;
constexpr px::Index argumentsWithJobFile = 7;

constexpr int backChannelDescriptor = 3;
constexpr int sideChannelDescriptor = 4;

px::String* maskedValue()
{
    return PX_STR("****");
}

// `uri` with the password of its user information replaced by "****", or
// null when it carries none. The text is read as it stands, not as a URL, so
// that a password with characters a URL may not hold is masked too. The user
// information ends at the last "@" after "://": a password may hold "/", "?"
// or "#" unescaped, and masking too much of a diagnostic text costs nothing.
px::Ref<px::String> uriWithMaskedPassword(const px::String* uri)
{
    std::u16string_view text = uri->view();
    size_t authority = text.find(u"://");
    if (authority == std::u16string_view::npos)
        return nullptr;
    authority += 3;
    size_t at = text.rfind(u'@');
    if (at == std::u16string_view::npos || at < authority)
        return nullptr;
    // The first colon ends the user name, so a password that itself contains colons is replaced
    // whole. User information without a colon holds no password and gives null.
    size_t colon = text.substr(authority, at - authority).find(u':');
    if (colon == std::u16string_view::npos)
        return nullptr;
    std::u16string masked(text.substr(0, authority + colon + 1));
    masked += u"****";
    masked += text.substr(at);
    return px::String::withUTF16(masked);
}

} // namespace

APXCUPSEnvironment::APXCUPSEnvironment(px::Ref<px::Array> arguments, px::Ref<px::Dictionary> environmentVariables,
    px::Ref<px::FileHandle> inputHandle, px::Ref<px::FileHandle> outputHandle,
    px::Ref<px::FileHandle> statusReportHandle)
    : m_arguments(std::move(arguments))
    , m_environmentVariables(std::move(environmentVariables))
    , m_inputHandle(std::move(inputHandle))
    , m_outputHandle(std::move(outputHandle))
    , m_statusReportHandle(std::move(statusReportHandle))
{
}

APXCUPSEnvironment::~APXCUPSEnvironment() = default;

// ---- Class operations ----------------------------------------------------------

px::Ref<APXCUPSEnvironment> APXCUPSEnvironment::environment()
{
    return init();
}

// cupsTempFd() creates the file as well as naming it. Only the descriptor is closed here, so the
// file stays on disk and removing it is up to the caller.
px::Ref<px::String> APXCUPSEnvironment::temporaryFilePath()
{
    char path[512] = {};
    int descriptor = cupsTempFd(path, sizeof(path));
    if (descriptor != -1)
        close(descriptor);
    path[sizeof(path) - 1] = '\0';
    return px::String::withUTF8(path);
}

// Looks for the Chinese locale anywhere in the text, so "zh_CN.UTF-8" also becomes "zh-Hans".
// Without a locale the answer is "en-US"; any other identifier comes back unchanged, as the same
// object.
px::Ref<px::String> APXCUPSEnvironment::adjustedLocaleIDForLocaleID(const px::String* localeID)
{
    if (!localeID)
        return PX_STR("en-US");
    if (localeID->containsString(PX_STR("zh_CN")) || localeID->containsString(PX_STR("zh-CN"))) {
        PXCUPSLog(CFSTR("DEBUG: "), CFSTR("Working around zh_CN and absent APPLE_LANGUAGE"));
        return PX_STR("zh-Hans");
    }
    return const_cast<px::String*>(localeID);
}

// ---- Creation -----------------------------------------------------------------------

px::Ref<APXCUPSEnvironment> APXCUPSEnvironment::init()
{
    px::ProcessInfo* process = px::ProcessInfo::processInfo();
    // Held in a local reference so that the dictionary outlives the call that takes it as a plain
    // pointer.
    px::Ref<px::Dictionary> variables = process->environment();
    return initWithArguments(process->arguments(), variables.get());
}

px::Ref<APXCUPSEnvironment> APXCUPSEnvironment::initWithArguments(
    px::Array* arguments, px::Dictionary* environmentVariables)
{
    return initWithArguments(arguments, environmentVariables, nullptr, nullptr, nullptr);
}

px::Ref<APXCUPSEnvironment> APXCUPSEnvironment::initWithArguments(px::Array* arguments,
    px::Dictionary* environmentVariables, px::FileHandle* inputHandle, px::FileHandle* outputHandle,
    px::FileHandle* statusReportHandle)
{
    if (!arguments || !environmentVariables)
        return nullptr;

    px::Index count = arguments->count();
    // Six or seven arguments mark a call by the filter convention. With any other count no
    // standard handle is filled in, and a handle the caller did not pass stays null.
    bool isFilterCall = count == argumentsWithJobOnStandardInput || count == argumentsWithJobFile;

    // A handle passed by the caller wins, and the job file is then not opened even if the
    // arguments name one.
    px::Ref<px::FileHandle> input = inputHandle;
    if (!input) {
        if (count == argumentsWithJobFile) {
            // A handle opened at a path owns its descriptor: the job file is
            // closed when the environment lets the handle go.
            auto* path = dynamic_cast<px::String*>(arguments->objectAtIndex(jobFileIndex));
            // A job file that cannot be opened makes the whole creation fail with null, before the
            // process's language settings have been touched.
            input = px::FileHandle::fileHandleForReadingAtPath(path);
            if (!input)
                return nullptr;
        } else if (count == argumentsWithJobOnStandardInput) {
            input = px::FileHandle::fileHandleWithStandardInput();
        }
    }
    px::Ref<px::FileHandle> output = outputHandle;
    if (!output && isFilterCall)
        output = px::FileHandle::fileHandleWithStandardOutput();
    px::Ref<px::FileHandle> status = statusReportHandle;
    if (!status && isFilterCall)
        status = px::FileHandle::fileHandleWithStandardError();

    px::Ref<APXCUPSEnvironment> environment = px::adopt(new APXCUPSEnvironment(
        arguments, environmentVariables, std::move(input), std::move(output), std::move(status)));
    // Has to follow construction, because the locale is looked up in the stored environment
    // variables.
    environment->setUpPreferredLocaleID();
    return environment;
}

// ---- Arguments ------------------------------------------------------------------------

px::String* APXCUPSEnvironment::argumentAtIndex(int32_t index) const
{
    if (index < 0 || index >= m_arguments->count())
        return nullptr;
    // An element that is not a string gives null, just as an index out of range does, so callers
    // have a single case to check.
    return dynamic_cast<px::String*>(m_arguments->objectAtIndex(index));
}

// Gives 0 when the argument is missing, negative or above 4294967295. The range is checked before
// the cast, which would otherwise wrap 4294967297 round to job 1.
uint32_t APXCUPSEnvironment::jobID() const
{
    px::String* argument = argumentAtIndex(jobIDIndex);
    if (!argument)
        return 0;
    px::Index value = argument->integerValue();
    if (value < 0 || static_cast<unsigned long>(value) > std::numeric_limits<uint32_t>::max())
        return 0;
    return static_cast<uint32_t>(value);
}

px::String* APXCUPSEnvironment::jobTitle() const
{
    return argumentAtIndex(jobTitleIndex);
}

px::String* APXCUPSEnvironment::jobFilePath() const
{
    return argumentAtIndex(jobFileIndex);
}

// Parses the options argument once and lends the same object afterwards, so changes made to it are
// seen by later callers. Null when the argument is missing.
APXCUPSOptions* APXCUPSEnvironment::CUPSOptions()
{
    if (!m_CUPSOptions) {
        if (px::String* options = argumentAtIndex(optionsIndex))
            m_CUPSOptions = APXCUPSOptions::optionsWithString(options);
    }
    return m_CUPSOptions.get();
}

// ---- Environment variables --------------------------------------------------------------

px::String* APXCUPSEnvironment::variable(const px::String* name) const
{
    return dynamic_cast<px::String*>(m_environmentVariables->objectForKey(name));
}

px::String* APXCUPSEnvironment::queueName() const
{
    return variable(PX_STR("PRINTER"));
}

px::Ref<px::URL> APXCUPSEnvironment::deviceURI() const
{
    return px::URL::withString(variable(PX_STR("DEVICE_URI")));
}

// Reads "CUPS/major.minor.patch" from the start of "SOFTWARE" and ignores what follows the patch
// number. "CUPS/1.4.2" gives 256 + 64 + 2, or 0x142. All three numbers are required: "CUPS/1.4"
// stops at the second dot and gives 0x120. A minor version above 15 carries into the major digit,
// so 1.16.0 encodes as 0x200.
uint32_t APXCUPSEnvironment::CUPSVersion() const
{
    px::Ref<px::Scanner> scanner = px::Scanner::scannerWithString(variable(PX_STR("SOFTWARE")));
    if (!scanner)
        return assumedCUPSVersion;
    int major = 0;
    int minor = 0;
    int patch = 0;
    if (!scanner->scanString(PX_STR("CUPS/"), nullptr) || !scanner->scanInt(&major)
        || !scanner->scanString(PX_STR("."), nullptr) || !scanner->scanInt(&minor)
        || !scanner->scanString(PX_STR("."), nullptr) || !scanner->scanInt(&patch))
        return assumedCUPSVersion;
    // Unsigned arithmetic: parts out of their digit's range spill over, as
    // the encoding has always done, and never overflow into undefined
    // behaviour.
    return static_cast<uint32_t>(major) * 256u + static_cast<uint32_t>(minor) * 16u + static_cast<uint32_t>(patch);
}

bool APXCUPSEnvironment::supportsIPPReasons()
{
    // Tested first so that an old scheduler is answered without opening the PPD file. A missing or
    // unreadable "SOFTWARE" counts as 0x120 and also ends here.
    if (CUPSVersion() <= kPXCUPSVersion_1_3)
        return false;
    APXPPDFile* ppd = PPDFile();
    if (!ppd)
        return false;
    px::Ref<px::Array> attributes = ppd->attributesForName(PX_STR("cupsVersion"));
    // When the PPD file has several "cupsVersion" attributes, the last one in file order decides.
    // Its value must begin with "1.4", so "1.5" gives false.
    auto* last = attributes ? dynamic_cast<APXPPDAttribute*>(attributes->lastObject()) : nullptr;
    px::String* value = last ? last->value() : nullptr;
    return value && value->hasPrefix(PX_STR("1.4"));
}

// Opens the file named by "PPD" on first use and keeps it; the environment owns it and callers
// borrow it. A failed open is not remembered, so the next call tries again.
APXPPDFile* APXCUPSEnvironment::PPDFile()
{
    if (!m_PPDFile) {
        if (px::String* path = variable(PX_STR("PPD")))
            m_PPDFile = APXPPDFile::PPDFileWithContentsOfFile(path);
    }
    return m_PPDFile.get();
}

// "APPLE_LANGUAGE" takes precedence over "LANG"; with neither set, the null passed on becomes
// "en-US".
px::Ref<px::String> APXCUPSEnvironment::localeID() const
{
    px::String* locale = variable(PX_STR("APPLE_LANGUAGE"));
    if (!locale)
        locale = variable(PX_STR("LANG"));
    return adjustedLocaleIDForLocaleID(locale);
}

// Both settings belong to the process rather than to this object, so with several environments the
// one created last determines the preferred language.
void APXCUPSEnvironment::setUpPreferredLocaleID() const
{
    px::Ref<px::String> locale = localeID();
    px::Ref<px::Array> languages = px::Array::arrayWithObjects({ locale.get() });
    CFPreferencesSetValue(CFSTR("AppleLanguages"), languages.get(), kCFPreferencesCurrentApplication,
        kCFPreferencesAnyUser, kCFPreferencesAnyHost);
    setlocale(LC_MESSAGES, "");
}

px::Ref<px::Bundle> APXCUPSEnvironment::filterBundle() const
{
    px::String* executable = variable(PX_STR("CFProcessPath"));
    if (!executable)
        executable = px::ProcessInfo::processInfo()->executablePath();
    if (!executable)
        return nullptr;
    // Drops the executable's name and the two folders above it: "/X/Foo.bundle/Contents/MacOS/foo"
    // leads to "/X/Foo.bundle".
    px::Ref<px::String> path = executable->stringByDeletingLastPathComponent()
                                   ->stringByDeletingLastPathComponent()
                                   ->stringByDeletingLastPathComponent();
    return px::Bundle::bundleWithPath(path.get());
}

double APXCUPSEnvironment::timeIntervalSince1970() const
{
    return px::Date::now()->timeIntervalSince1970();
}

// ---- Handles ------------------------------------------------------------------------------

px::FileHandle* APXCUPSEnvironment::backChannelHandle()
{
    // The wrapper is created once, so all callers share one handle for descriptor 3.
    if (!m_backChannelHandle)
        m_backChannelHandle = px::FileHandle::initWithFileDescriptor(backChannelDescriptor);
    return m_backChannelHandle.get();
}

px::FileHandle* APXCUPSEnvironment::sideChannelHandle()
{
    if (!m_sideChannelHandle)
        m_sideChannelHandle = px::FileHandle::initWithFileDescriptor(sideChannelDescriptor);
    return m_sideChannelHandle.get();
}

// ---- Object ---------------------------------------------------------------------------------

px::Ref<px::String> APXCUPSEnvironment::description() const
{
    // Backends find their credentials in their environment: the "AUTH_…"
    // variables and a password in the device URI. A description ends up in
    // log files, so it never shows them.
    px::Ref<px::Dictionary> variables = m_environmentVariables->mutableCopy();
    // Walks the stored dictionary while replacing entries in the copy, so the enumeration is not
    // disturbed and the real values remain available to variable().
    m_environmentVariables->forEach([&](px::Object* key, px::Object* value) {
        auto* name = dynamic_cast<px::String*>(key);
        if (!name)
            return;
        if (name->hasPrefix(PX_STR("AUTH_"))) {
            variables->setObject(maskedValue(), name);
        } else if (name->isEqualToString(PX_STR("DEVICE_URI"))) {
            if (auto* uri = dynamic_cast<px::String*>(value)) {
                if (px::Ref<px::String> masked = uriWithMaskedPassword(uri))
                    variables->setObject(masked.get(), name);
            }
        }
    });
    // The qualified call selects the base class's version; an unqualified one would call this
    // method again without end.
    px::Ref<px::String> base = px::Object::description();
    return px::String::withFormat("%@ { arguments = %@, environmentVariables = %@", base.get(), m_arguments.get(),
        variables.get());
}

const char* APXCUPSEnvironment::className() const
{
    return "APXCUPSEnvironment";
}
