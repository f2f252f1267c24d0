// The three pages of the "OMC Performance Management" sheet: connections, conferences and system usage. Each
// fills its read-only texts from the OMC's performance record (the message body after the header).
#pragma once

#include "platform/PropertyPage.h"

#include <cstddef>
#include <string>
#include <vector>

constexpr UINT IDD_CONNECTIONS_INFO = 304;
constexpr UINT IDD_CONFERENCE_INFO = 262;
constexpr UINT IDD_SYSTEM_USAGE = 303;

// The body holds the counters up to the version text; the date text follows it.
constexpr std::size_t OMC_PERFORMANCE_VERSION_OFFSET = 120;
constexpr std::size_t OMC_PERFORMANCE_DATE_OFFSET = 140;

// A page of read-only texts, one per edit of its ids.
class COMCPerformancePage : public CPropertyPage {
public:
    COMCPerformancePage(UINT templateId, std::vector<int> ids);
    std::string Text(int id) const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void SetText(int id, std::string text);

private:
    std::vector<int> m_ids;
    std::vector<std::string> m_texts;
};

class CConnectionsInfoPage : public COMCPerformancePage {
public:
    CConnectionsInfoPage();
    void SetPerformanceData(const BYTE* body, std::size_t length);
};

class CConferenceInfoPage : public COMCPerformancePage {
public:
    CConferenceInfoPage();
    void SetPerformanceData(const BYTE* body, std::size_t length);
};

class CSystemUsagePage : public COMCPerformancePage {
public:
    CSystemUsagePage();
    void SetPerformanceData(const BYTE* body, std::size_t length);
};
