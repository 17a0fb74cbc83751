// The PPD file the record tests read (tests/fixtures/ppd/records.ppd),
// opened with libcups for the length of one test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

class RecordsPPD {
public:
    RecordsPPD()
        : m_ppd(ppdOpenFile(path().c_str()))
    {
    }
    ~RecordsPPD() { close(); }
    RecordsPPD(const RecordsPPD&) = delete;
    RecordsPPD& operator=(const RecordsPPD&) = delete;

    static std::string path() { return std::string(PXCORE_FIXTURES_DIR) + "/ppd/records.ppd"; }

    ppd_file_t* get() const { return m_ppd; }
    // Closes the file early, to show that records outlive it.
    void close()
    {
        if (m_ppd)
            ppdClose(m_ppd);
        m_ppd = nullptr;
    }

    ppd_option_t* option(const char* keyword) const { return ppdFindOption(m_ppd, keyword); }
    ppd_size_t* size(const char* name) const { return ppdPageSize(m_ppd, name); }
    // The first attribute of `name` with specifier `spec`.
    ppd_attr_t* attribute(const char* name, const char* spec) const { return ppdFindAttr(m_ppd, name, spec); }
    ppd_group_t* group(const char* name) const
    {
        for (int index = 0; index < m_ppd->num_groups; ++index) {
            if (!strcmp(m_ppd->groups[index].name, name))
                return &m_ppd->groups[index];
        }
        return nullptr;
    }
    ppd_choice_t* choice(const char* option, const char* choice) const
    {
        return ppdFindChoice(ppdFindOption(m_ppd, option), choice);
    }

private:
    ppd_file_t* m_ppd;
};

#pragma GCC diagnostic pop
