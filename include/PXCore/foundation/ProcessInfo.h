// px::ProcessInfo: facts about the running process (the platform's
// NSProcessInfo), and the system folders the library reads from.
//
// The one instance is made on first use and lasts until the process ends.
// Every operation is safe from any thread, except that environment() and
// homeDirectory() read the process environment, which no other thread may
// change (setenv, putenv) meanwhile. Text from the system (arguments,
// environment, paths) is read as UTF-8; bytes that are not valid UTF-8 are
// read as ISO Latin 1, so no entry is ever lost.
#pragma once

#include <PXCore/foundation/Object.h>

#include <sys/types.h>

namespace px {

class Array;
class Dictionary;
class String;

class ProcessInfo : public Object {
public:
    ~ProcessInfo() override;

    static ProcessInfo* processInfo();

    // The file name of the running executable (the last component of
    // executablePath()); the name the program was started under when the
    // executable cannot be found.
    String* processName() const { return m_processName.get(); }
    // The argument vector the process was started with, argv[0] first, as
    // the system recorded it when the process started.
    Array* arguments() const { return m_arguments.get(); }
    // The environment variables at the time of the call, names to values. A
    // name given twice keeps its first value, as getenv() reads it; entries
    // without "=" are left out.
    Ref<Dictionary> environment() const;
    pid_t processIdentifier() const;
    // The absolute path of the running executable, or null when the system
    // does not tell it.
    String* executablePath() const { return m_executablePath.get(); }

    // The home folder of the user the process runs as (the platform's
    // NSHomeDirectory): "HOME" when it is set and not empty, else the
    // password database's entry for the real user, else null.
    static Ref<String> homeDirectory();

    // The system domain's core-services folder, "/System/Library/CoreServices"
    // (what the platform's search for the core-services directory in the
    // system domain answers), whether or not this system has one.
    static String* systemCoreServicesDirectory();

private:
    ProcessInfo();

    Ref<String> m_executablePath;
    Ref<String> m_processName;
    Ref<Array> m_arguments;
};

} // namespace px
