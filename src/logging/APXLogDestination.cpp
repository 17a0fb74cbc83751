#include <PXCore/logging/APXLogDestination.h>

#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/FileHandle.h>
#include <PXCore/foundation/FileManager.h>
#include <PXCore/foundation/Lock.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/ProcessInfo.h>
#include <PXCore/foundation/String.h>
#include <PXCore/foundation/Thread.h>
#include <PXCore/foundation/URL.h>
#include <PXCore/foundation/ValueTransformer.h>
#include <PXCore/logging/APXLogEvent.h>
#include <PXCore/logging/APXLogEventTransformer.h>
#include <PXCore/logging/APXLogTransformerNames.h>
#include <PXCore/logging/APXSimplifiedLogEventTransformer.h>

#include "LogCast.h"
#include "LogFile.h"
#include "LogWrite.h"

#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace {

px::String* streamKey() { return PX_STR("stream"); }
px::String* directoryKey() { return PX_STR("directory"); }
px::String* maxSizeKey() { return PX_STR("maxSize"); }
px::String* transformerKey() { return PX_STR("transformer"); }

px::String* defaultLogDirectory() { return PX_STR("/var/tmp"); }

// Three lines of 65 characters, 198 bytes in all.
constexpr std::string_view TruncationBanner = "=================================================================\n"
                                              "=========================== TRUNCATED ===========================\n"
                                              "=================================================================\n";
static_assert(TruncationBanner.size() == 198);

// 2^-20: bytes to mebibytes.
constexpr double MebibytesPerByte = 9.5367431640625e-07;

// Shared by every stream destination of the process. Made on first use and
// never destroyed, so that logging from static destructors still finds it.
px::Lock& streamLock()
{
    static px::Lock* const lock = new px::Lock;
    return *lock;
}

// The value of `key` when it is a string; values of other types count as
// absent.
px::String* stringValue(const px::Dictionary* attributes, const px::String* key)
{
    return dynamic_cast<px::String*>(attributes->objectForKey(key));
}

// "maxSize" read as a float: a number or the number a string starts with;
// anything else (absent included) is 0, no limit.
float maxSizeValue(const px::Dictionary* attributes)
{
    px::Object* value = attributes->objectForKey(maxSizeKey());
    if (auto* number = dynamic_cast<px::Number*>(value))
        return number->floatValue();
    if (auto* text = dynamic_cast<px::String*>(value))
        return text->floatValue();
    return 0.0f;
}

// The log directory: the "directory" attribute standardised, or "/var/tmp"
// when it is absent or names nothing that exists.
px::Ref<px::String> logDirectory(const px::Dictionary* attributes)
{
    if (px::String* directory = stringValue(attributes, directoryKey())) {
        px::Ref<px::String> standardized = directory->stringByStandardizingPath();
        if (standardized && !standardized->isEmpty()
            && px::FileManager::defaultManager()->fileExistsAtPath(standardized.get()))
            return standardized;
    }
    return defaultLogDirectory();
}

// The calling thread as a log file names it: its name, "main" for the
// unnamed main thread, else the thread object's address.
px::Ref<px::String> threadPart()
{
    px::Thread* thread = px::Thread::currentThread();
    px::Ref<px::String> name = thread->name();
    if (name && !name->isEmpty())
        return name;
    if (thread->isMain())
        return PX_STR("main");
    return px::String::withFormat("%p", static_cast<const void*>(thread));
}

// A "/" would take the file out of the log directory (or into one that does
// not exist), so the process and thread parts of the name carry "_" instead.
px::Ref<px::String> withoutSlashes(const px::String* part)
{
    if (!part)
        return nullptr;
    return part->stringByReplacingOccurrencesOfString(PX_STR("/"), PX_STR("_"));
}

// A formatted text as UTF-8 with its line break, ready for one write. Lines
// of ordinary length are encoded into the object's own storage, so that
// writing them costs no allocation; longer ones go to the heap. Unpaired
// surrogates become U+FFFD, as px::String::utf8() makes them.
class EncodedLine {
public:
    explicit EncodedLine(std::u16string_view text)
    {
        // At most three bytes for each UTF-16 unit (a pair takes four for
        // two), and the line break.
        size_t capacity = text.size() * 3 + 1;
        char* output = m_inline;
        if (capacity > sizeof(m_inline)) {
            m_heap.resize(capacity);
            output = m_heap.data();
        }
        char* end = encode(text, output);
        *end++ = '\n';
        m_bytes = std::string_view(output, static_cast<size_t>(end - output));
    }

    EncodedLine(const EncodedLine&) = delete;
    EncodedLine& operator=(const EncodedLine&) = delete;

    std::string_view bytes() const { return m_bytes; }

private:
    static char* encode(std::u16string_view text, char* output)
    {
        for (size_t index = 0; index < text.size(); ++index) {
            // Runs of ASCII, most lines' whole text, go eight units at a
            // time: one test for the eight, then eight plain stores.
            constexpr size_t Chunk = 8;
            while (text.size() - index >= Chunk) {
                char16_t combined = 0;
                for (size_t offset = 0; offset < Chunk; ++offset)
                    combined |= text[index + offset];
                if (combined >= 0x80)
                    break;
                for (size_t offset = 0; offset < Chunk; ++offset)
                    output[offset] = static_cast<char>(text[index + offset]);
                output += Chunk;
                index += Chunk;
            }
            while (index < text.size() && text[index] < 0x80)
                *output++ = static_cast<char>(text[index++]);
            if (index == text.size())
                break;
            char32_t character = text[index];
            if (character >= 0xD800 && character <= 0xDFFF) {
                bool isPair = character <= 0xDBFF && index + 1 < text.size() && text[index + 1] >= 0xDC00
                    && text[index + 1] <= 0xDFFF;
                if (isPair) {
                    character = 0x10000 + ((character - 0xD800) << 10) + (text[++index] - 0xDC00);
                } else {
                    character = 0xFFFD;
                }
            }
            if (character < 0x800) {
                *output++ = static_cast<char>(0xC0 | (character >> 6));
            } else if (character < 0x10000) {
                *output++ = static_cast<char>(0xE0 | (character >> 12));
                *output++ = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
            } else {
                *output++ = static_cast<char>(0xF0 | (character >> 18));
                *output++ = static_cast<char>(0x80 | ((character >> 12) & 0x3F));
                *output++ = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
            }
            *output++ = static_cast<char>(0x80 | (character & 0x3F));
        }
        return output;
    }

    char m_inline[1024];
    std::string m_heap;
    std::string_view m_bytes;
};

} // namespace

APXLogDestination::APXLogDestination() = default;

APXLogDestination::~APXLogDestination() = default;

// ---- Class operations ----------------------------------------------------------------

px::Ref<APXLogDestination> APXLogDestination::destinationWithDictionary(const px::Dictionary* attributes)
{
    return initWithDictionary(attributes);
}

px::Ref<px::URL> APXLogDestination::URLForAttributes(const px::Dictionary* attributes)
{
    if (!attributes)
        return nullptr;
    if (attributes->objectForKey(streamKey()))
        return streamURLForAttributes(attributes);
    return fileURLForAttributes(attributes);
}

px::Ref<px::URL> APXLogDestination::streamURLForAttributes(const px::Dictionary* attributes)
{
    if (!attributes)
        return nullptr;
    px::String* stream = stringValue(attributes, streamKey());
    if (!stream)
        return nullptr;
    // A text such as "/dev/stderr:reserved" is a valid relative reference,
    // but only an absolute URL names a stream by its scheme.
    px::Ref<px::URL> url = px::URL::withString(px::String::withFormat("%@:reserved", stream).get());
    if (!url || !url->scheme())
        return nullptr;
    return url;
}

px::Ref<px::URL> APXLogDestination::fileURLForAttributes(const px::Dictionary* attributes)
{
    if (!attributes)
        return nullptr;
    px::Ref<px::String> processPart = withoutSlashes(px::ProcessInfo::processInfo()->processName());
    px::Ref<px::String> thread = withoutSlashes(threadPart().get());
    px::Ref<px::String> baseName = px::String::withFormat("%@-%@", processPart.get(), thread.get());
    px::Ref<px::String> fileName = baseName ? baseName->stringByAppendingPathExtension(PX_STR("log")) : nullptr;
    if (!fileName)
        return nullptr;
    px::Ref<px::String> path = logDirectory(attributes)->stringByAppendingPathComponent(fileName.get());
    std::optional<std::string> fileSystemPath = px::FileManager::fileSystemRepresentation(path.get());
    if (!fileSystemPath || !pxlogging::prepareLogFile(*fileSystemPath))
        return nullptr;
    return px::URL::fileURLWithFileSystemRepresentation(
        fileSystemPath->data(), static_cast<px::Index>(fileSystemPath->size()), false);
}

px::Ref<px::Dictionary> APXLogDestination::errorDestinationDictionary()
{
    return px::Dictionary::dictionaryWithEntries({
        { streamKey(), PX_STR("stderr") },
        { transformerKey(), const_cast<px::String*>(kPXSimplifiedTransformerName) },
    });
}

px::Ref<px::Dictionary> APXLogDestination::defaultDestinationDictionary()
{
    return px::Dictionary::dictionaryWithEntries({
        { directoryKey(), defaultLogDirectory() },
        { maxSizeKey(), px::Number::numberWithInt(15).get() },
    });
}

// ---- Making a destination ---------------------------------------------------------------

px::Ref<APXLogDestination> APXLogDestination::initWithDictionary(const px::Dictionary* attributes)
{
    px::Ref<APXLogDestination> destination = px::adopt(new APXLogDestination);
    if (!destination->initialize(attributes))
        return nullptr;
    return destination;
}

bool APXLogDestination::initialize(const px::Dictionary* attributes)
{
    if (!attributes)
        return false;
    px::Ref<px::URL> url = URLForAttributesOfClass(attributes);
    px::Ref<px::String> scheme = url ? url->scheme() : nullptr;
    if (!scheme)
        return false;

    m_URL = std::move(url);
    m_transformerName = stringValue(attributes, transformerKey());
    m_maxSize = -1.0f;
    m_isFile = m_URL->isFileURL();
    if (m_isFile) {
        m_maxSize = maxSizeValue(attributes);
        // A file URL without a path, or one whose path is not absolute or
        // decodes to a NUL, keeps an empty path: its lines go nowhere.
        std::optional<std::string> path = m_URL->fileSystemRepresentation();
        if (path && !path->empty() && path->front() == '/')
            m_filePath = std::move(*path);
    } else {
        m_lock = &streamLock();
        m_scheme = scheme->utf8();
    }
    return true;
}

px::Ref<px::URL> APXLogDestination::URLForAttributesOfClass(const px::Dictionary* attributes) const
{
    return URLForAttributes(attributes);
}

// ---- Writing ----------------------------------------------------------------------------

px::Ref<px::ValueTransformer> APXLogDestination::transformer() const
{
    const px::String* name = m_transformerName ? m_transformerName.get() : kPXDefaultTransformerName;
    if (px::Ref<px::ValueTransformer> registered = px::ValueTransformer::valueTransformerForName(name))
        return registered;

    // The built-in formatters register themselves on first use. Two threads
    // may both get here; the later registration replaces the earlier one,
    // and either instance formats alike.
    px::Ref<px::ValueTransformer> builtIn;
    if (name->isEqualToString(kPXDefaultTransformerName))
        builtIn = px::make<APXLogEventTransformer>();
    else if (name->isEqualToString(kPXSimplifiedTransformerName))
        builtIn = px::make<APXSimplifiedLogEventTransformer>();
    else
        return nullptr;
    px::ValueTransformer::setValueTransformer(builtIn.get(), name);
    return builtIn;
}

px::Ref<px::FileHandle> APXLogDestination::newFileHandle()
{
    if (m_isFile) {
        pxlogging::ScopedDescriptor file = pxlogging::openLogFile(m_filePath, nullptr);
        return file ? px::FileHandle::initWithFileDescriptor(file.release(), true) : nullptr;
    }
    if (!m_lock->isHeldByCurrentThread()) {
        px::Locker locker(*m_lock);
        return streamHandle();
    }
    return streamHandle();
}

px::Ref<px::FileHandle> APXLogDestination::streamHandle()
{
    if (!m_fileHandle) {
        if (m_scheme == "stdout")
            m_fileHandle = px::FileHandle::fileHandleWithStandardOutput();
        else if (m_scheme == "stderr")
            m_fileHandle = px::FileHandle::fileHandleWithStandardError();
        else if (m_scheme == "null")
            m_fileHandle = px::FileHandle::fileHandleWithNullDevice();
    }
    return m_fileHandle;
}

void APXLogDestination::setFileHandle(px::FileHandle* fileHandle)
{
    px::Ref<px::FileHandle> previous;
    if (m_lock && !m_lock->isHeldByCurrentThread()) {
        px::Locker locker(*m_lock);
        previous = std::exchange(m_fileHandle, fileHandle);
    } else {
        previous = std::exchange(m_fileHandle, fileHandle);
    }
}

void APXLogDestination::sendEvent(APXLogEvent* event)
{
    if (!event)
        return;
    if (m_lock) {
        px::Locker locker(*m_lock);
        writeLine(event);
    } else {
        writeLine(event);
    }
}

px::ValueTransformer* APXLogDestination::cachedTransformer()
{
    // The count is read before the lookup: a change made during the lookup
    // leaves the count stale, and the next line looks up again.
    uint64_t generation = px::ValueTransformer::registryGeneration();
    if (!m_hasCachedTransformer || generation != m_cachedTransformerGeneration) {
        m_cachedTransformer = transformer();
        m_cachedTransformerGeneration = generation;
        m_hasCachedTransformer = true;
    }
    return m_cachedTransformer.get();
}

void APXLogDestination::writeLine(APXLogEvent* event)
{
    // Held for the call: a formatter that replaces its own registration
    // must not be destroyed while it runs.
    px::Ref<px::ValueTransformer> formatter = cachedTransformer();
    px::Ref<px::Object> formatted = formatter ? formatter->transformedValue(event) : nullptr;
    px::Ref<px::String> text = pxlogging::fastDowncast<px::String>(formatted.get());
    if (!text)
        text = event->description();
    EncodedLine encoded(text ? text->view() : std::u16string_view());
    std::string_view line = encoded.bytes();

    // A failed write (a full disk, a closed stream) is dropped: logging never
    // stops its caller.
    if (!m_isFile) {
        // The null device's handle has no descriptor: its lines go nowhere.
        px::Ref<px::FileHandle> handle = streamHandle();
        if (handle && handle->fileDescriptor() >= 0)
            (void)pxlogging::writeWhole(handle->fileDescriptor(), line, pxlogging::PipeSignal::MustBeSuppressed);
        return;
    }

    // The file is opened, sized and closed for every line, so the size test
    // sees what other writers of the same file added.
    int64_t length = 0;
    pxlogging::ScopedDescriptor file = pxlogging::openLogFile(m_filePath, &length);
    if (!file)
        return;
    if (m_maxSize > 0 && static_cast<double>(length) * MebibytesPerByte > static_cast<double>(m_maxSize)
        && ::ftruncate(file.get(), 0) == 0)
        (void)pxlogging::writeWhole(file.get(), TruncationBanner, pxlogging::PipeSignal::CannotOccur);
    (void)pxlogging::writeWhole(file.get(), line, pxlogging::PipeSignal::CannotOccur);
}

// ---- Object -----------------------------------------------------------------------------

px::Ref<px::String> APXLogDestination::description() const
{
    return px::String::withFormat("%@ %@", px::Object::description().get(), m_URL.get());
}

bool APXLogDestination::isEqual(const px::Object* other) const
{
    auto* destination = dynamic_cast<const APXLogDestination*>(other);
    return destination && px::objectsEqual(m_URL.get(), destination->m_URL.get());
}

px::HashCode APXLogDestination::hash() const { return m_URL ? m_URL->hash() : 0; }
