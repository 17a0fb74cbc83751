/*
 * Checks dates as a count of seconds from 2001-01-01 UTC: conversion to and from the Unix epoch,
 * the text form, the current time, ordering and equality. Dates are built from plain numbers, so
 * the expected values do not depend on the clock, except in the test that brackets the current
 * time between two readings of it.
 */
#include <PXCore/foundation/Date.h>
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/String.h>

#include <gtest/gtest.h>

#include <ctime>

namespace {

using px::Date;
using px::Ref;

TEST(DateTest, ReferenceDateAndUnixEpoch)
{
    // 978307200 s between 1970-01-01 and 2001-01-01, both at 00:00 UTC.
    struct Row {
        Ref<Date> date;
        double sinceReference;
        const char* text;
    };
    // The -0.5 row must round down to 23:59:59; cutting off the fraction would give midnight.
    // Halves and quarters are exact in binary, so the intervals can be compared without a
    // tolerance.
    const Row rows[] = {
        { Date::dateWithTimeIntervalSinceReferenceDate(0), 0, "2001-01-01 00:00:00 +0000" },
        { Date::dateWithTimeIntervalSince1970(0), -978307200, "1970-01-01 00:00:00 +0000" },
        { Date::dateWithTimeIntervalSinceReferenceDate(-0.5), -0.5, "2000-12-31 23:59:59 +0000" },
        { Date::dateWithTimeIntervalSince1970(1700000000.25), 1700000000.25 - 978307200, "2023-11-14 22:13:20 +0000" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(row.date->timeIntervalSinceReferenceDate(), row.sinceReference);
        EXPECT_EQ(row.date->description()->utf8(), row.text);
    }
}

TEST(DateTest, NowFollowsTheSystemClock)
{
    // std::time drops the fraction of a second, so the lower bound is already low enough and the
    // upper one needs a second added.
    double before = static_cast<double>(std::time(nullptr));
    Ref<Date> now = Date::now();
    double after = static_cast<double>(std::time(nullptr)) + 1;
    EXPECT_GE(now->timeIntervalSince1970(), before);
    EXPECT_LE(now->timeIntervalSince1970(), after);
}

TEST(DateTest, ComparisonAndEquality)
{
    Ref<Date> early = Date::dateWithTimeIntervalSinceReferenceDate(10);
    Ref<Date> late = Date::dateWithTimeIntervalSinceReferenceDate(10.001);
    EXPECT_EQ(early->compare(late.get()), px::OrderedAscending);
    EXPECT_EQ(late->compare(early.get()), px::OrderedDescending);
    // 10.001 has no exact binary form, so the difference needs a tolerance.
    EXPECT_NEAR(late->timeIntervalSinceDate(early.get()), 0.001, 1e-9);
    // The same moment given from the other epoch: subtracting the offset leaves exactly 10, so
    // equality and hash must match.
    Ref<Date> same = Date::dateWithTimeIntervalSince1970(10 + px::TimeIntervalSince1970AtReferenceDate);
    EXPECT_TRUE(early->isEqual(same.get()));
    EXPECT_EQ(early->hash(), same->hash());
    EXPECT_FALSE(early->isEqual(late.get()));
    // 0.0 and -0.0 compare equal but have different bits, so a hash taken from the raw bits would
    // break the rule that equal dates hash alike.
    EXPECT_TRUE(Date::dateWithTimeIntervalSinceReferenceDate(0)->isEqual(
        Date::dateWithTimeIntervalSinceReferenceDate(-0.0).get()));
    EXPECT_EQ(Date::dateWithTimeIntervalSinceReferenceDate(0)->hash(),
        Date::dateWithTimeIntervalSinceReferenceDate(-0.0)->hash());
    // There is no order relative to a missing date, so comparing with null raises instead of
    // returning a result.
    EXPECT_THROW((void)early->compare(nullptr), px::Exception);
}

} // namespace
