#include <PXCore/cups/APXCUPSEnvironment.h>

extern "C" {
const uint32_t kPXCUPSVersion_1_3 = 0x130;
const uint32_t kPXCUPSVersion_1_4 = 0x140;
const uint32_t kPXCUPSVersion_1_5 = 0x150;
}

APXCUPSEnvironment::APXCUPSEnvironment(px::Ref<px::Array> arguments, px::Ref<px::Dictionary> environmentVariables,
    px::Ref<px::FileHandle> inputHandle, px::Ref<px::FileHandle> outputHandle,
    px::Ref<px::FileHandle> statusReportHandle)
    : m_arguments(std::move(arguments))
    , m_environmentVariables(std::move(environmentVariables))
    , m_inputHandle(std::move(inputHandle))
    , m_outputHandle(std::move(outputHandle))
    , m_statusReportHandle(std::move(statusReportHandle))
{
}

APXCUPSEnvironment::~APXCUPSEnvironment() = default;

px::Ref<APXCUPSEnvironment> APXCUPSEnvironment::environment() { return nullptr; }
px::Ref<px::String> APXCUPSEnvironment::temporaryFilePath() { return nullptr; }
px::Ref<px::String> APXCUPSEnvironment::adjustedLocaleIDForLocaleID(const px::String*) { return nullptr; }
px::Ref<APXCUPSEnvironment> APXCUPSEnvironment::init() { return nullptr; }
px::Ref<APXCUPSEnvironment> APXCUPSEnvironment::initWithArguments(px::Array*, px::Dictionary*) { return nullptr; }
px::Ref<APXCUPSEnvironment> APXCUPSEnvironment::initWithArguments(
    px::Array*, px::Dictionary*, px::FileHandle*, px::FileHandle*, px::FileHandle*)
{
    return nullptr;
}
px::String* APXCUPSEnvironment::argumentAtIndex(int32_t) const { return nullptr; }
uint32_t APXCUPSEnvironment::jobID() const { return 0; }
px::String* APXCUPSEnvironment::jobTitle() const { return nullptr; }
px::String* APXCUPSEnvironment::jobFilePath() const { return nullptr; }
APXCUPSOptions* APXCUPSEnvironment::CUPSOptions() { return nullptr; }
px::String* APXCUPSEnvironment::queueName() const { return nullptr; }
px::Ref<px::URL> APXCUPSEnvironment::deviceURI() const { return nullptr; }
uint32_t APXCUPSEnvironment::CUPSVersion() const { return 0x120; }
bool APXCUPSEnvironment::supportsIPPReasons() { return false; }
APXPPDFile* APXCUPSEnvironment::PPDFile() { return nullptr; }
px::Ref<px::String> APXCUPSEnvironment::localeID() const { return nullptr; }
void APXCUPSEnvironment::setUpPreferredLocaleID() const { }
px::Ref<px::Bundle> APXCUPSEnvironment::filterBundle() const { return nullptr; }
double APXCUPSEnvironment::timeIntervalSince1970() const { return 0; }
px::FileHandle* APXCUPSEnvironment::backChannelHandle() { return nullptr; }
px::FileHandle* APXCUPSEnvironment::sideChannelHandle() { return nullptr; }
px::Ref<px::String> APXCUPSEnvironment::description() const { return px::Object::description(); }
const char* APXCUPSEnvironment::className() const { return "APXCUPSEnvironment"; }
px::String* APXCUPSEnvironment::variable(const px::String*) const { return nullptr; }
