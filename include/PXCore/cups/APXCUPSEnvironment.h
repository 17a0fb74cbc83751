// APXCUPSEnvironment: what the CUPS scheduler told a filter or a backend, as
// one object: its argument vector, its environment variables, the queue's
// PPD file, the job's option set and locale, and the handles it reads the
// job from and writes output and status to.
//
// Arguments follow the CUPS filter convention:
//     0 queue name (a backend: its device URI)   1 job identifier
//     2 user name                                  3 job title
//     4 number of copies                           5 options string
//     6 job file, only when there are 7 arguments
// With 6 arguments the job arrives on standard input, with 7 it is read from
// the file of argument 6; output goes to standard output and status to
// standard error. With any other number the handles are absent unless given.
//
// Variables read (names case-sensitive): "APPLE_LANGUAGE" and "LANG"
// (localeID), "DEVICE_URI" (deviceURI), "PRINTER" (queueName), "SOFTWARE"
// (CUPSVersion), "PPD" (PPDFile), "CFProcessPath" (filterBundle).
//
// Values read from the arguments and variables are worked out at every call.
// The option set, the PPD file and the handles over descriptors 3 and 4 are
// made on first use and kept for the environment's life; a failed attempt is
// made again at the next call.
//
// Handles: a handle over a descriptor (the standard streams, the back and
// side channels) never closes it; the handle opened on a job file closes its
// own file when the environment lets it go.
//
// Making an environment sets, from its localeID, the process's preferred
// language (the in-memory preference "AppleLanguages" of the current
// application, any user, any host) and the C library's message locale
// (setlocale(LC_MESSAGES, "")). Both are process-wide: make environments on
// one thread while no other thread reads the locale.
//
// An environment takes no locks: it is used by one thread at a time. The
// class operations keep no state.
#pragma once

#include <PXCore/cups/APXCUPSOptions.h>
#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Bundle.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/FileHandle.h>
#include <PXCore/foundation/String.h>
#include <PXCore/foundation/URL.h>
#include <PXCore/ppd/APXPPDFile.h>

#include <cstdint>

extern "C" {

// CUPS versions in the encoding CUPSVersion() answers: major * 256 +
// minor * 16 + patch.
extern const uint32_t kPXCUPSVersion_1_3; // 0x130, CUPS 1.3.0
extern const uint32_t kPXCUPSVersion_1_4; // 0x140, CUPS 1.4.0
extern const uint32_t kPXCUPSVersion_1_5; // 0x150, CUPS 1.5.0

} // extern "C"

class APXCUPSEnvironment : public px::Object {
public:
    ~APXCUPSEnvironment() override;

    // ---- Class operations -------------------------------------------------
    // An environment over the process's own arguments and variables (init()),
    // or null when it cannot be made (7 arguments naming a file that does not
    // open).
    [[nodiscard]] static px::Ref<APXCUPSEnvironment> environment();
    // The path of a new, empty file that libcups (cupsTempFd) made in its
    // temporary folder, left on disk for the caller. When libcups fails, the
    // text it left in its buffer: the empty string when it wrote nothing.
    // Null only when that text is not UTF-8.
    [[nodiscard]] static px::Ref<px::String> temporaryFilePath();
    // The locale identifier to use for `localeID`: "en-US" for null;
    // "zh-Hans" for an identifier containing "zh_CN" or "zh-CN"
    // (case-sensitive), after writing the CUPS line
    //     DEBUG: Working around zh_CN and absent APPLE_LANGUAGE
    // to standard error; otherwise `localeID` itself.
    [[nodiscard]] static px::Ref<px::String> adjustedLocaleIDForLocaleID(const px::String* localeID);

    // ---- Creation ---------------------------------------------------------
    // initWithArguments() with the process's argument vector and environment
    // (px::ProcessInfo).
    [[nodiscard]] static px::Ref<APXCUPSEnvironment> init();
    // The full initialiser with no handles given.
    [[nodiscard]] static px::Ref<APXCUPSEnvironment> initWithArguments(
        px::Array* arguments, px::Dictionary* environmentVariables);
    // An environment over `arguments` (strings, index 0 first) and
    // `environmentVariables` (string names to string values), both retained,
    // not copied: later changes to mutable ones are seen. Each handle
    // not given (null) takes its default from the number of arguments, as
    // described above. Null when either container is null, or when 7
    // arguments and no input handle are given and argument 6 names no file
    // that opens for reading.
    [[nodiscard]] static px::Ref<APXCUPSEnvironment> initWithArguments(px::Array* arguments,
        px::Dictionary* environmentVariables, px::FileHandle* inputHandle, px::FileHandle* outputHandle,
        px::FileHandle* statusReportHandle);

    // ---- Arguments -----------------------------------------------------------
    // The argument at `index`, lent; null for a negative index, one not below
    // the number of arguments, or an element that is not a string.
    px::String* argumentAtIndex(int32_t index) const;
    // The leading decimal integer of argument 1 (px::String::integerValue);
    // 0 when the argument is absent, does not begin with a number, or holds
    // one outside 0 to 4294967295.
    uint32_t jobID() const;
    // Argument 3, or null.
    px::String* jobTitle() const;
    // Argument 6, or null. Present with 8 arguments too, where nothing is
    // opened.
    px::String* jobFilePath() const;
    // The option set of argument 5, made on first use and kept; lent. Null
    // while there is no argument 5 or libcups finds no option in it (empty
    // or blank).
    APXCUPSOptions* CUPSOptions();

    // ---- Environment variables ------------------------------------------------
    // "PRINTER", or null.
    px::String* queueName() const;
    // The URL of "DEVICE_URI" (px::URL::withString), or null when the
    // variable is absent or no valid URL.
    [[nodiscard]] px::Ref<px::URL> deviceURI() const;
    // "SOFTWARE" read as "CUPS/major.minor.patch" (the literal without regard
    // to case, white space between the parts skipped, anything after the
    // patch ignored), encoded as major * 256 + minor * 16 + patch in unsigned
    // 32-bit arithmetic. 0x120 (CUPS 1.2.0) when the variable is absent or
    // does not read that way.
    uint32_t CUPSVersion() const;
    // Whether the scheduler and the PPD file support IPP printer-state
    // reasons: CUPSVersion() above 0x130 and a value of the PPD file's last
    // "cupsVersion" attribute that begins with "1.4".
    bool supportsIPPReasons();
    // The PPD file named by "PPD", opened on first use and kept; lent. Null
    // while the variable is absent or the file does not open.
    APXPPDFile* PPDFile();
    // adjustedLocaleIDForLocaleID() of "APPLE_LANGUAGE", or of "LANG" when
    // that is absent. Never null.
    [[nodiscard]] px::Ref<px::String> localeID() const;
    // Sets the process's "AppleLanguages" preference to an array holding
    // localeID(), and the C library's message locale from the process's own
    // environment. Nothing is written to disk.
    void setUpPreferredLocaleID() const;
    // The bundle three path components above the running executable, whose
    // path is "CFProcessPath" (".../Name.bundle/Contents/MacOS/Name" gives
    // ".../Name.bundle"). The scheduler of Linux does not set that variable:
    // when it is absent the executable's path comes from the system
    // (px::ProcessInfo::executablePath). Null when there is no path or no
    // directory at the bundle's path. Not kept.
    [[nodiscard]] px::Ref<px::Bundle> filterBundle() const;
    // The current time in seconds since 1970-01-01 00:00 UTC.
    double timeIntervalSince1970() const;

    // ---- Handles ------------------------------------------------------------------
    // Fixed by the initialiser, each may be null; lent.
    px::FileHandle* inputHandle() const { return m_inputHandle.get(); }
    px::FileHandle* outputHandle() const { return m_outputHandle.get(); }
    px::FileHandle* statusReportHandle() const { return m_statusReportHandle.get(); }
    // Handles over descriptors 3 (the back channel) and 4 (the side channel),
    // made on first use and kept; lent. They exist whether or not the
    // descriptor is open, and never close it.
    px::FileHandle* backChannelHandle();
    px::FileHandle* sideChannelHandle();

    // ---- What the initialiser was given ------------------------------------------------
    px::Array* arguments() const { return m_arguments.get(); }
    px::Dictionary* environmentVariables() const { return m_environmentVariables.get(); }

    // ---- Object ------------------------------------------------------------------------
    // "<APXCUPSEnvironment: 0x…> { arguments = (…), environmentVariables = {…}"
    // (no closing brace). Credentials are masked: the values of variables
    // whose names begin with "AUTH_" read "****", and so does a password in
    // the user information of "DEVICE_URI" ("ipp://user:****@host/…").
    px::Ref<px::String> description() const override;
    const char* className() const override;

protected:
    APXCUPSEnvironment(px::Ref<px::Array> arguments, px::Ref<px::Dictionary> environmentVariables,
        px::Ref<px::FileHandle> inputHandle, px::Ref<px::FileHandle> outputHandle,
        px::Ref<px::FileHandle> statusReportHandle);

private:
    // The value of the variable `name` when it is a string, lent; else null.
    px::String* variable(const px::String* name) const;

    px::Ref<px::Array> m_arguments;
    px::Ref<px::Dictionary> m_environmentVariables;
    px::Ref<px::FileHandle> m_inputHandle;
    px::Ref<px::FileHandle> m_outputHandle;
    px::Ref<px::FileHandle> m_statusReportHandle;
    px::Ref<px::FileHandle> m_backChannelHandle;
    px::Ref<px::FileHandle> m_sideChannelHandle;
    px::Ref<APXPPDFile> m_PPDFile;
    px::Ref<APXCUPSOptions> m_CUPSOptions;
};
