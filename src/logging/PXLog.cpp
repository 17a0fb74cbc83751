#include <PXCore/logging/PXLog.h>

#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/String.h>
#include <PXCore/foundation/Thread.h>
#include <PXCore/logging/APXLogEvent.h>
#include <PXCore/logging/APXLogger.h>

#include <cstdarg>
#include <exception>

namespace {

// The formatted text, or null for a null format. An exception from an
// argument's description is handed back in `failure` rather than thrown, so
// that the caller still reaches its va_end before passing it on.
px::Ref<px::String> formatted(CFStringRef format, va_list arguments, std::exception_ptr& failure) noexcept
{
    if (!format)
        return nullptr;
    try {
        return px::String::withFormatArguments(format, arguments);
    } catch (...) {
        failure = std::current_exception();
        return nullptr;
    }
}

// Hands `event` to `logger`, which is held meanwhile: a formatter that resets
// the thread's loggers must not destroy the one at work.
void logWith(px::Ref<APXLogger> logger, APXLogEvent* event)
{
    if (logger)
        logger->logEvent(event);
}

} // namespace

bool PXIsLoggingEnabled(void) { return APXLogger::isLoggingEnabled(); }

void PXEnableLogging(void) { APXLogger::enableLogging(); }

void PXDisableLogging(void) { APXLogger::disableLogging(); }

// Not inlined: the call depth is measured from this function's own frame, so
// PXLog, which calls it, logs one level deeper than a direct call from the
// same place, as every other extra frame does.
__attribute__((noinline)) void PXLogMessage(const char* functionName, CFStringRef message)
{
    if (!functionName)
        return;
    // The stack's return addresses from here out: this function's, its
    // caller's, and so on to the thread's start. The level is their count
    // less two, never below 0.
    size_t depth = px::Thread::callStackReturnAddresses().size();
    auto indentLevel = static_cast<uint32_t>(depth > 2 ? depth - 2 : 0);
    // Bytes that are not UTF-8 give no name; the line then shows "(null)".
    px::Ref<px::String> name = px::String::withUTF8(functionName);
    px::Ref<APXLogEvent> event = APXLogEvent::eventWithMessage(message, name.get(), indentLevel);
    logWith(APXLogger::defaultLogger(), event.get());
}

void PXLog(const char* functionName, CFStringRef format, ...)
{
    // Before anything else, so that a disabled call formats nothing.
    if (!APXLogger::isLoggingEnabled() || !functionName)
        return;
    std::exception_ptr failure;
    va_list arguments;
    va_start(arguments, format);
    px::Ref<px::String> message = formatted(format, arguments, failure);
    va_end(arguments);
    if (failure)
        std::rethrow_exception(failure);
    PXLogMessage(functionName, message.get());
}

void PXLogException(const px::Exception* exception)
{
    if (!exception)
        return;
    px::Ref<APXLogEvent> event = APXLogEvent::eventWithException(*exception);
    logWith(APXLogger::defaultLogger(), event.get());
}

void PXAssert(const char* condition, const char* functionName, const char* fileName, int32_t line, CFStringRef format, ...)
{
    // A detail whose formatting raises is left out: the assertion failure is
    // what the caller must get.
    std::exception_ptr failedDetail;
    va_list arguments;
    va_start(arguments, format);
    px::Ref<px::String> detail = formatted(format, arguments, failedDetail);
    va_end(arguments);

    px::Ref<px::String> name = functionName ? px::String::withUTF8(functionName) : nullptr;
    px::Ref<px::String> normalizedName = APXLogEvent::functionNameForFunctionName(name.get());
    px::Ref<px::String> reason = px::String::withFormat(
        "*** Assertion failure: (%s) in %@, %s:%d", condition, normalizedName.get(), fileName, static_cast<int>(line));
    if (detail)
        reason = px::String::withFormat("%@ -- %@", reason.get(), detail.get());
    px::Exception failure(px::String::withUTF8(px::NSInternalInconsistencyException), reason);

    // The failure goes on record before it is raised, so that it is logged
    // even when nobody catches it. Should the logging itself raise, the
    // assertion is still what the caller gets.
    try {
        PXLogException(&failure);
    } catch (const px::Exception&) {
    }
    throw failure;
}

void PXCUPSLog(CFStringRef prefix, CFStringRef format, ...)
{
    std::exception_ptr failure;
    va_list arguments;
    va_start(arguments, format);
    px::Ref<px::String> message = formatted(format, arguments, failure);
    va_end(arguments);
    if (failure)
        std::rethrow_exception(failure);
    px::Ref<const px::String> text = prefix ? prefix : px::String::empty();
    if (message)
        text = text->stringByAppendingString(message.get());
    px::Ref<APXLogEvent> event = APXLogEvent::eventWithMessage(text.get());
    logWith(APXLogger::errorLogger(), event.get());
}

void PXCUPSLogException(const px::Exception* exception)
{
    if (!exception)
        return;
    px::Ref<APXLogEvent> event = APXLogEvent::eventWithException(*exception);
    logWith(APXLogger::errorLogger(), event.get());
}
