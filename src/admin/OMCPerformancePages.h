// The three pages of the "OMC Performance Management" sheet: connections, conferences and system usage. Each
// fills its read-only texts from the OMC's performance record (the message body after the header).
#pragma once

#include "platform/PropertyPage.h"

#include <cstddef>
#include <string>

constexpr UINT IDD_CONNECTIONS_INFO = 304;
constexpr UINT IDD_CONFERENCE_INFO = 262;
constexpr UINT IDD_SYSTEM_USAGE = 303;

// The body holds the counters up to the version text; the date text follows it.
constexpr std::size_t OMC_PERFORMANCE_VERSION_OFFSET = 120;
constexpr std::size_t OMC_PERFORMANCE_DATE_OFFSET = 140;

class CConnectionsInfoPage : public CPropertyPage {
public:
    CConnectionsInfoPage();
    void SetPerformanceData(const BYTE* body, std::size_t length);
    std::string Text(int id) const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    std::string m_texts[11];
};

class CConferenceInfoPage : public CPropertyPage {
public:
    CConferenceInfoPage();
    void SetPerformanceData(const BYTE* body, std::size_t length);
    std::string Text(int id) const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    std::string m_texts[8];
};

class CSystemUsagePage : public CPropertyPage {
public:
    CSystemUsagePage();
    void SetPerformanceData(const BYTE* body, std::size_t length);
    std::string Text(int id) const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    std::string m_texts[8];
};
