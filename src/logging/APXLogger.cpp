#include <PXCore/logging/APXLogger.h>

#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/Predicate.h>
#include <PXCore/foundation/Set.h>

const CFStringRef kPXDefaultLoggerName = CFSTR("com.zorpellix.logging.defaultLogger");
const CFStringRef kPXErrorLoggerName = CFSTR("com.zorpellix.logging.errorLogger");

APXLogger::APXLogger() = default;
APXLogger::~APXLogger() = default;

APXLogger* APXLogger::defaultLogger() { return nullptr; }
APXLogger* APXLogger::errorLogger() { return nullptr; }
void APXLogger::resetLogger() {}
bool APXLogger::isLoggingEnabled() { return true; }
void APXLogger::enableLogging() {}
void APXLogger::disableLogging() {}
px::Ref<px::Predicate> APXLogger::filterFromDictionary(const px::Dictionary*) { return nullptr; }
px::Ref<px::Set> APXLogger::destinationsFromDictionary(const px::Dictionary*) { return nullptr; }
px::Ref<APXLogger> APXLogger::initWithDictionary(const px::Dictionary*) { return nullptr; }
void APXLogger::logEvent(const APXLogEvent*) const {}
bool APXLogger::respectsDisabling() const { return true; }
const char* APXLogger::className() const { return "APXLogger"; }
void APXLogger::configureWithDictionary(const px::Dictionary*) {}
px::Ref<px::Predicate> APXLogger::filterForDictionary(const px::Dictionary*) const { return nullptr; }
px::Ref<px::Set> APXLogger::destinationsForDictionary(const px::Dictionary*) const { return nullptr; }
