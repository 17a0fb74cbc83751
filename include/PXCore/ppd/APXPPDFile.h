// APXPPDFile: one opened PPD file, read through libcups.
//
// It opens a file from a path, fetches a queue's file from the CUPS
// scheduler, or wraps a libcups handle that the caller already holds. Lookups
// answer with the PPD records (APXPPDOption, APXPPDGroup, APXPPDAttribute,
// APXPPDConstraint, APXPPDSize), which are copies: they stay valid after the
// file is closed and do not follow later marking. Parsing, marking and
// conflict rules are all libcups's; this class adds the ownership of the
// handle, the conversion between strings and libcups's UTF-8 texts, and the
// filtering of constraints.
//
// Names and keywords are passed to libcups as UTF-8. A null argument, or one
// that has no UTF-8 form (an unpaired surrogate), finds nothing; where an
// argument may be absent this is said below.
//
// Ownership: a file opened by the class itself (from a path or a queue) owns
// its handle and closes it (ppdClose) when it is destroyed. A wrapped handle
// stays the caller's, and must outlive the object, until the caller hands it
// over with setCleansUpImpl(true).
//
// No locks: libcups handles are not safe for simultaneous use, so an object is
// used by one thread at a time, lookups and marking included.
#pragma once

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/String.h>
#include <PXCore/ppd/APXPPDAttribute.h>
#include <PXCore/ppd/APXPPDConstraint.h>
#include <PXCore/ppd/APXPPDGroup.h>
#include <PXCore/ppd/APXPPDOption.h>
#include <PXCore/ppd/APXPPDSize.h>

#include <cstdint>

struct ppd_file_s;

class APXPPDFile : public px::Object {
public:
    ~APXPPDFile() override;

    [[nodiscard]] static px::Ref<APXPPDFile> PPDFileWithContentsOfFile(const px::String* path);
    [[nodiscard]] static px::Ref<APXPPDFile> PPDFileForQueueWithName(const px::String* queueName);
    [[nodiscard]] static px::Ref<APXPPDFile> PPDFileWithCUPSPPDFile(ppd_file_s* handle);

    // Wraps `handle` without taking it over: cleansUpImpl() is false. Null
    // for a null handle.
    [[nodiscard]] static px::Ref<APXPPDFile> initWithCUPSPPDFile(ppd_file_s* handle);
    // The file at `path` opened with ppdOpenFile, owned. Null when libcups
    // cannot open it as a PPD file; libcups's error state (ppdLastError) is
    // left as libcups set it.
    [[nodiscard]] static px::Ref<APXPPDFile> initWithContentsOfFile(const px::String* path);
    // The PPD file of the CUPS queue `queueName`, fetched from the scheduler
    // (cupsGetPPD, which follows CUPS_SERVER and cupsSetServer) into a
    // temporary file that is deleted right after the open, whether the open
    // succeeded or not. Owned. Null when the scheduler gives no file or the
    // file does not open.
    [[nodiscard]] static px::Ref<APXPPDFile> initWithQueueName(const px::String* queueName);

    // ---- Lookups ---------------------------------------------------------
    // The option of keyword `name` (ppdFindOption), or null.
    [[nodiscard]] px::Ref<APXPPDOption> optionForName(const px::String* name) const;
    // The attributes of keyword `name` (without its asterisk) whose specifier
    // is `spec`, or of any specifier when `spec` is null: an array of
    // APXPPDAttribute in the order of the file. Null when none matches.
    [[nodiscard]] px::Ref<px::Array> attributesForName(const px::String* name, const px::String* spec) const;
    [[nodiscard]] px::Ref<px::Array> attributesForName(const px::String* name) const;
    // The first top-level group whose keyword equals `name` exactly, or
    // null. Subgroups are not searched.
    [[nodiscard]] px::Ref<APXPPDGroup> groupForName(const px::String* name) const;
    // The page size of keyword `name` (ppdPageSize; "Custom.WxH" sizes the
    // custom page size), or with a null `name` the marked page size. Null
    // when there is none.
    [[nodiscard]] px::Ref<APXPPDSize> pageSizeForName(const px::String* name) const;
    // The constraints, in the file's order, whose option1, choice1, option2
    // and choice2 equal the arguments of the same names exactly
    // (case-sensitive); a null argument matches anything, so four nulls give
    // every constraint. An array of APXPPDConstraint, or null when none
    // matches.
    [[nodiscard]] px::Ref<px::Array> constraintsForOption1(const px::String* option1, const px::String* choice1,
        const px::String* option2, const px::String* choice2) const;
    // The file's CUPS filter lines ("type cost program") as strings, in the
    // file's order; empty, not null, when there are none. A line that is not
    // valid UTF-8 is left out.
    [[nodiscard]] px::Ref<px::Array> filters() const;

    // ---- Marking and conflicts --------------------------------------------
    // Marks the default choice of every option (ppdMarkDefaults).
    void markDefaults();
    // Marks the options of `options` (option names to values) as one option
    // string: the entries go into an APXCUPSOptions as they are and are
    // written with its stringRepresentation(), so numbers and booleans carry
    // their "..n."/"..b." name suffixes and mark nothing under their plain
    // name; only text values mark options. The string is parsed by
    // cupsParseOptions and marked by cupsMarkOptions. True when that marking
    // left no conflict; false when it did, and false without touching the
    // marking when `options` is null or gives no option.
    bool markOptions(const px::Dictionary* options);
    // Marks the choice `choiceName` of the option `optionName`: the choice
    // comes first, the option second (ppdMarkOption takes them the other way
    // round). The number of conflicts after marking; 0, marking nothing,
    // when either argument is null.
    uint32_t markChoiceWithName(const px::String* choiceName, const px::String* optionName);
    // The keyword of the marked choice of `optionName` (ppdFindMarkedChoice),
    // or null when the option does not exist or has no marked choice.
    [[nodiscard]] px::Ref<px::String> markedChoiceNameForOptionWithName(const px::String* optionName) const;
    // The number of conflicts of the current marking (ppdConflicts).
    uint32_t numberOfConflicts() const;
    // Whether the file localizes the IPP printer-state reason `codeName`
    // (ppdLocalizeIPPReason asked for the human-readable text).
    bool containsLocalizationForIPPReasonWithCodeName(const px::String* codeName) const;

    // ---- The handle ----------------------------------------------------------
    // The libcups handle, lent: valid while this object lives (or, for a
    // wrapped handle that was not handed over, while the caller keeps it).
    ppd_file_s* impl() const { return m_impl; }
    // Whether destruction closes the handle.
    bool cleansUpImpl() const { return m_cleansUpImpl; }
    void setCleansUpImpl(bool cleansUpImpl) { m_cleansUpImpl = cleansUpImpl; }

    const char* className() const override;

protected:
    explicit APXPPDFile(ppd_file_s* handle);

private:
    ppd_file_s* m_impl;
    bool m_cleansUpImpl = false;
};
