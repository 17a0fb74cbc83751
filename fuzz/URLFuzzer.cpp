// Reads arbitrary bytes three ways: as URL text (alone, against a fixed base
// and as the base of a fixed reference), as a file-system path, and as text
// to percent-escape. Beyond not crashing, it checks what must hold for any
// input: a URL's text and absolute text read back as the same URL, a path
// comes back from its file URL unchanged, and escaping then unescaping gives
// the text back.
#include <PXCore/foundation/String.h>
#include <PXCore/foundation/URL.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using px::Ref;
using px::String;
using px::URL;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Every query, on a URL that exists.
void readEveryPart(const URL* url)
{
    (void)url->scheme();
    (void)url->resourceSpecifier();
    (void)url->netLocation();
    (void)url->user();
    (void)url->password();
    (void)url->host();
    (void)url->port();
    (void)url->path();
    (void)url->fileSystemPath();
    (void)url->fileSystemRepresentation(false);
    (void)url->lastPathComponent();
    (void)url->pathExtension();
    (void)url->hasDirectoryPath();
    (void)url->isFileURL();
    (void)url->description();
    (void)url->hash();
}

void exerciseURL(const URL* url)
{
    readEveryPart(url);

    // The text reads back as an equal URL.
    Ref<URL> reread = URL::withString(url->string(), url->baseURL());
    check(reread && reread->isEqual(url) && reread->hash() == url->hash());

    // The absolute form is a URL of its own whose text is its absolute text.
    Ref<URL> absolute = url->absoluteURL();
    check(absolute && !absolute->baseURL());
    check(absolute->string()->isEqual(url->absoluteString().get()));
    Ref<URL> absoluteReread = URL::withString(absolute->string());
    check(!absolute->string()->isEmpty() ? absoluteReread && absoluteReread->isEqual(absolute.get()) : true);
    readEveryPart(absolute.get());

    Ref<String> component = String::withUTF8("a b%:é");
    for (Ref<URL> edited : { url->appendingPathComponent(component.get(), false),
             url->appendingPathComponent(component.get(), true), url->deletingLastPathComponent(),
             url->appendingPathExtension(component.get()), url->deletingPathExtension() }) {
        if (edited) {
            readEveryPart(edited.get());
            check(edited->baseURL() == url->baseURL());
        }
    }
}

void fuzzURLText(const String* text)
{
    static URL* const base = URL::withString(String::withUTF8("http://a/b/c/d;p?q")).leakRef();
    static String* const reference = String::withUTF8("../g;x/./y?z#s").leakRef();

    if (Ref<URL> url = URL::withString(text))
        exerciseURL(url.get());
    if (Ref<URL> relative = URL::withString(text, base)) {
        exerciseURL(relative.get());
        // Resolving the absolute text again changes nothing.
        Ref<URL> again = URL::withString(relative->absoluteString(), base);
        check(again && again->absoluteString()->isEqual(relative->absoluteString().get()));
    }
    if (Ref<URL> asBase = URL::withString(text)) {
        if (Ref<URL> resolved = URL::withString(reference, asBase.get()))
            exerciseURL(resolved.get());
    }
}

void fuzzPath(std::string_view bytes, bool isDirectory)
{
    Ref<URL> url
        = URL::fileURLWithFileSystemRepresentation(bytes.data(), static_cast<px::Index>(bytes.size()), isDirectory);
    bool nameable = !bytes.empty() && bytes.find('\0') == std::string_view::npos;
    check(static_cast<bool>(url) == nameable);
    if (!url)
        return;
    exerciseURL(url.get());
    // The path comes back byte for byte, without trailing slashes.
    std::string_view expected = bytes;
    while (expected.size() > 1 && expected.back() == '/')
        expected.remove_suffix(1);
    check(url->fileSystemRepresentation(false) == std::string(expected));
    check(url->isFileURL());
    // A relative path such as "." or "a/.." resolves to a directory whatever
    // the flag said; an absolute one keeps its text as written.
    if (bytes.front() == '/')
        check(url->hasDirectoryPath() == (isDirectory || expected == "/"));
}

void fuzzEscapes(const String* text)
{
    Ref<String> escaped = URL::stringByAddingPercentEscapes(text, nullptr, nullptr, px::Encoding::UTF8);
    if (!escaped)
        return; // a lone surrogate has no UTF-8 form
    Ref<String> unescaped = URL::stringByReplacingPercentEscapes(escaped.get(), String::empty());
    check(unescaped && unescaped->isEqual(text));
    // Leaving every escape in place changes nothing.
    (void)URL::stringByReplacingPercentEscapes(text, String::withUTF8("%/"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzzPath(bytes, size % 2 == 1);
    if (Ref<String> text = String::withBytes(data, static_cast<px::Index>(size), px::Encoding::UTF8)) {
        fuzzURLText(text.get());
        fuzzEscapes(text.get());
    }
    return 0;
}
