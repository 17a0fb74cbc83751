// A canonical text of a property list, written the same way by the tests and
// by the Python script that reads and writes property lists with plistlib,
// so that the two sides can be compared as strings:
//   integers "i:-5", reals "r:%.17g" ("r:nan", "r:inf"), strings "s:" and
//   their JSON form (non-ASCII as \uXXXX), booleans "true"/"false", data
//   "d:" and lower-case hexadecimal, dates "t:" and microseconds since
//   2001-01-01, arrays "[a,b]", dictionaries "{"key":value,…}" in key order.
#pragma once

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Boolean.h>
#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/Date.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/String.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace plisttest {

inline std::string json(const px::String* string)
{
    std::string text = "\"";
    char escape[8];
    for (char16_t c : string->view()) {
        switch (c) {
        case u'"':
            text += "\\\"";
            break;
        case u'\\':
            text += "\\\\";
            break;
        case u'\n':
            text += "\\n";
            break;
        case u'\r':
            text += "\\r";
            break;
        case u'\t':
            text += "\\t";
            break;
        case u'\b':
            text += "\\b";
            break;
        case u'\f':
            text += "\\f";
            break;
        default:
            if (c < 0x20 || c > 0x7f) {
                std::snprintf(escape, sizeof(escape), "\\u%04x", static_cast<unsigned>(c));
                text += escape;
            } else {
                text += static_cast<char>(c);
            }
        }
    }
    return text + "\"";
}

inline std::string canonical(const px::Object* object)
{
    if (!object)
        return "(null)";
    char buffer[64];
    if (auto* number = dynamic_cast<const px::Number*>(object)) {
        if (number->isFloatType()) {
            double value = number->doubleValue();
            if (std::isnan(value))
                return "r:nan";
            std::snprintf(buffer, sizeof(buffer), "r:%.17g", value);
            return buffer;
        }
        long long value = 0;
        if (number->getValue(kCFNumberSInt64Type, &value))
            std::snprintf(buffer, sizeof(buffer), "i:%lld", value);
        else
            std::snprintf(buffer, sizeof(buffer), "i:%llu", number->unsignedLongLongValue());
        return buffer;
    }
    if (auto* boolean = dynamic_cast<const px::Boolean*>(object))
        return boolean->value() ? "true" : "false";
    if (auto* string = dynamic_cast<const px::String*>(object))
        return "s:" + json(string);
    if (auto* data = dynamic_cast<const px::Data*>(object)) {
        std::string text = "d:";
        for (px::Index i = 0; i < data->length(); ++i) {
            std::snprintf(buffer, sizeof(buffer), "%02x", data->bytes()[i]);
            text += buffer;
        }
        return text;
    }
    if (auto* date = dynamic_cast<const px::Date*>(object)) {
        std::snprintf(buffer, sizeof(buffer), "t:%lld", std::llround(date->timeIntervalSinceReferenceDate() * 1e6));
        return buffer;
    }
    if (auto* array = dynamic_cast<const px::Array*>(object)) {
        std::string text = "[";
        for (px::Index i = 0; i < array->count(); ++i)
            text += (i ? "," : "") + canonical(array->objectAtIndex(i));
        return text + "]";
    }
    if (auto* dictionary = dynamic_cast<const px::Dictionary*>(object)) {
        // Sorted by UTF-8 bytes, which is code-point order, as Python sorts.
        std::vector<std::pair<std::string, std::string>> entries;
        dictionary->forEach([&](px::Object* key, px::Object* value) {
            auto* keyString = dynamic_cast<px::String*>(key);
            entries.emplace_back(keyString ? keyString->utf8() : "?", json(keyString) + ":" + canonical(value));
        });
        std::sort(entries.begin(), entries.end());
        std::string text = "{";
        for (size_t i = 0; i < entries.size(); ++i)
            text += (i ? "," : "") + entries[i].second;
        return text + "}";
    }
    return std::string("<") + object->className() + ">";
}

// Python's side: plistlib, and the same canonical text.
inline constexpr const char* PythonCanonical = R"PY(
import datetime, json, plistlib, sys

def canonical(v):
    if isinstance(v, bool):
        return 'true' if v else 'false'
    if isinstance(v, int):
        return 'i:%d' % v
    if isinstance(v, float):
        return 'r:nan' if v != v else 'r:%.17g' % v
    if isinstance(v, str):
        return 's:' + json.dumps(v)
    if isinstance(v, bytes):
        return 'd:' + v.hex()
    if isinstance(v, datetime.datetime):
        return 't:%d' % ((v - datetime.datetime(2001, 1, 1)) // datetime.timedelta(microseconds=1))
    if isinstance(v, list):
        return '[' + ','.join(canonical(x) for x in v) + ']'
    if isinstance(v, dict):
        return '{' + ','.join(json.dumps(k) + ':' + canonical(v[k]) for k in sorted(v)) + '}'
    raise TypeError(type(v))
)PY";

// Runs `python3 -c script arguments…` and returns what it printed; a failure
// to run or a nonzero exit fails the test.
inline std::string runPython(const std::string& script, const std::vector<std::string>& arguments)
{
    auto quoted = [](const std::string& text) {
        std::string result = "'";
        for (char c : text)
            result += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return result + "'";
    };
    std::string command = "python3 -c " + quoted(script);
    for (const auto& argument : arguments)
        command += " " + quoted(argument);
    command += " 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "could not start python3";
        return output;
    }
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, count);
    int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << "python3 failed:\n" << output;
    return output;
}

// The lines of `text`, without their line ends.
inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

} // namespace plisttest
