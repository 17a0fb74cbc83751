// The few URL operations that log destinations need: checking that a text is
// a URL (RFC 3986, with uriparser), reading its scheme and, for a file URL,
// its file-system path, and making the file URL of a path.
//
// Private to the logging sources.
#pragma once

#include <PXCore/foundation/Ref.h>

#include <optional>
#include <string>
#include <string_view>

namespace px {
class String;
} // namespace px

namespace pxlogging {

struct ParsedURL {
    // As written in the URL (schemes are compared exactly by the callers).
    std::string scheme;
    bool isFileURL = false;
    // File URLs: the decoded path when it is absolute ("/…") and holds no
    // NUL character; empty otherwise.
    std::string filePath;
};

// Nothing unless `url` is a whole, valid absolute URL (it has a scheme).
std::optional<ParsedURL> parseURL(const px::String* url);

// "file://" and `path` (absolute), with every byte outside the characters a
// URL path may hold percent-escaped.
px::Ref<px::String> fileURLWithPath(std::string_view path);

} // namespace pxlogging
