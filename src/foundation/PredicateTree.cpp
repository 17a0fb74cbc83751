/*
 * Evaluates a parsed predicate against an object and writes it back as predicate text. Logic nodes
 * hand the object down to ComparisonNode, which gets a value from each of its two Expressions,
 * pairs it with its kind and picks the operation from the operator and the kinds.
 * ComparisonNode::make() does in advance what depends on constants alone: folding their text and
 * compiling a constant MATCHES pattern. Evaluation leaves the nodes unchanged and folds other text
 * into per-thread buffers. appendDescription() walks the same tree, with each node appending to
 * one shared string.
 */
#include "PredicateTree.h"

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Boolean.h>
#include <PXCore/foundation/Date.h>
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/Null.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/Set.h>

#include "PredicateParser.h"
#include "TypeIDs.h"

#include <cassert>

namespace px::predicate {

namespace {

using Kind = ValueKind;

// Nil without a virtual call: px::Null has a single instance.
bool isNil(const Object* value) { return !value || value == px::Null::null(); }

// Unchecked cast for a value whose kind is already known. The assert disappears under NDEBUG, so
// callers must test the kind first; null is not allowed either, since dynamic_cast of null yields
// null and trips the assert.
template <typename T> const T* as(const Object* value)
{
    assert(dynamic_cast<const T*>(value));
    return static_cast<const T*>(value);
}

bool isNumeric(Kind kind) { return kind == Kind::Number || kind == Kind::Boolean; }

// A boolean takes part in numeric comparisons as the number 0 or 1.
const Number* numericValue(const Object* value, Kind kind)
{
    if (kind == Kind::Number)
        return as<Number>(value);
    // Made once, on the first boolean operand, and kept for the life of the process: the reference
    // is leaked on purpose and the object made immortal. Callers can therefore use the returned
    // pointer without owning it.
    static const Number* const zero = [] {
        Number* number = Number::numberWithInt(0).leakRef();
        number->makeImmortal();
        return number;
    }();
    static const Number* const one = [] {
        Number* number = Number::numberWithInt(1).leakRef();
        number->makeImmortal();
        return number;
    }();
    return as<Boolean>(value)->value() ? one : zero;
}

// Scratch buffers for folded text, one per side of a comparison. They keep
// their storage from one evaluation to the next, so folding stops
// allocating once they have grown; being per thread, they need no lock.
std::u16string& scratchBuffer(int side)
{
    // `side` must be 0 or 1. A view into a buffer holds only until the same side is folded again
    // on this thread, so two texts needed at once must use different sides.
    thread_local std::u16string buffers[2];
    return buffers[side];
}

void appendASCII(std::u16string& text, const char* ascii)
{
    while (*ascii)
        text.push_back(static_cast<char16_t>(*ascii++));
}

void appendQuoted(std::u16string& text, std::u16string_view string)
{
    text.push_back(u'"');
    for (char16_t unit : string) {
        switch (unit) {
        case u'"':
            appendASCII(text, "\\\"");
            break;
        case u'\\':
            appendASCII(text, "\\\\");
            break;
        case u'\n':
            appendASCII(text, "\\n");
            break;
        case u'\r':
            appendASCII(text, "\\r");
            break;
        case u'\t':
            appendASCII(text, "\\t");
            break;
        default:
            if (unit < 0x20) {
                static const char hex[] = "0123456789ABCDEF";
                appendASCII(text, "\\u00");
                text.push_back(static_cast<char16_t>(hex[unit >> 4]));
                text.push_back(static_cast<char16_t>(hex[unit & 15]));
            } else {
                text.push_back(unit);
            }
        }
    }
    text.push_back(u'"');
}

// Declared ahead because appendList() and appendValue() call each other for nested collections.
void appendValue(std::u16string& text, const Object* value);

// "{a, b, c}": the elements that `forEachElement` hands its visitor, in that
// order.
template <typename ForEachElement> void appendList(std::u16string& text, const ForEachElement& forEachElement)
{
    text.push_back(u'{');
    bool first = true;
    forEachElement([&](Object* element) {
        if (!first)
            appendASCII(text, ", ");
        first = false;
        appendValue(text, element);
    });
    text.push_back(u'}');
}

void appendValue(std::u16string& text, const Object* value)
{
    switch (kindOf(value)) {
    case Kind::Nil:
        appendASCII(text, "nil");
        return;
    case Kind::String:
        appendQuoted(text, as<String>(value)->view());
        return;
    case Kind::Boolean:
        appendASCII(text, as<Boolean>(value)->value() ? "TRUE" : "FALSE");
        return;
    case Kind::Date:
        appendASCII(text, "CAST(");
        // The temporary Number and its string live until the end of this statement, so the view is
        // still valid while append() copies from it.
        text.append(Number::numberWithDouble(as<Date>(value)->timeIntervalSinceReferenceDate())->stringValue()->view());
        appendASCII(text, ", \"NSDate\")");
        return;
    case Kind::Array:
        appendList(text, [&](const auto& visit) {
            for (Object* element : *as<Array>(value))
                visit(element);
        });
        return;
    case Kind::Set:
        appendList(text, [&](const auto& visit) { as<Set>(value)->forEach(visit); });
        return;
    // Numbers and objects of other types are written as their own description, without quotes; a
    // null description adds nothing.
    case Kind::Number:
    case Kind::Other:
        if (Ref<String> description = value->description())
            text.append(description->view());
        return;
    }
}

const char* operatorText(Operator op)
{
    switch (op) {
    case Operator::EqualTo:
        return "==";
    case Operator::NotEqualTo:
        return "!=";
    case Operator::LessThan:
        return "<";
    case Operator::LessThanOrEqualTo:
        return "<=";
    case Operator::GreaterThan:
        return ">";
    case Operator::GreaterThanOrEqualTo:
        return ">=";
    case Operator::BeginsWith:
        return "BEGINSWITH";
    case Operator::EndsWith:
        return "ENDSWITH";
    case Operator::Contains:
        return "CONTAINS";
    case Operator::Like:
        return "LIKE";
    case Operator::Matches:
        return "MATCHES";
    case Operator::In:
        return "IN";
    case Operator::Between:
        return "BETWEEN";
    }
    return "";
}

// Null is accepted, as kindOf() reports it as Nil and count() is then not reached. A Set of two
// does not qualify, since BETWEEN reads its low and high bound by index.
bool isTwoValueArray(const Object* value)
{
    return kindOf(value) == Kind::Array && as<Array>(value)->count() == 2;
}

} // namespace

// The kind of a value, from its type identifier: one virtual call, cheaper
// than a chain of dynamic_casts on the hot path.
ValueKind kindOf(const Object* value)
{
    if (!value)
        return Kind::Nil;
    switch (value->typeID()) {
    case TypeIDs::Null:
        return Kind::Nil;
    case TypeIDs::Number:
        return Kind::Number;
    case TypeIDs::Boolean:
        return Kind::Boolean;
    case TypeIDs::String:
        return Kind::String;
    case TypeIDs::Date:
        return Kind::Date;
    case TypeIDs::Array:
        return Kind::Array;
    case TypeIDs::Set:
        return Kind::Set;
    default:
        return Kind::Other;
    }
}

// ---- Expression ------------------------------------------------------------------

Expression Expression::constant(Ref<Object> value)
{
    Expression expression;
    expression.m_isConstant = true;
    // The kind has to be taken before `value` is moved from. For nil, m_constant stays null, so
    // px::Null is not stored and evaluate() can return the pointer without another test.
    expression.m_constantKind = kindOf(value.get());
    if (expression.m_constantKind != Kind::Nil)
        expression.m_constant = std::move(value);
    return expression;
}

Expression Expression::keyPath(std::vector<Ref<String>> keys)
{
    // m_constantKind keeps its default of Nil, so a test such as constantKind() == Kind::String
    // also rules out key paths.
    Expression expression;
    expression.m_keys = std::move(keys);
    return expression;
}

// With no keys the result is `object` itself and `holder` stays as it was, so the caller must keep
// `object` alive while it uses the result. With keys, `holder` owns only the last value read.
const Object* Expression::evaluate(const Object* object, Ref<Object>& holder) const
{
    if (m_isConstant)
        return m_constant.get();
    const Object* current = object;
    for (const Ref<String>& key : m_keys) {
        if (isNil(current))
            return nullptr;
        // The next value is fetched before `holder` lets go of the previous one, because `holder`
        // may be the only owner of `current`. For the keys a and b, it holds the value of a until
        // b has been read from it.
        Ref<Object> next = current->valueForKey(key.get());
        holder = std::move(next);
        current = holder.get();
    }
    // The loop tests a value only before reading a key from it, so a px::Null delivered by the
    // last key is turned into null here.
    return isNil(current) ? nullptr : current;
}

void Expression::appendDescription(std::u16string& text) const
{
    if (m_isConstant) {
        appendValue(text, m_constant.get());
        return;
    }
    if (m_keys.empty()) {
        appendASCII(text, "SELF");
        return;
    }
    for (size_t index = 0; index < m_keys.size(); ++index) {
        if (index)
            text.push_back(u'.');
        appendKey(text, m_keys[index]->view());
    }
}

// ---- Logic -------------------------------------------------------------------------

Node::~Node() = default;

void ConstantNode::appendDescription(std::u16string& text) const
{
    appendASCII(text, m_value ? "TRUEPREDICATE" : "FALSEPREDICATE");
}

void NotNode::appendDescription(std::u16string& text) const
{
    appendASCII(text, "NOT ");
    // Parentheses keep the whole operand under the NOT: "NOT (a == 1 OR b == 2)" would otherwise
    // read as a negation of the first comparison alone.
    if (m_operand->isCompound())
        text.push_back(u'(');
    m_operand->appendDescription(text);
    if (m_operand->isCompound())
        text.push_back(u')');
}

bool CompoundNode::evaluate(const Object* object) const
{
    // The child result that settles the chain: true for OR, false for AND. If no child gives it,
    // the opposite is the answer, so an AND without children is true and an OR without children is
    // false. Children after the deciding one are not evaluated, so their key paths are not read.
    bool decisive = m_type == Type::Or;
    for (const std::unique_ptr<Node>& child : m_children) {
        if (child->evaluate(object) == decisive)
            return decisive;
    }
    return !decisive;
}

void CompoundNode::appendDescription(std::u16string& text) const
{
    for (size_t index = 0; index < m_children.size(); ++index) {
        if (index)
            appendASCII(text, m_type == Type::And ? " AND " : " OR ");
        const Node& child = *m_children[index];
        if (child.isCompound())
            text.push_back(u'(');
        child.appendDescription(text);
        if (child.isCompound())
            text.push_back(u')');
    }
}

// ---- Comparison ----------------------------------------------------------------------

ComparisonNode::ComparisonNode(Expression left, Operator op, uint8_t modifiers, Expression right)
    : m_left(std::move(left))
    , m_right(std::move(right))
    , m_operator(op)
    , m_modifiers(modifiers)
{
}

ComparisonNode::~ComparisonNode() = default;

std::unique_ptr<ComparisonNode> ComparisonNode::make(Expression left, Operator op, uint8_t modifiers,
    Expression right, std::string& error)
{
    // The constructor is private, which rules out make_unique. From here on the operands must be
    // read through `node`, as the parameters have been moved from.
    std::unique_ptr<ComparisonNode> node(new ComparisonNode(std::move(left), op, modifiers, std::move(right)));

    // Only a constant range can be rejected now, a nil constant included. A range read by key path
    // is checked at each evaluation, where a wrong shape makes the comparison false.
    if (op == Operator::Between && node->m_right.isConstant() && !isTwoValueArray(node->m_right.constantValue())) {
        error = "BETWEEN needs a range of two values, such as {1, 5}";
        return nullptr;
    }

    if (op == Operator::Matches) {
        const Object* pattern = node->m_right.constantValue();
        // A constant pattern that is not a string is no error here: nothing is compiled, and
        // stringOperation() later returns false because of its kind.
        if (node->m_right.constantKind() == Kind::String) {
            std::u16string folded;
            std::u16string_view text = as<String>(pattern)->view();
            // Only diacritics are folded in a pattern. Case folding would change its meaning,
            // turning \D (not a digit) into \d (a digit), so [c] goes to compile() as a flag
            // instead. `folded` is declared outside this block because `text` points into it until
            // compile() has run.
            if (modifiers & DiacriticInsensitive) {
                foldText(text, DiacriticInsensitive, folded);
                text = folded;
            }
            node->m_regularExpression = RegularExpression::compile(text, modifiers & CaseInsensitive, error);
            if (!node->m_regularExpression) {
                error = "the MATCHES pattern does not compile (" + error + ")";
                return nullptr;
            }
        }
        // Folded with DiacriticInsensitive alone, exactly as matchesPattern() would do it.
        // foldedText() returns text prepared in advance without looking at the modifiers, so the
        // two places must agree.
        if (node->m_left.constantKind() == Kind::String && (modifiers & DiacriticInsensitive)) {
            node->m_leftFolded.emplace();
            foldText(as<String>(node->m_left.constantValue())->view(), DiacriticInsensitive, *node->m_leftFolded);
        }
        // Returning here keeps MATCHES operands out of the general folding below, which would also
        // fold case.
        return node;
    }

    if (node->foldsText()) {
        // Covers only operands that are themselves string constants. Strings inside a constant
        // list, as in x IN[cd] {"a", "b"}, are folded anew when they are compared.
        auto prepare = [&](const Expression& expression, std::optional<std::u16string>& folded) {
            if (expression.constantKind() != Kind::String)
                return;
            folded.emplace();
            foldText(as<String>(expression.constantValue())->view(), modifiers, *folded);
        };
        prepare(node->m_left, node->m_leftFolded);
        prepare(node->m_right, node->m_rightFolded);
    }
    return node;
}

// With [c], == gives false here and LIKE gives true; with [d] or [cd] the answer is true for every
// operator, and without modifiers it is false.
bool ComparisonNode::foldsText() const
{
    // [c] alone goes to String's own case-insensitive operations, except for
    // LIKE, which String has no form of.
    return (m_modifiers & DiacriticInsensitive) || (m_operator == Operator::Like && m_modifiers);
}

bool ComparisonNode::evaluate(const Object* object) const
{
    // The operands carry bare pointers, so both holders must stay alive until evaluateOperands()
    // has returned.
    Ref<Object> leftHolder;
    Ref<Object> rightHolder;
    const Object* left = m_left.evaluate(object, leftHolder);
    const Object* right = m_right.evaluate(object, rightHolder);
    return evaluateOperands(
        {left, m_left.isConstant() ? m_left.constantKind() : kindOf(left), m_leftFolded ? &*m_leftFolded : nullptr},
        {right, m_right.isConstant() ? m_right.constantKind() : kindOf(right),
            m_rightFolded ? &*m_rightFolded : nullptr});
}

bool ComparisonNode::evaluateOperands(Operand left, Operand right) const
{
    switch (m_operator) {
    case Operator::EqualTo:
        return valuesEqual(left, right);
    // Values of unlike kinds are unequal, so 5 != "5" and nil != 5 are both true.
    case Operator::NotEqualTo:
        return !valuesEqual(left, right);
    // The four ordering operators are false when order() has no answer. For a nil value both x < 5
    // and x >= 5 are false, so neither can be rewritten as the negation of the other.
    case Operator::LessThan: {
        std::optional<ComparisonResult> result = order(left, right);
        return result && *result == OrderedAscending;
    }
    case Operator::LessThanOrEqualTo: {
        std::optional<ComparisonResult> result = order(left, right);
        return result && *result != OrderedDescending;
    }
    case Operator::GreaterThan: {
        std::optional<ComparisonResult> result = order(left, right);
        return result && *result == OrderedDescending;
    }
    case Operator::GreaterThanOrEqualTo: {
        std::optional<ComparisonResult> result = order(left, right);
        return result && *result != OrderedAscending;
    }
    case Operator::BeginsWith:
    case Operator::EndsWith:
    case Operator::Like:
    case Operator::Matches:
        return stringOperation(left, right);
    case Operator::Contains:
        if (left.kind == Kind::Array || left.kind == Kind::Set)
            return collectionContains(left, right);
        return stringOperation(left, right);
    // The operands are swapped so that the container comes first, as for CONTAINS; each keeps its
    // own folded text.
    case Operator::In:
        if (right.kind == Kind::Array || right.kind == Kind::Set)
            return collectionContains(right, left);
        // A string IN a string: the right one contains the left one.
        return stringOperation(right, left);
    // Both bounds are included: for 5 BETWEEN {1, 5}, low is OrderedDescending and high is
    // OrderedSame, which gives true. The bounds are not sorted, so 3 BETWEEN {5, 1} is false. A
    // bound that cannot be ordered against the value also gives false.
    case Operator::Between: {
        if (!isTwoValueArray(right.value))
            return false;
        const Array* range = as<Array>(right.value);
        std::optional<ComparisonResult> low = order(left, Operand::of(range->objectAtIndex(0)));
        std::optional<ComparisonResult> high = order(left, Operand::of(range->objectAtIndex(1)));
        return low && *low != OrderedAscending && high && *high != OrderedDescending;
    }
    }
    return false;
}

bool ComparisonNode::valuesEqual(Operand a, Operand b) const
{
    Kind aKind = a.kind;
    Kind bKind = b.kind;
    // Nil equals nil and nothing else. Settling this first means the code below can dereference
    // both values.
    if (aKind == Kind::Nil || bKind == Kind::Nil)
        return aKind == bKind;
    // Tested before the kinds are compared, so that a boolean can equal a number: TRUE == 1 holds,
    // TRUE == 2 does not.
    if (isNumeric(aKind) && isNumeric(bKind))
        return numericValue(a.value, aKind)->compare(numericValue(b.value, bKind)) == OrderedSame;
    if (aKind != bKind)
        return false;
    if (aKind == Kind::String)
        return compareStrings(a, b) == OrderedSame;
    // Dates, arrays, sets and other objects use their own equality. The modifiers are not passed
    // on, so [c] has no effect on strings inside two arrays compared with ==.
    return a.value->isEqual(b.value);
}

// Empty when the values have no order: unlike kinds, collections, other objects, and also two
// nils. Thus nil == nil is true while nil <= nil is false.
std::optional<ComparisonResult> ComparisonNode::order(Operand a, Operand b) const
{
    Kind aKind = a.kind;
    Kind bKind = b.kind;
    if (isNumeric(aKind) && isNumeric(bKind))
        return numericValue(a.value, aKind)->compare(numericValue(b.value, bKind));
    if (aKind != bKind)
        return std::nullopt;
    if (aKind == Kind::String)
        return compareStrings(a, b);
    if (aKind == Kind::Date)
        return as<Date>(a.value)->compare(as<Date>(b.value));
    return std::nullopt;
}

bool ComparisonNode::collectionContains(Operand collection, Operand value) const
{
    // Elements are compared by valuesEqual(), so the modifiers and the boolean rule apply to each
    // of them, and a px::Null element matches a nil value. A Set is walked for the same reason:
    // under [c], "A" must be found by "a".
    if (collection.kind == Kind::Array) {
        for (Object* element : *as<Array>(collection.value)) {
            if (valuesEqual(Operand::of(element), value))
                return true;
        }
        return false;
    }
    // One captured reference keeps the visitor inside std::function's own
    // storage, so the search allocates nothing.
    struct Search {
        const ComparisonNode* node;
        Operand value;
        bool found;
    } search {this, value, false};
    as<Set>(collection.value)->forEach([&search](Object* element) {
        // Testing `found` first keeps a later mismatch from overwriting a hit, and spares the
        // remaining elements the comparison.
        if (!search.found)
            search.found = search.node->valuesEqual(Operand::of(element), search.value);
    });
    return search.found;
}

std::u16string_view ComparisonNode::foldedText(Operand operand, uint8_t modifiers, std::u16string& scratch) const
{
    // The view points either into the node's prepared text or into `scratch`, and in the second
    // case lasts only until `scratch` is filled again.
    if (operand.folded)
        return *operand.folded;
    foldText(as<String>(operand.value)->view(), modifiers, scratch);
    return scratch;
}

ComparisonResult ComparisonNode::compareStrings(Operand a, Operand b) const
{
    if (!foldsText())
        return as<String>(a.value)->compare(as<String>(b.value), (m_modifiers & CaseInsensitive) ? CFOptionFlags(CaseInsensitiveSearch) : 0);
    // Both views are in use at the same time, hence one buffer for each side.
    return compareCodeUnits(foldedText(a, m_modifiers, scratchBuffer(0)), foldedText(b, m_modifiers, scratchBuffer(1)));
}

// `a` is the text examined, `b` the text looked for or the pattern. There is no conversion: the
// number 5 does not begin with "5".
bool ComparisonNode::stringOperation(Operand a, Operand b) const
{
    if (a.kind != Kind::String || b.kind != Kind::String)
        return false;
    const String* text = as<String>(a.value);
    const String* search = as<String>(b.value);

    if (m_operator == Operator::Matches)
        return matchesPattern(a, search);

    // An empty `y` needs no special case here, as starts_with, ends_with and find all accept it.
    // An empty LIKE pattern still has to match the whole text.
    if (foldsText()) {
        std::u16string_view x = foldedText(a, m_modifiers, scratchBuffer(0));
        std::u16string_view y = foldedText(b, m_modifiers, scratchBuffer(1));
        switch (m_operator) {
        case Operator::BeginsWith:
            return x.starts_with(y);
        case Operator::EndsWith:
            return x.ends_with(y);
        case Operator::Like:
            return matchesWildcards(x, y);
        default: // CONTAINS and IN
            return x.find(y) != std::u16string_view::npos;
        }
    }

    // The empty string begins, ends and is contained in every string.
    if (search->isEmpty() && m_operator != Operator::Like)
        return true;
    CFOptionFlags options = (m_modifiers & CaseInsensitive) ? CFOptionFlags(CaseInsensitiveSearch) : 0;
    switch (m_operator) {
    case Operator::BeginsWith:
        return options ? text->rangeOfString(search, options | AnchoredSearch).location != NotFound
                       : text->hasPrefix(search);
    case Operator::EndsWith:
        // Anchored together with backwards ties the match to the end of the text; anchored alone
        // would tie it to the start.
        return options ? text->rangeOfString(search, options | AnchoredSearch | BackwardsSearch).location != NotFound
                       : text->hasSuffix(search);
    case Operator::Like:
        // Reached only without modifiers, since foldsText() sends LIKE with any modifier through
        // the folded branch above.
        return matchesWildcards(text->view(), search->view());
    default: // CONTAINS and IN
        return text->rangeOfString(search, options).location != NotFound;
    }
}

bool ComparisonNode::matchesPattern(Operand text, const String* pattern) const
{
    // Case is the expression's business (a flag of its own); diacritics are
    // removed from both the text and the pattern.
    std::u16string_view subject = as<String>(text.value)->view();
    if (m_modifiers & DiacriticInsensitive)
        subject = foldedText(text, DiacriticInsensitive, scratchBuffer(0));
    // Set only when the pattern is a string constant, which make() has already folded and
    // compiled.
    if (m_regularExpression)
        return m_regularExpression->matchesWhole(subject);

    // A pattern read from the object is compiled for this evaluation.
    std::u16string folded;
    // The folded pattern goes into a local string, because `subject` may still point into
    // scratchBuffer(0).
    std::u16string_view patternText = pattern->view();
    if (m_modifiers & DiacriticInsensitive) {
        foldText(patternText, DiacriticInsensitive, folded);
        patternText = folded;
    }
    std::string error;
    std::unique_ptr<RegularExpression> expression
        = RegularExpression::compile(patternText, m_modifiers & CaseInsensitive, error);
    // A bad pattern from the object shows up only during evaluation, so it is raised as an
    // exception, whereas make() reports one through `error`. Control must not continue past the
    // raise, as `expression` is null.
    if (!expression)
        Exception::raise(NSInvalidArgumentException, "The MATCHES pattern %@ does not compile (%s)", pattern,
            error.c_str());
    return expression->matchesWhole(subject);
}

// Writes the operands as they were given, not their folded forms, for example name BEGINSWITH[cd]
// "É".
void ComparisonNode::appendDescription(std::u16string& text) const
{
    m_left.appendDescription(text);
    text.push_back(u' ');
    appendASCII(text, operatorText(m_operator));
    if (m_modifiers) {
        text.push_back(u'[');
        if (m_modifiers & CaseInsensitive)
            text.push_back(u'c');
        if (m_modifiers & DiacriticInsensitive)
            text.push_back(u'd');
        text.push_back(u']');
    }
    text.push_back(u' ');
    m_right.appendDescription(text);
}

} // namespace px::predicate
