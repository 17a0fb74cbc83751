/*
 * Implements an ordered array of opaque pointers whose ownership, equality and description are
 * governed by a set of callbacks stored with it. Methods that take objects reject null and then
 * use the value methods, which accept any pointer. Insertions, replacements and most removals end
 * in replaceValues, which fixes the order of retaining, editing and releasing; sorting and
 * exchanging only move pointers and leave reference counts alone. Mutators raise on an immutable
 * array, and bad indices or ranges raise as well. The C functions at the end test the same
 * conditions first, and return null, zero, false or not-found, or do nothing, instead of raising.
 */
#include <PXCore/foundation/Array.h>

#include <PXCore/foundation/CFArray.h>
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/String.h>

#include "ContainerSupport.h"
#include "TypeIDs.h"

#include <algorithm>

// The callbacks for arrays of objects: elements are retained while stored and compared with
// CFEqual. The methods that take or return Object pointers assume elements of this kind.
extern "C" const CFArrayCallBacks kCFTypeArrayCallBacks = {
    0,
    px::ContainerSupport::retainObject,
    px::ContainerSupport::releaseObject,
    CFCopyDescription,
    CFEqual,
};

namespace px {

// The callbacks are copied, so the caller's structure need not outlive the array. Passing null
// leaves all of them empty: values are then stored as bare pointers, never retained or released,
// and are equal only when identical.
Array::Array(bool isMutable, const CFArrayCallBacks* callBacks)
    : m_callBacks(callBacks ? *callBacks : CFArrayCallBacks {})
    , m_mutable(isMutable)
{
}

Array::~Array()
{
    for (const void* value : m_values)
        releaseValue(value);
}

// ---- Creation -----------------------------------------------------------------

Ref<Array> Array::array() { return adopt(new Array(false, &kCFTypeArrayCallBacks)); }

Ref<Array> Array::arrayWithObjects(std::initializer_list<Object*> objects)
{
    return arrayWithObjects(objects.begin(), static_cast<Index>(objects.size()));
}

Ref<Array> Array::arrayWithObjects(Object* const* objects, Index count)
{
    if (count < 0 || (!objects && count > 0))
        Exception::raise(NSInvalidArgumentException, "Array: no objects for count %ld", count);
    // Gathers plain pointers first and retains nothing yet, so a null found halfway through can
    // raise without leaving references behind. It also converts the elements to the pointer type
    // that arrayWithValues expects.
    std::vector<const void*> values;
    values.reserve(static_cast<size_t>(count));
    for (Index index = 0; index < count; ++index) {
        raiseIfNull(objects[index]);
        values.push_back(objects[index]);
    }
    return arrayWithValues(values.data(), count, &kCFTypeArrayCallBacks);
}

// Keeps the callbacks of the other array and makes a new object even when that array is immutable,
// unlike copy. Null gives an empty array of objects.
Ref<Array> Array::arrayWithArray(const Array* other)
{
    return other ? arrayWithValues(other->m_values.data(), other->count(), &other->m_callBacks) : array();
}

Ref<Array> Array::mutableArray(Index capacity) { return mutableArrayWithCallBacks(&kCFTypeArrayCallBacks, capacity); }

Ref<Array> Array::arrayWithValues(const void* const* values, Index count, const CFArrayCallBacks* callBacks)
{
    if (count < 0 || (!values && count > 0))
        Exception::raise(NSInvalidArgumentException, "Array: no values for count %ld", count);
    Ref<Array> array = adopt(new Array(false, callBacks));
    array->m_values.reserve(static_cast<size_t>(count));
    // What gets stored is the pointer returned by the retain callback, which may differ from the
    // one passed in. The space reserved above means that no push has to reallocate.
    for (Index index = 0; index < count; ++index)
        array->m_values.push_back(array->retainValue(values[index]));
    return array;
}

// The capacity only reserves memory and does not limit growth; zero or a negative number reserves
// nothing.
Ref<Array> Array::mutableArrayWithCallBacks(const CFArrayCallBacks* callBacks, Index capacity)
{
    Ref<Array> array = adopt(new Array(true, callBacks));
    if (capacity > 0)
        array->m_values.reserve(static_cast<size_t>(capacity));
    return array;
}

Ref<Array> Array::copy() const
{
    // An immutable array cannot change, so it can stand as its own copy. A mutable one is copied
    // into a new immutable array, which later changes to this one do not reach.
    if (!m_mutable)
        return const_cast<Array*>(this);
    return arrayWithValues(m_values.data(), count(), &m_callBacks);
}

Ref<Array> Array::mutableCopy() const
{
    Ref<Array> array = mutableArrayWithCallBacks(&m_callBacks, count());
    // Appending goes through replaceValues, so the copy holds its own reference to the elements.
    array->appendArray(this, Range { 0, count() });
    return array;
}

// ---- Objects --------------------------------------------------------------------

Object* Array::objectAtIndex(Index index) const { return const_cast<Object*>(objectFromCF(valueAtIndex(index))); }

// An empty array gives null here, whereas objectAtIndex would raise.
Object* Array::firstObject() const { return m_values.empty() ? nullptr : objectAtIndex(0); }

Object* Array::lastObject() const { return m_values.empty() ? nullptr : objectAtIndex(count() - 1); }

// A null object is answered at once, so the equality callback is not called with null from here.
Index Array::indexOfObject(const Object* object) const
{
    return object ? firstIndexOfValue(Range { 0, count() }, object) : NotFound;
}

// Compares addresses only and bypasses the equality callback, so an equal but distinct object is
// not found.
Index Array::indexOfObjectIdenticalTo(const Object* object) const
{
    auto found = std::find(m_values.begin(), m_values.end(), object);
    return found == m_values.end() ? NotFound : static_cast<Index>(found - m_values.begin());
}

bool Array::containsObject(const Object* object) const { return indexOfObject(object) != NotFound; }

void Array::addObject(Object* object)
{
    raiseIfNull(object);
    appendValue(object);
}

void Array::addObjectsFromArray(const Array* other)
{
    if (other)
        appendArray(other, Range { 0, other->count() });
}

// The index may equal the count, which appends the object.
void Array::insertObject(Object* object, Index index)
{
    raiseIfNull(object);
    insertValueAtIndex(index, object);
}

void Array::replaceObjectAtIndex(Index index, Object* object)
{
    raiseIfNull(object);
    raiseIfImmutable();
    // This check is stricter than the one in setValueAtIndex, which takes an index equal to the
    // count as a request to append.
    checkIndex(index, count() - 1);
    setValueAtIndex(index, object);
}

void Array::removeObjectAtIndex(Index index) { removeValueAtIndex(index); }

void Array::removeLastObject()
{
    raiseIfImmutable();
    // An empty array is left as it is; without this test the index would be -1 and raise.
    if (!m_values.empty())
        removeValueAtIndex(count() - 1);
}

// Removes each element equal to the object, not just the first.
void Array::removeObject(const Object* object)
{
    raiseIfImmutable();
    if (!object)
        return;
    // Releases wait until the erasing is done. The object passed in may be kept alive by this
    // array alone, and freeing it at its first match would break the comparisons that follow.
    std::vector<const void*> removed;
    std::erase_if(m_values, [&](const void* value) {
        if (!valuesEqual(value, object))
            return false;
        removed.push_back(value);
        return true;
    });
    for (const void* value : removed)
        releaseValue(value);
}

void Array::removeAllObjects() { removeAllValues(); }

void Array::sortUsingComparator(const Comparator& comparator)
{
    raiseIfImmutable();
    // Sorted in a copy: a comparator that raises leaves the array as it was
    // instead of half-merged.
    std::vector<const void*> sorted = m_values;
    // The sort is stable, so elements that compare as the same keep their relative order. Only
    // OrderedAscending puts a before b, which gives the strict ordering that std::stable_sort
    // requires.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const void* a, const void* b) {
        return comparator(const_cast<Object*>(objectFromCF(a)), const_cast<Object*>(objectFromCF(b)))
            == OrderedAscending;
    });
    // The sorted copy holds the same pointers, so the references move over with them and nothing
    // is retained or released.
    m_values.swap(sorted);
}

// Works on immutable arrays too, since the sorting is done in a mutable copy. Clearing the flag
// afterwards makes that copy immutable without copying it a second time.
Ref<Array> Array::sortedArrayUsingComparator(const Comparator& comparator) const
{
    Ref<Array> sorted = mutableCopy();
    sorted->sortUsingComparator(comparator);
    sorted->m_mutable = false;
    return sorted;
}

// Two strings or two numbers are compared by their own rules. Other pairs, such as a string and a
// number, are compared by their descriptions.
Ref<Array> Array::sortedArrayUsingCompare() const
{
    return sortedArrayUsingComparator([](Object* a, Object* b) {
        auto aString = dynamic_cast<String*>(a);
        auto bString = dynamic_cast<String*>(b);
        if (aString && bString)
            return aString->compare(bString);
        auto aNumber = dynamic_cast<Number*>(a);
        auto bNumber = dynamic_cast<Number*>(b);
        if (aNumber && bNumber)
            return aNumber->compare(bNumber);
        return a->description()->compare(b->description().get());
    });
}

// Numbers get no special treatment here and are ordered as text, so one described as "10" comes
// before one described as "9".
Ref<Array> Array::sortedArrayUsingCaseInsensitiveCompare() const
{
    return sortedArrayUsingComparator([](Object* a, Object* b) {
        auto aString = dynamic_cast<String*>(a);
        auto bString = dynamic_cast<String*>(b);
        if (aString && bString)
            return aString->caseInsensitiveCompare(bString);
        return a->description()->caseInsensitiveCompare(b->description().get());
    });
}

// The separator goes in front of each element except the first; a null separator joins the
// descriptions directly. An empty array gives an empty string.
Ref<String> Array::componentsJoinedByString(const String* separator) const
{
    Ref<String> joined = String::mutableString();
    for (Index index = 0; index < count(); ++index) {
        if (index > 0 && separator)
            joined->appendString(separator);
        joined->appendString(objectAtIndex(index)->description().get());
    }
    return joined->copy();
}

// ---- Values ---------------------------------------------------------------------------

const void* Array::valueAtIndex(Index index) const
{
    // For an empty array the limit is -1, so any index raises.
    checkIndex(index, count() - 1);
    return m_values[static_cast<size_t>(index)];
}

// The buffer must have room for range.length pointers. They are copied without being retained, so
// they stay valid only as long as something else keeps the values alive. A null buffer is accepted
// for an empty range.
void Array::getValues(Range range, const void** values) const
{
    checkRange(range);
    if (!values && range.length > 0)
        Exception::raise(NSInvalidArgumentException, "Array: no buffer for %ld values", range.length);
    std::copy_n(m_values.begin() + range.location, range.length, values);
}

// The result counts from the start of the array, not of the range: a match on the first element of
// range {2, 3} returns 2.
Index Array::firstIndexOfValue(Range range, const void* value) const
{
    checkRange(range);
    for (Index index = range.location; index < range.location + range.length; ++index) {
        if (valuesEqual(m_values[static_cast<size_t>(index)], value))
            return index;
    }
    return NotFound;
}

Index Array::lastIndexOfValue(Range range, const void* value) const
{
    checkRange(range);
    // The index must be signed: for a range starting at 0 the loop ends when it reaches -1. An
    // empty range such as {4, 0} starts at 3 and ends at once.
    for (Index index = range.location + range.length - 1; index >= range.location; --index) {
        if (valuesEqual(m_values[static_cast<size_t>(index)], value))
            return index;
    }
    return NotFound;
}

bool Array::containsValue(Range range, const void* value) const { return firstIndexOfValue(range, value) != NotFound; }

Index Array::countOfValue(Range range, const void* value) const
{
    checkRange(range);
    auto first = m_values.begin() + range.location;
    return std::count_if(first, first + range.length, [&](const void* element) { return valuesEqual(element, value); });
}

// The range is checked once, before the loop, so the applier must not shorten the array while it
// runs.
void Array::applyFunction(Range range, CFArrayApplierFunction applier, void* context) const
{
    checkRange(range);
    if (!applier)
        return;
    for (Index index = range.location; index < range.location + range.length; ++index)
        applier(m_values[static_cast<size_t>(index)], context);
}

void Array::appendValue(const void* value) { insertValueAtIndex(count(), value); }

// An index equal to the count is valid and appends. The zero-length range makes replaceValues
// insert without removing anything.
void Array::insertValueAtIndex(Index index, const void* value)
{
    raiseIfImmutable();
    checkIndex(index, count());
    replaceValues(Range { index, 0 }, &value, 1);
}

void Array::setValueAtIndex(Index index, const void* value)
{
    raiseIfImmutable();
    checkIndex(index, count());
    // With three elements, index 1 gives the range {1, 1} and replaces one value, while index 3
    // gives {3, 0} and appends.
    replaceValues(Range { index, index == count() ? 0 : 1 }, &value, 1);
}

void Array::removeValueAtIndex(Index index)
{
    raiseIfImmutable();
    checkIndex(index, count() - 1);
    replaceValues(Range { index, 1 }, nullptr, 0);
}

void Array::removeAllValues()
{
    raiseIfImmutable();
    replaceValues(Range { 0, count() }, nullptr, 0);
}

// Swaps a range for any number of new values, so it serves for inserting, replacing and deleting.
// With [a, b, c, d], the range {1, 2} and the single value x, the result is [a, x, d].
void Array::replaceValues(Range range, const void* const* newValues, Index newCount)
{
    raiseIfImmutable();
    checkRange(range);
    if (newCount < 0 || (!newValues && newCount > 0))
        Exception::raise(NSInvalidArgumentException, "Array: no values for count %ld", newCount);
    // Retain the new values before anything is released (a value may be
    // replaced by itself), and release the old ones only when the array is
    // consistent again, since a release may run arbitrary destructors.
    std::vector<const void*> incoming;
    incoming.reserve(static_cast<size_t>(newCount));
    for (Index index = 0; index < newCount; ++index)
        incoming.push_back(retainValue(newValues[index]));
    auto first = m_values.begin() + range.location;
    std::vector<const void*> outgoing(first, first + range.length);
    // Erasing invalidates the old iterator; the one returned marks the gap where the new values
    // belong.
    first = m_values.erase(first, first + range.length);
    m_values.insert(first, incoming.begin(), incoming.end());
    for (const void* value : outgoing)
        releaseValue(value);
}

// The range refers to the other array. The appended values are retained through this array's
// callbacks, which may differ from those of the other.
void Array::appendArray(const Array* other, Range otherRange)
{
    raiseIfImmutable();
    if (!other)
        return;
    other->checkRange(otherRange);
    // Copied first: `other` may be this array.
    std::vector<const void*> values(other->m_values.begin() + otherRange.location,
        other->m_values.begin() + otherRange.location + otherRange.length);
    replaceValues(Range { count(), 0 }, values.data(), static_cast<Index>(values.size()));
}

void Array::exchangeValuesAtIndices(Index index1, Index index2)
{
    raiseIfImmutable();
    checkIndex(index1, count() - 1);
    checkIndex(index2, count() - 1);
    // Both pointers stay in the array, so no reference count changes. Equal indices leave it as it
    // was.
    std::swap(m_values[static_cast<size_t>(index1)], m_values[static_cast<size_t>(index2)]);
}

// Sorts only the given range and leaves its neighbours in place: ascending over {1, 2}, [5, 3, 1,
// 2] becomes [5, 1, 3, 2]. The work is done in a copy, so a comparator that raises leaves the
// array untouched.
void Array::sortValues(Range range, CFComparatorFunction comparator, void* context)
{
    raiseIfImmutable();
    checkRange(range);
    if (!comparator)
        return;
    std::vector<const void*> sorted(
        m_values.begin() + range.location, m_values.begin() + range.location + range.length);
    std::stable_sort(sorted.begin(), sorted.end(),
        [&](const void* a, const void* b) { return comparator(a, b, context) == kCFCompareLessThan; });
    std::copy(sorted.begin(), sorted.end(), m_values.begin() + range.location);
}

// ---- Object -------------------------------------------------------------------------

Ref<String> Array::description() const { return descriptionWithIndent(0); }

// Elements are indented one level deeper than the brackets, and that deeper level is passed on so
// that nested containers line up. Elements are parted by a comma and a line break, with no comma
// after the last one.
Ref<String> Array::descriptionWithIndent(unsigned level) const
{
    std::u16string text = u"(\n";
    for (size_t index = 0; index < m_values.size(); ++index) {
        ContainerSupport::appendIndent(text, level + 1);
        ContainerSupport::appendValue(text, m_values[index], m_callBacks.copyDescription, level + 1);
        text += index + 1 < m_values.size() ? u",\n" : u"\n";
    }
    ContainerSupport::appendIndent(text, level);
    text += u')';
    return String::withUTF16(text);
}

bool Array::isEqual(const Object* other) const { return isEqualToArray(dynamic_cast<const Array*>(other)); }

// Compares element by element in order, using this array's equality callback. Whether either array
// is mutable makes no difference.
bool Array::isEqualToArray(const Array* other) const
{
    if (!other)
        return false;
    if (other == this)
        return true;
    if (other->m_values.size() != m_values.size())
        return false;
    for (size_t index = 0; index < m_values.size(); ++index) {
        if (!valuesEqual(m_values[index], other->m_values[index]))
            return false;
    }
    return true;
}

// Equal arrays have the same length, so their hashes match as required. The callbacks offer no way
// to hash an element, so arrays of one length collide, and the hash of a mutable array changes
// with its length.
HashCode Array::hash() const { return static_cast<HashCode>(m_values.size()); }

const char* Array::className() const { return "Array"; }

TypeID Array::typeID() const { return TypeIDs::Array; }

TypeID Array::staticTypeID() { return TypeIDs::Array; }

// ---- Private ---------------------------------------------------------------------------

void Array::raiseIfImmutable() const
{
    if (!m_mutable)
        Exception::raise(NSInvalidArgumentException, "Array: attempt to mutate an immutable array");
}

// The limit is inclusive: callers pass count() where appending is allowed and count() - 1 where an
// element must exist.
void Array::checkIndex(Index index, Index limit) const
{
    if (index < 0 || index > limit)
        Exception::raise(NSRangeException, "Array: index %ld beyond bounds [0 .. %ld]", index, count() - 1);
}

void Array::checkRange(Range range) const
{
    // Subtracting instead of adding location and length avoids overflow with huge values. With
    // five elements, {3, 3} raises because 3 exceeds 5 - 3, while the empty range {5, 0} at the
    // end is valid.
    if (range.location < 0 || range.length < 0 || range.location > count() || range.length > count() - range.location)
        Exception::raise(NSRangeException, "Array: range {%ld, %ld} beyond bounds [0 .. %ld]", range.location,
            range.length, count() - 1);
}

// Used only by the methods that take objects; the value methods let null through.
void Array::raiseIfNull(const Object* object)
{
    if (!object)
        Exception::raise(NSInvalidArgumentException, "Array: attempt to insert a nil object");
}

// Callers must store the returned pointer, since a retain callback may hand back a different one,
// such as a copy.
const void* Array::retainValue(const void* value) const
{
    return m_callBacks.retain ? m_callBacks.retain(nullptr, value) : value;
}

void Array::releaseValue(const void* value) const
{
    if (m_callBacks.release)
        m_callBacks.release(nullptr, value);
}

// Identical pointers match without calling the callback, and with no callback identity is the only
// test.
bool Array::valuesEqual(const void* a, const void* b) const
{
    return a == b || (m_callBacks.equal && m_callBacks.equal(a, b));
}

} // namespace px

// ---- The C face: checks what the C++ face would raise for ----------------------------

namespace {

// Applies the same test as checkRange but reports the result instead of raising. The array must
// not be null, so callers check that first.
bool rangeInside(CFArrayRef array, CFRange range)
{
    return range.location >= 0 && range.length >= 0 && range.location <= array->count()
        && range.length <= array->count() - range.location;
}

// Also false for null, which spares the functions below a separate null check.
bool isMutable(CFMutableArrayRef array) { return array && array->isMutable(); }

} // namespace

extern "C" {

// Bad arguments give null. On success leakRef hands the reference to the caller, who must release
// it; the other create functions do the same.
CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex count, const CFArrayCallBacks* callBacks)
{
    if (count < 0 || (!values && count > 0))
        return nullptr;
    return px::Array::arrayWithValues(values, count, callBacks).leakRef();
}

// An immutable array may come back as the same object, but the caller still owns a reference to
// release.
CFArrayRef CFArrayCreateCopy(CFAllocatorRef, CFArrayRef array) { return array ? array->copy().leakRef() : nullptr; }

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex capacity, const CFArrayCallBacks* callBacks)
{
    return px::Array::mutableArrayWithCallBacks(callBacks, capacity).leakRef();
}

// The capacity argument is ignored, so the copy can grow beyond it.
CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef, CFIndex, CFArrayRef array)
{
    return array ? array->mutableCopy().leakRef() : nullptr;
}

CFIndex CFArrayGetCount(CFArrayRef array) { return array ? array->count() : 0; }

// Null can mean a bad index or a stored null value; comparing the index with the count tells them
// apart.
const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index)
{
    if (!array || index < 0 || index >= array->count())
        return nullptr;
    return array->valueAtIndex(index);
}

void CFArrayGetValues(CFArrayRef array, CFRange range, const void** values)
{
    if (array && values && rangeInside(array, range))
        array->getValues(range, values);
}

Boolean CFArrayContainsValue(CFArrayRef array, CFRange range, const void* value)
{
    return array && rangeInside(array, range) && array->containsValue(range, value);
}

CFIndex CFArrayGetFirstIndexOfValue(CFArrayRef array, CFRange range, const void* value)
{
    return array && rangeInside(array, range) ? array->firstIndexOfValue(range, value) : CFIndex(kCFNotFound);
}

CFIndex CFArrayGetLastIndexOfValue(CFArrayRef array, CFRange range, const void* value)
{
    return array && rangeInside(array, range) ? array->lastIndexOfValue(range, value) : CFIndex(kCFNotFound);
}

CFIndex CFArrayGetCountOfValue(CFArrayRef array, CFRange range, const void* value)
{
    return array && rangeInside(array, range) ? array->countOfValue(range, value) : 0;
}

void CFArrayApplyFunction(CFArrayRef array, CFRange range, CFArrayApplierFunction applier, void* context)
{
    if (array && applier && rangeInside(array, range))
        array->applyFunction(range, applier, context);
}

void CFArrayAppendValue(CFMutableArrayRef array, const void* value)
{
    if (isMutable(array))
        array->appendValue(value);
}

void CFArrayInsertValueAtIndex(CFMutableArrayRef array, CFIndex index, const void* value)
{
    if (isMutable(array) && index >= 0 && index <= array->count())
        array->insertValueAtIndex(index, value);
}

// As in the method it calls, an index equal to the count appends.
void CFArraySetValueAtIndex(CFMutableArrayRef array, CFIndex index, const void* value)
{
    if (isMutable(array) && index >= 0 && index <= array->count())
        array->setValueAtIndex(index, value);
}

void CFArrayRemoveValueAtIndex(CFMutableArrayRef array, CFIndex index)
{
    if (isMutable(array) && index >= 0 && index < array->count())
        array->removeValueAtIndex(index);
}

void CFArrayRemoveAllValues(CFMutableArrayRef array)
{
    if (isMutable(array))
        array->removeAllValues();
}

void CFArrayReplaceValues(CFMutableArrayRef array, CFRange range, const void** newValues, CFIndex newCount)
{
    // Null for the new values is accepted when their count is 0, which turns the call into a
    // deletion of the range.
    if (isMutable(array) && rangeInside(array, range) && newCount >= 0 && (newValues || newCount == 0))
        array->replaceValues(range, newValues, newCount);
}

void CFArrayAppendArray(CFMutableArrayRef array, CFArrayRef otherArray, CFRange otherRange)
{
    // The range is tested against the array being read, not the one being extended.
    if (isMutable(array) && otherArray && rangeInside(otherArray, otherRange))
        array->appendArray(otherArray, otherRange);
}

void CFArrayExchangeValuesAtIndices(CFMutableArrayRef array, CFIndex index1, CFIndex index2)
{
    if (isMutable(array) && index1 >= 0 && index1 < array->count() && index2 >= 0 && index2 < array->count())
        array->exchangeValuesAtIndices(index1, index2);
}

void CFArraySortValues(CFMutableArrayRef array, CFRange range, CFComparatorFunction comparator, void* context)
{
    if (isMutable(array) && comparator && rangeInside(array, range))
        array->sortValues(range, comparator, context);
}

CFTypeID CFArrayGetTypeID(void) { return px::TypeIDs::Array; }

} // extern "C"
