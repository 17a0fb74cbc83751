/*
 * Media rectangles held as four double edges, with plain functions that build, measure, compare,
 * scale, shift and intersect them by value. Height is bottom minus top, so y grows downwards. A
 * rectangle can also be turned into a dictionary of four numbers and read back; both directions
 * take their keys from the same helpers, so the two sides stay in step.
 */
#include <PXCore/ppd/APXMediaSizeRect.h>

#include <PXCore/foundation/Boolean.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/String.h>

#include <algorithm>
#include <cmath>

namespace {

// Equality and emptiness allow for the rounding of values that went through
// single precision (libcups) or text.
constexpr double tolerance = 0.0001;

// The comparison is strict, and a NaN on either side makes it false, so a rectangle with a NaN
// edge does not even equal itself.
bool withinTolerance(double a, double b) { return std::fabs(a - b) < tolerance; }

px::String* topKey() { return PX_STR("top"); }
px::String* leftKey() { return PX_STR("left"); }
px::String* bottomKey() { return PX_STR("bottom"); }
px::String* rightKey() { return PX_STR("right"); }

// A dictionary entry read as the platform reads it with doubleValue: numbers
// and numeric strings by their value, booleans as 1 or 0; a missing entry or
// a kind without a numeric value as 0.
double fieldValue(const px::Dictionary* dictionary, const px::String* key)
{
    const px::Object* value = dictionary->objectForKey(key);
    // dynamic_cast of a null pointer gives null, so a missing entry falls through the three tests
    // to the final 0.
    if (auto* number = dynamic_cast<const px::Number*>(value))
        return number->doubleValue();
    if (auto* string = dynamic_cast<const px::String*>(value))
        return string->doubleValue();
    if (auto* boolean = dynamic_cast<const px::Boolean*>(value))
        return boolean->value() ? 1.0 : 0.0;
    return 0.0;
}

} // namespace

extern "C" {

const APXMediaSizeRect kPXMediaSizeRectZero = { 0.0, 0.0, 0.0, 0.0 };

APXMediaSizeRect PXMediaSizeRectMake(double top, double left, double bottom, double right)
{
    return APXMediaSizeRect { top, left, bottom, right };
}

double PXMediaSizeRectGetWidth(APXMediaSizeRect rect) { return rect.right - rect.left; }

double PXMediaSizeRectGetHeight(APXMediaSizeRect rect) { return rect.bottom - rect.top; }

bool PXMediaSizeRectIsEqualToRect(APXMediaSizeRect a, APXMediaSizeRect b)
{
    return withinTolerance(a.left, b.left) && withinTolerance(a.right, b.right) && withinTolerance(a.top, b.top)
        && withinTolerance(a.bottom, b.bottom);
}

bool PXMediaSizeRectIsLessThanRect(APXMediaSizeRect a, APXMediaSizeRect b)
{
    // Edges are compared exactly, in the order left, right, top, bottom. A tolerance here would
    // break the transitivity that sorting relies on.
    if (a.left != b.left)
        return a.left < b.left;
    if (a.right != b.right)
        return a.right < b.right;
    if (a.top != b.top)
        return a.top < b.top;
    return a.bottom < b.bottom;
}

// Emptiness means four edges near zero, not a lack of area: { 10, 10, 10, 50 } has no height but
// is not empty.
bool PXMediaSizeRectIsEmpty(APXMediaSizeRect rect) { return PXMediaSizeRectIsEqualToRect(rect, kPXMediaSizeRectZero); }

// Scales about the origin, so the position moves along with the size: with xFactor 2 and yFactor
// 0.5, { 10, 20, 30, 40 } becomes { 5, 40, 15, 80 }.
APXMediaSizeRect PXMediaSizeRectScale(APXMediaSizeRect rect, double xFactor, double yFactor)
{
    return APXMediaSizeRect { rect.top * yFactor, rect.left * xFactor, rect.bottom * yFactor, rect.right * xFactor };
}

APXMediaSizeRect PXMediaSizeRectOffset(APXMediaSizeRect rect, double xOffset, double yOffset)
{
    return APXMediaSizeRect { rect.top + yOffset, rect.left + xOffset, rect.bottom + yOffset, rect.right + xOffset };
}

APXMediaSizeRect PXMediaSizeRectIntersection(APXMediaSizeRect a, APXMediaSizeRect b)
{
    // Strict comparisons: rectangles that share an edge still meet.
    if (b.top > a.bottom || b.bottom < a.top || b.left > a.right || b.right < a.left)
        return kPXMediaSizeRectZero;
    // The inner edge wins on each side: { 0, 0, 10, 10 } and { 5, 5, 20, 20 } give { 5, 5, 10, 10
    // }.
    return APXMediaSizeRect { std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
        std::min(a.right, b.right) };
}

APXMediaSizeRect PXMediaSizeRectFromDictionary(CFDictionaryRef dictionary)
{
    if (!dictionary)
        return kPXMediaSizeRectZero;
    return APXMediaSizeRect { fieldValue(dictionary, topKey()), fieldValue(dictionary, leftKey()),
        fieldValue(dictionary, bottomKey()), fieldValue(dictionary, rightKey()) };
}

} // extern "C"

px::Ref<px::Dictionary> PXDictionaryFromPXMediaSizeRect(APXMediaSizeRect rect)
{
    // The entry list below takes raw pointers, so these locals keep the numbers alive until the
    // dictionary is made.
    px::Ref<px::Number> top = px::Number::numberWithDouble(rect.top);
    px::Ref<px::Number> left = px::Number::numberWithDouble(rect.left);
    px::Ref<px::Number> bottom = px::Number::numberWithDouble(rect.bottom);
    px::Ref<px::Number> right = px::Number::numberWithDouble(rect.right);
    return px::Dictionary::dictionaryWithEntries({ { topKey(), top.get() }, { leftKey(), left.get() },
        { bottomKey(), bottom.get() }, { rightKey(), right.get() } });
}
