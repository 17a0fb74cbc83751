// px::Date: a moment in time, as seconds since the reference date
// 2001-01-01 00:00:00 UTC (negative before it). Immutable; may be shared
// between threads.
#pragma once

#include <PXCore/foundation/Object.h>

namespace px {

using TimeInterval = double;

// Seconds from 1970-01-01 to the reference date 2001-01-01 (UTC).
inline constexpr TimeInterval TimeIntervalSince1970AtReferenceDate = 978307200.0;

class Date : public Object {
public:
    // The current time of the system clock.
    static Ref<Date> now();
    static Ref<Date> date() { return now(); }
    static Ref<Date> dateWithTimeIntervalSinceReferenceDate(TimeInterval seconds);
    static Ref<Date> dateWithTimeIntervalSince1970(TimeInterval seconds);

    // The current time as seconds since the reference date.
    static TimeInterval currentTimeIntervalSinceReferenceDate();

    TimeInterval timeIntervalSinceReferenceDate() const { return m_seconds; }
    TimeInterval timeIntervalSince1970() const { return m_seconds + TimeIntervalSince1970AtReferenceDate; }
    // Seconds from `other` to this date; 0 for a null `other`.
    TimeInterval timeIntervalSinceDate(const Date* other) const;

    // Orders by time. Raises "NSInvalidArgumentException" for a null `other`.
    ComparisonResult compare(const Date* other) const;
    bool isEqualToDate(const Date* other) const;

    // "2001-01-01 00:00:00 +0000": the moment in UTC, to the second.
    Ref<String> description() const override;
    // Equal to another Date of exactly the same time.
    bool isEqual(const Object* other) const override;
    HashCode hash() const override;
    const char* className() const override;
    TypeID typeID() const override;
    static TypeID staticTypeID();

private:
    explicit Date(TimeInterval seconds)
        : m_seconds(seconds)
    {
    }

    TimeInterval m_seconds;
};

} // namespace px
