// The parsed form of a predicate: a tree of nodes that evaluate against an
// object, with expressions (constants and key paths) at the leaves of each
// comparison. Built once by the parser; immutable afterwards, so a tree may
// be evaluated from several threads at once. Private to the predicate
// implementation.
#pragma once

#include <PXCore/foundation/Object.h>
#include <PXCore/foundation/String.h>

#include "PredicateText.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The concrete classes are hidden from the library's exported symbols: calls
// between them on the evaluation path are then direct (and can be inlined)
// instead of going through the dynamic linker's tables.
#define PX_PREDICATE_INTERNAL [[gnu::visibility("hidden")]]

namespace px::predicate {

// What a value is, for the rules of comparison. Nil covers null and px::Null.
enum class ValueKind : uint8_t { Nil, Number, Boolean, String, Date, Array, Set, Other };
PX_PREDICATE_INTERNAL ValueKind kindOf(const Object* value);

// A thing a comparison compares: a constant (a literal or a substituted
// argument) or a key path read from the evaluated object.
class PX_PREDICATE_INTERNAL Expression {
public:
    // `value` null or px::Null stands for nil.
    static Expression constant(Ref<Object> value);
    // `keys` empty stands for SELF, the evaluated object itself.
    static Expression keyPath(std::vector<Ref<String>> keys);

    bool isConstant() const { return m_isConstant; }
    // Null for nil and for key paths.
    const Object* constantValue() const { return m_constant.get(); }
    ValueKind constantKind() const { return m_constantKind; }

    // The value for `object`: a constant is lent by the expression, a value
    // read by key is kept in `holder`. Null stands for nil (a key path meets
    // nil or px::Null on the way). Exceptions of valueForKey() pass through.
    const Object* evaluate(const Object* object, Ref<Object>& holder) const;

    void appendDescription(std::u16string& text) const;

private:
    Expression() = default;

    bool m_isConstant = false;
    ValueKind m_constantKind = ValueKind::Nil;
    Ref<Object> m_constant;
    std::vector<Ref<String>> m_keys;
};

class Node {
public:
    virtual ~Node();
    virtual bool evaluate(const Object* object) const = 0;
    virtual void appendDescription(std::u16string& text) const = 0;
    // AND and OR nodes: inside another node their text needs parentheses.
    virtual bool isCompound() const { return false; }
};

// TRUEPREDICATE and FALSEPREDICATE.
class PX_PREDICATE_INTERNAL ConstantNode final : public Node {
public:
    explicit ConstantNode(bool value) : m_value(value) {}
    bool evaluate(const Object*) const override { return m_value; }
    void appendDescription(std::u16string& text) const override;

private:
    bool m_value;
};

class PX_PREDICATE_INTERNAL NotNode final : public Node {
public:
    explicit NotNode(std::unique_ptr<Node> operand) : m_operand(std::move(operand)) {}
    bool evaluate(const Object* object) const override { return !m_operand->evaluate(object); }
    void appendDescription(std::u16string& text) const override;

private:
    std::unique_ptr<Node> m_operand;
};

// A chain of AND or OR: the parser gathers "a AND b AND c" into one node, so
// long chains cost no depth. Evaluation stops at the first child that
// decides.
class PX_PREDICATE_INTERNAL CompoundNode final : public Node {
public:
    enum class Type : uint8_t { And, Or };
    CompoundNode(Type type, std::vector<std::unique_ptr<Node>> children)
        : m_type(type)
        , m_children(std::move(children))
    {
    }
    bool evaluate(const Object* object) const override;
    void appendDescription(std::u16string& text) const override;
    bool isCompound() const override { return true; }

private:
    Type m_type;
    std::vector<std::unique_ptr<Node>> m_children;
};

enum class Operator : uint8_t {
    EqualTo,
    NotEqualTo,
    LessThan,
    LessThanOrEqualTo,
    GreaterThan,
    GreaterThanOrEqualTo,
    BeginsWith,
    EndsWith,
    Contains,
    Like,
    Matches,
    In,
    Between,
};

class PX_PREDICATE_INTERNAL ComparisonNode final : public Node {
public:
    // Prepares what can be prepared from constant operands (folded text,
    // the compiled regular expression). Null, with the reason in `error`,
    // when a constant operand makes the comparison impossible: a MATCHES
    // pattern that does not compile, a BETWEEN range that is not two values.
    static std::unique_ptr<ComparisonNode> make(Expression left, Operator op, uint8_t modifiers, Expression right,
        std::string& error);
    ~ComparisonNode() override;

    bool evaluate(const Object* object) const override;
    void appendDescription(std::u16string& text) const override;

private:
    // A value with its kind and, for a constant string, its text folded in
    // advance. Constants know their kind from the parse, so evaluation asks
    // only the values it reads for theirs.
    struct Operand {
        const Object* value;
        ValueKind kind;
        const std::u16string* folded;
        static Operand of(const Object* value) { return {value, kindOf(value), nullptr}; }
    };

    ComparisonNode(Expression left, Operator op, uint8_t modifiers, Expression right);

    bool evaluateOperands(Operand left, Operand right) const;
    bool valuesEqual(Operand a, Operand b) const;
    std::optional<ComparisonResult> order(Operand a, Operand b) const;
    bool collectionContains(Operand collection, Operand value) const;
    ComparisonResult compareStrings(Operand a, Operand b) const;
    bool stringOperation(Operand a, Operand b) const;
    bool matchesPattern(Operand text, const String* pattern) const;
    // The text of `operand`, folded for this comparison's modifiers into
    // `scratch` unless it was folded in advance.
    std::u16string_view foldedText(Operand operand, uint8_t modifiers, std::u16string& scratch) const;
    // Whether string operands are compared through foldText().
    bool foldsText() const;

    Expression m_left;
    Expression m_right;
    Operator m_operator;
    uint8_t m_modifiers;
    std::optional<std::u16string> m_leftFolded;
    std::optional<std::u16string> m_rightFolded;
    std::unique_ptr<RegularExpression> m_regularExpression;
};

} // namespace px::predicate
