// APXLogEvent: the immutable record of one log message: the message, the
// normalised name of the function that logged it, an indentation level that
// follows the caller's call depth, and the moment the event was made.
//
// An event never changes after it is made, so it may be read from any thread.
// Its four properties are also readable by key (valueForKey with
// "functionName", "indentLevel", "message" and "date"), which is how logger
// filters test events; "indentLevel" reads as a px::Number, an absent
// function name or message as null.
#pragma once

#include <PXCore/foundation/Object.h>

#include <atomic>
#include <cstdint>

namespace px {
class Date;
class Exception;
class String;
} // namespace px

class APXLogEvent : public px::Object {
public:
    ~APXLogEvent() override;

    // ---- Making events ------------------------------------------------------------
    // A new event made by initWithMessage(). `message` and `functionName`
    // may be null (absent). The message is retained, not copied: the event
    // reads it and never changes it.
    static px::Ref<APXLogEvent> eventWithMessage(
        const px::String* message, const px::String* functionName, uint32_t indentLevel);
    // A new event with no function name and indent level 0.
    static px::Ref<APXLogEvent> eventWithMessage(const px::String* message);
    // A new event with the message "Exception: <name> -- <reason>", no
    // function name and indent level 0.
    static px::Ref<APXLogEvent> eventWithException(const px::Exception& exception);

    // The name as log lines and assertion messages show it, from the text
    // the compiler's pretty-function gives: a C or C++ function loses its
    // return type, parameter list and the template arguments of its
    // qualified name ("int ns::Box<int>::size() const" gives "ns::Box::size");
    // a bracketed method name stays whole. Null for null. Safe from any
    // thread.
    static px::Ref<px::String> functionNameForFunctionName(const px::String* functionName);

    // The event, its function name passed through normalizedFunctionName()
    // (an absent name stays absent and is not passed through), the indent
    // level stored unchanged, the date set to now. Never null.
    static px::Ref<APXLogEvent> initWithMessage(
        const px::String* message, const px::String* functionName, uint32_t indentLevel);

    // ---- Fields (lent; they live as long as the event) ----------------------------
    px::String* functionName() const { return m_functionName.get(); }
    uint32_t indentLevel() const { return m_indentLevel; }
    px::String* message() const { return m_message.get(); }
    // The moment the event was made. The object is made on first use (most
    // lines never show the date), once: every call answers the same one.
    px::Date* date() const;

    // ---- Object -------------------------------------------------------------------
    // "<root description> { functionName=F, indentLevel=N, message="M",
    // date=D }": the level as a signed decimal, "(null)" for an absent name or
    // message.
    px::Ref<px::String> description() const override;
    px::Ref<px::Object> valueForKey(const px::String* key) const override;

protected:
    APXLogEvent();

    // Fills in a new event; what initWithMessage() does after making the
    // object. A subclass's own creation function makes its object and calls
    // this, so that its normalizedFunctionName() is the one used.
    void initialize(const px::String* message, const px::String* functionName, uint32_t indentLevel);

    // The normalisation of the receiver's class: functionNameForFunctionName()
    // unless a subclass replaces it. Called with a non-null name.
    virtual px::Ref<px::String> normalizedFunctionName(const px::String* functionName) const;

private:
    px::Ref<px::String> m_functionName;
    uint32_t m_indentLevel = 0;
    px::Ref<px::String> m_message;
    // Seconds since the reference date, taken when the event is made.
    double m_seconds = 0;
    // Owned (one reference) once made; see date().
    mutable std::atomic<px::Date*> m_date {nullptr};
};
