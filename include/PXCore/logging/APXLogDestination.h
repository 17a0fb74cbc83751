// APXLogDestination: one place that log lines go to, either a standard stream
// of the process or a log file per process and thread.
//
// A destination is made from an attributes dictionary (keys are
// case-sensitive):
//   "stream"       a string: a stream destination; "stdout", "stderr" or
//                  "null" (the null device). Any other name that makes a
//                  valid URL gives a destination that writes nowhere. A value
//                  that is not a string gives no destination.
//   "directory"    file destinations: the directory of the log file (a
//                  leading "~" is expanded, the path standardised); absent,
//                  not a string, or naming nothing that exists: "/var/tmp".
//   "maxSize"      file destinations: the size limit in mebibytes, a number
//                  or a numeric string, read as a float; absent (or of
//                  another type) gives 0; 0 or less means no limit.
//   "transformer"  the registered name of the formatter (a string; any other
//                  type counts as absent); absent means
//                  kPXDefaultTransformerName.
//
// URLs: a destination is known by its px::URL: a stream destination by
// "<stream>:reserved" (its scheme is the stream name), a file destination by
// the "file:///…" URL of its log file's path (characters a URL path may not
// hold percent-escaped). Two destinations are equal, and hash alike, when
// their URLs are.
//
// Log files: "<process>-<thread>.log" in the directory, where the thread part
// is the thread's name, "main" for the unnamed main thread, or the thread
// object's address ("0x…"). A "/" in the process or thread part is written
// as "_", so the name always stays inside the directory. The file is created
// when the destination is made (mode 0777, set on the open file) and then
// opened for every line, never created again: a log file removed later drops
// the lines meant for it. Because the directory is shared and the name
// predictable, the file is created and opened without following a symbolic
// link, and anything but a regular file at that path is refused.
//
// Writing: each event becomes one line (the formatter's text, or the event's
// description when the formatter gives no string, then "\n"), written with
// one write. A file destination with a limit first checks the file's length;
// when it exceeds the limit the file is emptied and a 198-byte banner written
// before the line. Failed writes (a full disk, a closed stream, a pipe whose
// reader has gone) are dropped without a report; a stream write never raises
// SIGPIPE.
//
// Threads: a destination belongs to its logger, which one thread uses. All
// stream destinations of the process share one stream lock, held from
// formatting to the end of the write, so lines written to standard output,
// standard error and the null device from any number of threads never mix;
// no failure keeps it held. File destinations take no lock: each thread
// writes its own file.
#pragma once

#include <PXCore/foundation/Object.h>

#include <cstdint>
#include <string>

namespace px {
class Dictionary;
class FileHandle;
class Lock;
class String;
class URL;
class ValueTransformer;
} // namespace px

class APXLogEvent;

class APXLogDestination : public px::Object {
public:
    ~APXLogDestination() override;

    // ---- Class operations -----------------------------------------------------------
    // A new destination made by initWithDictionary(), or null.
    static px::Ref<APXLogDestination> destinationWithDictionary(const px::Dictionary* attributes);
    // streamURLForAttributes() when the attributes hold "stream", else
    // fileURLForAttributes(). Null for null attributes.
    static px::Ref<px::URL> URLForAttributes(const px::Dictionary* attributes);
    // "<stream>:reserved", or null when that text is no valid absolute URL
    // (or the "stream" value is no string).
    static px::Ref<px::URL> streamURLForAttributes(const px::Dictionary* attributes);
    // The file URL of the calling process's and thread's log file in the
    // attributes' directory, creating the file when absent and setting its
    // mode to 0777; null when no regular file can be had at that path.
    static px::Ref<px::URL> fileURLForAttributes(const px::Dictionary* attributes);
    // "stream" = "stderr", "transformer" = kPXSimplifiedTransformerName: bare
    // lines on standard error.
    static px::Ref<px::Dictionary> errorDestinationDictionary();
    // "directory" = "/var/tmp", "maxSize" = 15: a 15-mebibyte log file with
    // the default formatter.
    static px::Ref<px::Dictionary> defaultDestinationDictionary();

    // The destination, or null when no URL can be made from the attributes
    // (null attributes included).
    static px::Ref<APXLogDestination> initWithDictionary(const px::Dictionary* attributes);

    // ---- Writing ----------------------------------------------------------------------
    // Formats `event` and writes one line (see above). Null does nothing. An
    // exception raised by a formatter or a description passes on to the
    // caller, with the stream lock released.
    void sendEvent(APXLogEvent* event);

    // The formatter registered under transformerName() (the default name
    // when absent); the two built-in names register their formatter on first
    // use. Null for any other name that nothing is registered under.
    px::Ref<px::ValueTransformer> transformer() const;

    // The handle for the next write: for a file destination a new handle on
    // the log file (null when the file is gone or is no regular file), for a
    // stream destination fileHandle(), made from the stream name on first use
    // (null for a name other than "stdout", "stderr" and "null").
    [[nodiscard]] px::Ref<px::FileHandle> newFileHandle();

    // ---- Fields -----------------------------------------------------------------------
    // Where lines go; never null.
    px::URL* URL() const { return m_URL.get(); }
    // The "transformer" attribute as given; null when absent.
    px::String* transformerName() const { return m_transformerName.get(); }
    // Stream destinations: the handle lines go to, once made or set; file
    // destinations do not use it.
    px::FileHandle* fileHandle() const { return m_fileHandle.get(); }
    // Replaces the stream handle (retained); lines then go to `fileHandle`.
    // Takes the stream lock for a stream destination, so it may be called
    // while other threads log; it must not be called from inside a formatter.
    void setFileHandle(px::FileHandle* fileHandle);
    // The size limit in mebibytes (0 or less: none); -1 for stream
    // destinations.
    float maxSize() const { return m_maxSize; }
    // The process-wide stream lock for stream destinations (not owned by the
    // destination); null for file destinations.
    px::Lock* lock() const { return m_lock; }

    bool isFileDestination() const { return m_isFile; }

    // ---- Object -----------------------------------------------------------------------
    // The root description, a space and the URL.
    px::Ref<px::String> description() const override;
    // True for an APXLogDestination (or subclass) with an equal URL.
    bool isEqual(const px::Object* other) const override;
    px::HashCode hash() const override;

protected:
    APXLogDestination();

    // Fills in a new destination; what initWithDictionary() does after making
    // the object. False when no URL with a scheme can be made. A subclass's own creation
    // function makes its object and calls this, so that its
    // URLForAttributesOfClass() is the one used.
    [[nodiscard]] bool initialize(const px::Dictionary* attributes);

    // URLForAttributes() of the receiver's class: a subclass may replace it.
    virtual px::Ref<px::URL> URLForAttributesOfClass(const px::Dictionary* attributes) const;

private:
    // Formats and writes; sendEvent() holds the stream lock around it for
    // stream destinations.
    void writeLine(APXLogEvent* event);
    // fileHandle(), made from the scheme when absent. Stream destinations
    // call it with the stream lock held.
    px::Ref<px::FileHandle> streamHandle();
    // transformer(), looked up again only when the registry has changed
    // since the last line. Called by writeLine() alone (under the stream
    // lock for stream destinations).
    px::ValueTransformer* cachedTransformer();

    px::Ref<px::URL> m_URL;
    px::Ref<px::String> m_transformerName;
    // Written only under the stream lock (stream destinations).
    px::Ref<px::FileHandle> m_fileHandle;
    float m_maxSize = -1.0f;
    px::Lock* m_lock = nullptr;
    bool m_isFile = false;
    // The formatter of the last line and the registry's change count read
    // before it was looked up.
    px::Ref<px::ValueTransformer> m_cachedTransformer;
    uint64_t m_cachedTransformerGeneration = 0;
    bool m_hasCachedTransformer = false;
    // Stream destinations: the URL's scheme. File destinations: the log
    // file's path as the system takes it.
    std::string m_scheme;
    std::string m_filePath;
};
