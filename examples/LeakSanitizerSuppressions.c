// Linked into the example filter in AddressSanitizer builds only.
//
// libcups 2.4 never frees the three duplex option names it copies into a
// PPD file's cache (_ppdCacheCreateWithPPD, made by cupsMarkOptions for a
// PPD file with a Duplex option); later libcups releases free them. The
// scheduler passes its filters no LSAN_OPTIONS, so the filter itself tells
// LeakSanitizer not to fail the job over that leak.
const char* __lsan_default_suppressions(void);

const char* __lsan_default_suppressions(void)
{
    return "leak:_ppdCacheCreateWithPPD\n";
}
