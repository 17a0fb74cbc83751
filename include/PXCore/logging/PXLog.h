// The logging and assertion functions that the rest of the driver calls.
//
// Diagnostic lines (PXLog, PXLogMessage, PXLogException, PXAssert) go through
// the calling thread's default logger (APXLogger::defaultLogger), that is to
// say where the user's logging configuration sends them: by default into a
// log file per process and thread in "/var/tmp", as
//     <indentation><function>: <message>
// with the indentation following the caller's call depth. CUPS message lines
// (PXCUPSLog, PXCUPSLogException) go through the calling thread's error
// logger, one whole line on standard error each, whatever the switch says.
//
// Function, condition and file names are NUL-terminated byte strings; a
// function name is read as UTF-8 (invalid bytes: the line has no function
// name). Formats are strings with the conversions of px::String::withFormat
// (%@ for an object, printf's for the rest) filled by the variable arguments; a
// null format means no message. An exception raised by the description of an
// argument passes on to the caller (PXAssert leaves the detail out instead).
//
// Every function may be called from any thread at any time. Lines written to
// standard error by different threads never mix. Failures of the logging
// itself (a full disk, a closed stream, a bad configuration) are dropped
// without a report.
#pragma once

#include <PXCore/foundation/CFString.h>

#include <cstdint>

namespace px {
class Exception;
}

extern "C" {

// The process-wide switch (APXLogger::isLoggingEnabled and friends). It
// silences the default loggers that respect it, on every thread; CUPS lines
// are always written.
bool PXIsLoggingEnabled(void);
void PXEnableLogging(void);
void PXDisableLogging(void);

// One event with `message` (null: none) to the default logger, indented by
// the call depth of the caller: a call made one frame deeper is indented one
// level more. `functionName` must not be null (nothing is logged then); it is
// normalised as APXLogEvent::functionNameForFunctionName does.
void PXLogMessage(const char* functionName, CFStringRef message);

// PXLogMessage with the formatted message. While logging is disabled it
// returns at once, before formatting anything, whatever the default logger's
// "respectsDisabling" says.
void PXLog(const char* functionName, CFStringRef format, ...);

// One event "Exception: <name> -- <reason>" to the default logger. A null
// exception logs nothing.
void PXLogException(const px::Exception* exception);

// The failure path of an assertion: the caller has found `condition` false.
// Logs and then raises px::Exception "NSInternalInconsistencyException" with
// the reason
//     *** Assertion failure: (<condition>) in <function>, <file>:<line>
// followed by " -- <detail>" when a format is given. <function> is the
// normalised `functionName`. Null texts print as "(null)". Never returns.
[[noreturn]] void PXAssert(
    const char* condition, const char* functionName, const char* fileName, int32_t line, CFStringRef format, ...);

// One line on standard error: `prefix` (such as "DEBUG: "; null: none)
// directly followed by the formatted message and "\n". Line breaks inside the
// message are written as they are.
void PXCUPSLog(CFStringRef prefix, CFStringRef format, ...);

// One line "Exception: <name> -- <reason>\n" on standard error. A null
// exception writes nothing.
void PXCUPSLogException(const px::Exception* exception);

} // extern "C"

// Tests `condition` and, when it is false, calls PXAssert with its text, the
// enclosing function, the file and the line. The optional arguments are a
// CFStringRef format and its values explaining the failure:
//     PX_ASSERT(count > 0, CFSTR("count is %ld"), count);
#define PX_ASSERT(condition, ...)                                                                            \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            PXAssert(#condition, __PRETTY_FUNCTION__, __FILE__, __LINE__, PX_ASSERT_FORMAT_(__VA_ARGS__));    \
    } while (0)

// The format and its arguments as given, or a null format when none is.
#define PX_ASSERT_FORMAT_(...) PX_ASSERT_NO_FORMAT_##__VA_OPT__(GIVEN_) __VA_ARGS__
#define PX_ASSERT_NO_FORMAT_ nullptr
#define PX_ASSERT_NO_FORMAT_GIVEN_
