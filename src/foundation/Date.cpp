/*
 * Holds a moment as a floating-point count of seconds from the reference date and converts to and
 * from the 1970 epoch by one constant offset. Ordering, equality and hashing all read that same
 * number, so a change to one has to keep the others in agreement. The text form alone goes through
 * calendar fields, in UTC.
 */
#include <PXCore/foundation/Date.h>

#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/String.h>

#include "TypeIDs.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <ctime>

namespace px {

TimeInterval Date::currentTimeIntervalSinceReferenceDate()
{
    using namespace std::chrono;
    auto sinceEpoch = duration_cast<duration<double>>(system_clock::now().time_since_epoch());
    return sinceEpoch.count() - TimeIntervalSince1970AtReferenceDate;
}

Ref<Date> Date::now() { return adopt(new Date(currentTimeIntervalSinceReferenceDate())); }

Ref<Date> Date::dateWithTimeIntervalSinceReferenceDate(TimeInterval seconds) { return adopt(new Date(seconds)); }

Ref<Date> Date::dateWithTimeIntervalSince1970(TimeInterval seconds)
{
    return adopt(new Date(seconds - TimeIntervalSince1970AtReferenceDate));
}

// A null date gives 0, the same answer as for an equal one.
TimeInterval Date::timeIntervalSinceDate(const Date* other) const { return other ? m_seconds - other->m_seconds : 0; }

ComparisonResult Date::compare(const Date* other) const
{
    if (!other)
        Exception::raise(NSInvalidArgumentException, "-[Date compare:]: nil argument");
    if (m_seconds < other->m_seconds)
        return OrderedAscending;
    if (m_seconds > other->m_seconds)
        return OrderedDescending;
    return OrderedSame;
}

bool Date::isEqualToDate(const Date* other) const { return other && other->m_seconds == m_seconds; }

Ref<String> Date::description() const
{
    // Rounds down, not towards zero: half a second before 1970 is -0.5, which becomes -1 and
    // prints as 23:59:59 on 31 December 1969 instead of midnight the next day.
    double seconds = std::floor(timeIntervalSince1970());
    // time_t covers every year gmtime can print; beyond that the seconds
    // themselves are the most useful text.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 6.7e16)
        return String::withFormat("%g", m_seconds);
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts {};
    if (!gmtime_r(&time, &parts))
        return String::withFormat("%g", m_seconds);
    // tm counts years from 1900 and months from 0, so January 2001 arrives as 101 and 0.
    return String::withFormat("%04d-%02d-%02d %02d:%02d:%02d +0000", parts.tm_year + 1900, parts.tm_mon + 1,
        parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

bool Date::isEqual(const Object* other) const { return isEqualToDate(dynamic_cast<const Date*>(other)); }

HashCode Date::hash() const
{
    // 0.0 and -0.0 are the same moment.
    double seconds = m_seconds == 0 ? 0 : m_seconds;
    // Apart from the two zeros, doubles that compare equal share their bits, so equal dates hash
    // alike.
    return static_cast<HashCode>(std::bit_cast<uint64_t>(seconds));
}

const char* Date::className() const { return "Date"; }

TypeID Date::typeID() const { return TypeIDs::Date; }

TypeID Date::staticTypeID() { return TypeIDs::Date; }

} // namespace px
