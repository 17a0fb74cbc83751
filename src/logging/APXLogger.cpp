#include <PXCore/logging/APXLogger.h>

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Boolean.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/Predicate.h>
#include <PXCore/foundation/ProcessInfo.h>
#include <PXCore/foundation/PropertyList.h>
#include <PXCore/foundation/Set.h>
#include <PXCore/foundation/Thread.h>
#include <PXCore/logging/APXLogDestination.h>
#include <PXCore/logging/APXLogEvent.h>

#include "LogCast.h"

#include <atomic>

const CFStringRef kPXDefaultLoggerName = CFSTR("com.zorpellix.pxcore.default-logger");
const CFStringRef kPXErrorLoggerName = CFSTR("com.zorpellix.pxcore.error-logger");

namespace {

// The process-wide switch. Not an entry of the main thread's dictionary,
// which is not safe to change from other threads, but an atomic of its own:
// every change is one store, and the check that every event makes is one
// load, without a lock. Constant-initialised, so it is valid before any
// static initialiser runs.
constinit std::atomic<bool> loggingDisabled {false};

// Where the user's configuration lives, below the home directory.
px::String* configurationFilePath() { return PX_STR("/Library/Logs/ZorPellixLogging.plist"); }

px::String* filterKey() { return PX_STR("filter"); }
px::String* destinationsKey() { return PX_STR("destinations"); }
px::String* respectsDisablingKey() { return PX_STR("respectsDisabling"); }

// The value under `key` when it is of class T; a value of any other class
// counts as absent, so that a wrong type in the configuration file never
// reaches code that expects the right one.
template <typename T> T* valueOfClass(const px::Dictionary* dictionary, const px::String* key)
{
    return dictionary ? dynamic_cast<T*>(dictionary->objectForKey(key)) : nullptr;
}

// The configuration dictionary, or null when there is no home directory or
// no readable property-list file with a dictionary at its root.
px::Ref<px::Dictionary> readConfiguration()
{
    px::Ref<px::String> home = px::ProcessInfo::homeDirectory();
    if (!home)
        return nullptr;
    px::Ref<px::String> path = home->stringByAppendingPathComponent(configurationFilePath());
    return px::PropertyList::dictionaryWithContentsOfFile(path.get());
}

// The fixed configuration of every error logger: bare lines on standard
// error, whatever the switch says.
px::Ref<px::Dictionary> errorLoggerAttributes()
{
    px::Ref<px::Dictionary> destination = APXLogDestination::errorDestinationDictionary();
    px::Ref<px::Array> destinations = destination ? px::Array::arrayWithObjects({destination.get()}) : px::Array::array();
    return px::Dictionary::dictionaryWithEntries({
        {destinationsKey(), destinations.get()},
        {respectsDisablingKey(), px::Boolean::falseValue()},
    });
}

// The logger cached under `key` in the calling thread's dictionary, made
// with `makeLogger` when there is none yet (or when something else was put
// under the key).
template <typename MakeLogger> APXLogger* threadLogger(const px::String* key, MakeLogger makeLogger)
{
    px::Dictionary* threadValues = px::Thread::currentThread()->threadDictionary();
    if (auto* logger = pxlogging::fastDowncast<APXLogger>(threadValues->objectForKey(key)))
        return logger;
    px::Ref<APXLogger> logger = makeLogger();
    threadValues->setObject(logger.get(), key);
    return logger.get();
}

} // namespace

APXLogger::APXLogger() = default;

APXLogger::~APXLogger() = default;

APXLogger* APXLogger::defaultLogger()
{
    return threadLogger(kPXDefaultLoggerName, [] {
        px::Ref<px::Dictionary> configuration = readConfiguration();
        return initWithDictionary(configuration.get());
    });
}

APXLogger* APXLogger::errorLogger()
{
    return threadLogger(kPXErrorLoggerName, [] {
        px::Ref<px::Dictionary> attributes = errorLoggerAttributes();
        return initWithDictionary(attributes.get());
    });
}

void APXLogger::resetLogger() { px::Thread::currentThread()->threadDictionary()->removeObjectForKey(kPXDefaultLoggerName); }

bool APXLogger::isLoggingEnabled() { return !loggingDisabled.load(std::memory_order_acquire); }

void APXLogger::enableLogging() { loggingDisabled.store(false, std::memory_order_release); }

void APXLogger::disableLogging() { loggingDisabled.store(true, std::memory_order_release); }

px::Ref<px::Predicate> APXLogger::filterFromDictionary(const px::Dictionary* attributes)
{
    px::String* text = valueOfClass<px::String>(attributes, filterKey());
    if (!text)
        return nullptr;
    // The text comes from a file, so it is parsed with an (empty) argument
    // array: a stray substitution such as "%@" raises instead of reading a
    // C argument that was never passed. A text that does not parse counts
    // as no filter, like a filter entry of the wrong type.
    try {
        return px::Predicate::predicateWithFormatArgumentArray(text, nullptr);
    } catch (const px::Exception&) {
        return nullptr;
    }
}

px::Ref<px::Set> APXLogger::destinationsFromDictionary(const px::Dictionary* attributes)
{
    px::Ref<px::Set> destinations = px::Set::mutableSet();
    if (px::Array* entries = valueOfClass<px::Array>(attributes, destinationsKey())) {
        for (px::Object* entry : *entries) {
            auto* destinationAttributes = dynamic_cast<px::Dictionary*>(entry);
            if (!destinationAttributes)
                continue;
            px::Ref<APXLogDestination> destination = APXLogDestination::destinationWithDictionary(destinationAttributes);
            // Of two entries with one URL the first one stays, with its
            // formatter and size limit.
            if (destination && !destinations->containsObject(destination.get()))
                destinations->addObject(destination.get());
        }
    }
    if (!destinations->isEmpty())
        return destinations->copy();

    px::Ref<px::Dictionary> defaultAttributes = APXLogDestination::defaultDestinationDictionary();
    px::Ref<APXLogDestination> destination = APXLogDestination::destinationWithDictionary(defaultAttributes.get());
    if (!destination)
        return nullptr;
    return px::Set::setWithObjects({destination.get()});
}

px::Ref<APXLogger> APXLogger::initWithDictionary(const px::Dictionary* attributes)
{
    px::Ref<APXLogger> logger = px::adopt(new APXLogger);
    logger->initialize(attributes);
    return logger;
}

void APXLogger::initialize(const px::Dictionary* attributes)
{
    m_filter = filterFromDictionaryOfClass(attributes);
    m_destinations = destinationsFromDictionaryOfClass(attributes);
    m_attributes = attributes;
}

px::Ref<px::Predicate> APXLogger::filterFromDictionaryOfClass(const px::Dictionary* attributes) const
{
    return filterFromDictionary(attributes);
}

px::Ref<px::Set> APXLogger::destinationsFromDictionaryOfClass(const px::Dictionary* attributes) const
{
    return destinationsFromDictionary(attributes);
}

bool APXLogger::respectsDisabling() const
{
    px::Object* value = m_attributes ? m_attributes->objectForKey(respectsDisablingKey()) : nullptr;
    if (auto* boolean = dynamic_cast<px::Boolean*>(value))
        return boolean->boolValue();
    if (auto* number = dynamic_cast<px::Number*>(value))
        return number->boolValue();
    if (auto* text = dynamic_cast<px::String*>(value))
        return text->boolValue();
    return true;
}

void APXLogger::logEvent(APXLogEvent* event) const
{
    if (!event)
        return;
    // The switch first: it is one load, and most events pass it.
    if (!isLoggingEnabled() && respectsDisabling())
        return;
    // Held for the whole call, so that a formatter that changes this
    // logger's fields cannot pull them away while they are in use.
    px::Ref<px::Predicate> filter = m_filter;
    if (filter) {
        // A filter that cannot be evaluated against the event (one that reads
        // a key events do not have, say) does not hold for it.
        try {
            if (!filter->evaluateWithObject(event))
                return;
        } catch (const px::Exception&) {
            return;
        }
    }
    px::Ref<px::Set> destinations = m_destinations;
    if (!destinations)
        return;
    destinations->forEach([event](px::Object* object) {
        if (auto* destination = pxlogging::fastDowncast<APXLogDestination>(object))
            destination->sendEvent(event);
    });
}

void APXLogger::setFilter(px::Predicate* filter) { m_filter = filter; }

void APXLogger::setDestinations(px::Set* destinations) { m_destinations = destinations; }

void APXLogger::setAttributes(const px::Dictionary* attributes) { m_attributes = attributes; }

const char* APXLogger::className() const { return "APXLogger"; }
