#include <PXCore/ppd/APXPPDFile.h>

APXPPDFile::APXPPDFile(ppd_file_s* handle) : m_impl(handle) {}

APXPPDFile::~APXPPDFile() = default;

px::Ref<APXPPDFile> APXPPDFile::PPDFileWithContentsOfFile(const px::String*) { return nullptr; }
px::Ref<APXPPDFile> APXPPDFile::PPDFileForQueueWithName(const px::String*) { return nullptr; }
px::Ref<APXPPDFile> APXPPDFile::PPDFileWithCUPSPPDFile(ppd_file_s*) { return nullptr; }
px::Ref<APXPPDFile> APXPPDFile::initWithCUPSPPDFile(ppd_file_s*) { return nullptr; }
px::Ref<APXPPDFile> APXPPDFile::initWithContentsOfFile(const px::String*) { return nullptr; }
px::Ref<APXPPDFile> APXPPDFile::initWithQueueName(const px::String*) { return nullptr; }
px::Ref<APXPPDOption> APXPPDFile::optionForName(const px::String*) const { return nullptr; }
px::Ref<px::Array> APXPPDFile::attributesForName(const px::String*, const px::String*) const { return nullptr; }
px::Ref<px::Array> APXPPDFile::attributesForName(const px::String*) const { return nullptr; }
px::Ref<APXPPDGroup> APXPPDFile::groupForName(const px::String*) const { return nullptr; }
px::Ref<APXPPDSize> APXPPDFile::pageSizeForName(const px::String*) const { return nullptr; }
px::Ref<px::Array> APXPPDFile::constraintsForOption1(const px::String*, const px::String*, const px::String*,
    const px::String*) const
{
    return nullptr;
}
px::Ref<px::Array> APXPPDFile::filters() const { return nullptr; }
void APXPPDFile::markDefaults() {}
bool APXPPDFile::markOptions(const px::Dictionary*) { return false; }
uint32_t APXPPDFile::markChoiceWithName(const px::String*, const px::String*) { return 0; }
px::Ref<px::String> APXPPDFile::markedChoiceNameForOptionWithName(const px::String*) const { return nullptr; }
uint32_t APXPPDFile::numberOfConflicts() const { return 0; }
bool APXPPDFile::containsLocalizationForIPPReasonWithCodeName(const px::String*) const { return false; }
const char* APXPPDFile::className() const { return "APXPPDFile"; }
