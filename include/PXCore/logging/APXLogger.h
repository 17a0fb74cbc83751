// APXLogger: decides whether a log event is written and hands it to each of
// its destinations.
//
// Every thread has two loggers of its own, made on first use and kept in the
// thread's dictionary (px::Thread::threadDictionary):
//   - the default logger, configured by the user's logging configuration
//     file "~/Library/Logs/ZorPellixLogging.plist", read once per logger;
//   - the error logger, fixed: bare lines on standard error, deaf to the
//     process-wide switch, no filter.
//
// Configuration (a property-list dictionary; keys are case-sensitive):
//   "filter"             string: a predicate (px::Predicate) that an event
//                        must satisfy to be written
//   "destinations"       array of destination dictionaries (APXLogDestination)
//   "respectsDisabling"  boolean, number or numeric string: whether the
//                        process-wide switch silences the logger (default true)
// A value of the wrong type counts as absent. A filter text that does not
// parse counts as no filter; a filter that raises while it is evaluated
// against an event drops that event. Neither ever makes a logging call fail.
//
// The process-wide switch (disableLogging / enableLogging) is one atomic
// flag: any thread may read or change it while others log, and a change is
// seen by every thread from its next event on.
//
// Threads: the class operations act on the calling thread's loggers, and a
// logger is meant to be used by the thread that made it. The switch
// operations are safe from any thread.
#pragma once

#include <PXCore/foundation/CFString.h>
#include <PXCore/foundation/Object.h>

class APXLogEvent;

namespace px {
class Dictionary;
class Predicate;
class Set;
} // namespace px

extern "C" {

// Keys of the thread dictionary under which a thread's loggers are kept:
//   kPXDefaultLoggerName  "com.zorpellix.pxcore.default-logger"
//   kPXErrorLoggerName    "com.zorpellix.pxcore.error-logger"
// Immortal strings, valid once the library's static initialisation has run.
extern const CFStringRef kPXDefaultLoggerName;
extern const CFStringRef kPXErrorLoggerName;

} // extern "C"

class APXLogger : public px::Object {
public:
    ~APXLogger() override;

    // ---- The calling thread's loggers ---------------------------------------
    // The calling thread's default logger, made on first use from the
    // configuration file under the home directory (px::ProcessInfo::
    // homeDirectory). Lent: it lives until the thread ends or resetLogger()
    // runs on this thread. Never null.
    static APXLogger* defaultLogger();
    // The calling thread's error logger, made on first use. Lent: it lives
    // until the thread ends. Never null.
    static APXLogger* errorLogger();
    // Forgets the calling thread's default logger, so that the next
    // defaultLogger() reads the configuration file again. Other threads'
    // loggers and this thread's error logger stay as they are.
    static void resetLogger();

    // ---- The process-wide switch ----------------------------------------------
    // Safe from any thread; reading the switch takes no lock. Repeated calls
    // are harmless: the switch has two states and no count.
    static bool isLoggingEnabled();
    static void enableLogging();
    static void disableLogging();

    // ---- Configuration ----------------------------------------------------------
    // The predicate of the "filter" string of `attributes`; null when
    // `attributes` is null, the entry is absent or not a string, or its text
    // does not parse.
    [[nodiscard]] static px::Ref<px::Predicate> filterFromDictionary(const px::Dictionary* attributes);
    // An immutable set of the destinations described by the "destinations"
    // array of `attributes`, in order, leaving out elements that are not
    // dictionaries or give no destination, and later ones equal to an earlier
    // one (same URL). When none is left: a set of the one default destination
    // (APXLogDestination::defaultDestinationDictionary), or null when even that
    // cannot be made.
    [[nodiscard]] static px::Ref<px::Set> destinationsFromDictionary(const px::Dictionary* attributes);

    // A logger configured by `attributes` (may be null: no filter, the
    // default destination, respects the switch). Never null.
    [[nodiscard]] static px::Ref<APXLogger> initWithDictionary(const px::Dictionary* attributes);

    // ---- Logging ------------------------------------------------------------------
    // Writes `event` to every destination, unless the switch is off and the
    // logger respects it, or the filter does not hold for it (or raises). A
    // null event, and a logger without destinations, write nothing.
    void logEvent(APXLogEvent* event) const;

    // The boolean value of the "respectsDisabling" entry of attributes(): a
    // boolean, a number (nonzero is true) or a string (px::String::boolValue);
    // true when the entry is absent or of another type.
    bool respectsDisabling() const;

    // ---- Fields ---------------------------------------------------------------------
    // Lent; null when absent. The setters retain their argument (null clears).
    px::Predicate* filter() const { return m_filter.get(); }
    void setFilter(px::Predicate* filter);
    // A set of APXLogDestination objects; elements of other classes are skipped
    // when logging.
    px::Set* destinations() const { return m_destinations.get(); }
    void setDestinations(px::Set* destinations);
    // The dictionary the logger was made from, kept whole.
    const px::Dictionary* attributes() const { return m_attributes.get(); }
    void setAttributes(const px::Dictionary* attributes);

    const char* className() const override;

protected:
    APXLogger();

    // Fills in a new logger from `attributes`; what initWithDictionary() does
    // after making the object. A subclass's own creation function makes its
    // object and calls this, so that its filterFromDictionaryOfClass() and
    // destinationsFromDictionaryOfClass() are the ones used.
    void initialize(const px::Dictionary* attributes);

    // filterFromDictionary() and destinationsFromDictionary() of the
    // receiver's class: a subclass may replace them.
    virtual px::Ref<px::Predicate> filterFromDictionaryOfClass(const px::Dictionary* attributes) const;
    virtual px::Ref<px::Set> destinationsFromDictionaryOfClass(const px::Dictionary* attributes) const;

private:
    px::Ref<px::Predicate> m_filter;
    px::Ref<px::Set> m_destinations;
    px::Ref<const px::Dictionary> m_attributes;
};
