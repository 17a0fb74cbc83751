// APXMediaSizeRect: a plain rectangle of four doubles for page and media
// areas, with C functions to make, measure, compare, scale, move and
// intersect rectangles and to convert them to and from a dictionary.
//
// `top` is the smaller and `bottom` the larger vertical coordinate (height is
// bottom - top), `left` the smaller horizontal one (width is right - left).
// Nothing normalises a rectangle: one whose bottom lies above its top has a
// negative height. Rectangles from PPD page sizes are in points; the
// functions carry no unit. Equality and emptiness allow an absolute
// tolerance of 0.0001 per field; everything else computes exactly.
//
// The functions keep no state and may be called from any thread.
#pragma once

#include <PXCore/foundation/CFDictionary.h>
#include <PXCore/foundation/Dictionary.h>

extern "C" {

typedef struct APXMediaSizeRect {
    double top;
    double left;
    double bottom;
    double right;
} APXMediaSizeRect;

// All four fields 0.0.
extern const APXMediaSizeRect kPXMediaSizeRectZero;

APXMediaSizeRect PXMediaSizeRectMake(double top, double left, double bottom, double right);
// right - left.
double PXMediaSizeRectGetWidth(APXMediaSizeRect rect);
// bottom - top.
double PXMediaSizeRectGetHeight(APXMediaSizeRect rect);
// Each field of `a` within 0.0001 of the same field of `b`.
bool PXMediaSizeRectIsEqualToRect(APXMediaSizeRect a, APXMediaSizeRect b);
// Lexicographic order by left, then right, then top, then bottom, compared
// exactly; false for rectangles with four equal fields.
bool PXMediaSizeRectIsLessThanRect(APXMediaSizeRect a, APXMediaSizeRect b);
// Every field within 0.0001 of 0 (a rectangle of zero area elsewhere, such as
// (5, 5, 5, 5), is not empty).
bool PXMediaSizeRectIsEmpty(APXMediaSizeRect rect);
// left and right times `xFactor`, top and bottom times `yFactor`.
APXMediaSizeRect PXMediaSizeRectScale(APXMediaSizeRect rect, double xFactor, double yFactor);
// `xOffset` added to left and right, `yOffset` to top and bottom.
APXMediaSizeRect PXMediaSizeRectOffset(APXMediaSizeRect rect, double xOffset, double yOffset);
// The common area of `a` and `b`. Rectangles that only touch along an edge
// intersect in a degenerate rectangle; rectangles that do not meet give
// kPXMediaSizeRectZero.
APXMediaSizeRect PXMediaSizeRectIntersection(APXMediaSizeRect a, APXMediaSizeRect b);
// The rectangle read from a dictionary with the numbers "top", "left",
// "bottom" and "right": a missing entry reads as 0.0, an entry of another
// kind by its own doubleValue (a numeric string gives its number; a kind
// without one reads as 0.0); other entries are ignored. A null dictionary
// gives kPXMediaSizeRectZero.
APXMediaSizeRect PXMediaSizeRectFromDictionary(CFDictionaryRef dictionary);

} // extern "C"

// The rectangle as an immutable dictionary of four doubles under "top",
// "left", "bottom" and "right"; reads back with PXMediaSizeRectFromDictionary
// to the same rectangle exactly. The caller holds the result, so this one
// function has C++ linkage.
[[nodiscard]] px::Ref<px::Dictionary> PXDictionaryFromPXMediaSizeRect(APXMediaSizeRect rect);
