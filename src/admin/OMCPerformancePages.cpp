/*
 * Turns the body of a performance record into the texts of three read-only property pages. Offset
 * tables tie an edit id to a position in the body; SetPerformanceData walks them, formats the
 * values and keeps them through SetText, and DoDataExchange later moves the kept texts into the
 * edits. An edit id therefore has to agree in three places: the dialog template, the offset table
 * and the id list in the page's constructor. A number the body is too short to hold is read as
 * zero, and a missing text is left empty.
 */
#include "admin/OMCPerformancePages.h"

#include "database/ByteOrder.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"

#include <cstring>
#include <utility>

namespace {

// One counter of a page: its edit, its offset in the body and the row and column it is shown in.
struct Field {
    int id;
    std::size_t offset;
};

// Connections page: failed and successful pairs, and the two averages (edit, total offset, count offset).
const Field kConnectionFields[] = {{2107, 0},  {2109, 4},  {2112, 12}, {2111, 16},
                                   {2108, 24}, {2114, 28}, {2117, 36}, {2116, 40}};
struct Average {
    int id;
    std::size_t totalOffset;
    std::size_t countOffset;
};
// The count offsets are those of the "Successful:" counters, so failed operations do not enter the
// average: edit 2115 shows the total at 32 divided by the count at 28, which edit 2114 shows.
const Average kAverages[] = {{2115, 32, 28}, {2118, 44, 40}};

// Failed and successful counts in pairs, 12 bytes from one pair to the next. The four bytes after
// a pair, such as those at 56, are not read.
const Field kConferenceFields[] = {{2119, 48}, {2120, 52}, {2123, 60}, {2122, 64},
                                   {2126, 72}, {2125, 76}, {2129, 84}, {2128, 88}};

const Field kUsageCounters[] = {{2131, 96}, {2132, 100}};
// The usage values: single-precision, little-endian, not byte-swapped; the totals are capped.
struct Usage {
    int id;
    std::size_t offset;
    bool capped;
};
// The body holds both totals first (CPU, then memory) and after them both "OMC Server:" values, so
// the order differs from that of the edits on the page.
const Usage kUsages[] = {{2103, 104, true}, {2105, 108, true}, {2104, 112, false}, {2106, 116, false}};
constexpr int kVersionId = 2171;
constexpr int kDateId = 2172;

DialogItem Edit(int id, int x, int y)
{
    return dlg::EditText(id, x, y, 50, 12, ES_READONLY | ES_AUTOHSCROLL);
}

// A group of "Failed:" and "Successful:" (and "Avg PT*:") rows.
void AddGroup(std::vector<DialogItem>& items, const char* title, int x, int y, int failed, int successful,
              int average = 0)
{
    // An average of 0 means the group has no third row: 46 units are enough for two rows, 62 for
    // three.
    items.push_back(dlg::GroupBox(title, IDC_STATIC, x, y, 120, average ? 62 : 46));
    items.push_back(dlg::LText("Failed:", IDC_STATIC, x + 6, y + 13, 50, 9));
    items.push_back(Edit(failed, x + 62, y + 11));
    items.push_back(dlg::LText("Successful:", IDC_STATIC, x + 6, y + 29, 50, 9));
    items.push_back(Edit(successful, x + 62, y + 27));
    if (average) {
        items.push_back(dlg::LText("Avg PT*:", IDC_STATIC, x + 6, y + 45, 50, 9));
        items.push_back(Edit(average, x + 62, y + 43));
    }
}

DialogTemplate ConnectionsTemplate()
{
    std::vector<DialogItem> items;
    AddGroup(items, "Connections", 7, 7, 2107, 2109);
    AddGroup(items, "Disconnections", 135, 7, 2112, 2111);
    AddGroup(items, "User Login", 7, 60, 2108, 2114, 2115);
    AddGroup(items, "Reload Data", 135, 60, 2117, 2116, 2118);
    items.push_back(dlg::LText("* Avg PT - Average Processing Time in Msec", IDC_STATIC, 7, 130, 240, 9));
    return {IDD_CONNECTIONS_INFO, "Connections Information", 262, 145, WS_CHILD | WS_CAPTION, items};
}

DialogTemplate ConferencesTemplate()
{
    std::vector<DialogItem> items;
    AddGroup(items, "Created Conference", 7, 7, 2119, 2120);
    AddGroup(items, "Ended Conference Calls", 135, 7, 2123, 2122);
    AddGroup(items, "Add Member To Conference", 7, 60, 2126, 2125);
    AddGroup(items, "Remove Resource From Conf", 135, 60, 2129, 2128);
    return {IDD_CONFERENCE_INFO, "Conferences Information", 262, 145, WS_CHILD | WS_CAPTION, items};
}

DialogTemplate UsageTemplate()
{
    std::vector<DialogItem> items = {
        dlg::GroupBox("Connected Resources", IDC_STATIC, 7, 7, 120, 46),
        dlg::LText("ACP Users:", IDC_STATIC, 13, 20, 50, 9),
        Edit(2131, 69, 18),
        dlg::LText("Gateway Units:", IDC_STATIC, 13, 36, 55, 9),
        Edit(2132, 69, 34),
        dlg::GroupBox("CPU Usage (%)", IDC_STATIC, 135, 7, 120, 46),
        dlg::LText("Total:", IDC_STATIC, 141, 20, 50, 9),
        Edit(2103, 197, 18),
        DialogItem{WC_STATIC, IDC_STATIC, "OMC Server:", 141, 36, 50, 9, 0, true},
        DialogItem{WC_EDIT, 2104, "", 197, 34, 50, 12, ES_READONLY, true},
        dlg::GroupBox("Memory Usage (%)", IDC_STATIC, 135, 60, 120, 46),
        dlg::LText("Total:", IDC_STATIC, 141, 73, 50, 9),
        Edit(2105, 197, 71),
        DialogItem{WC_STATIC, IDC_STATIC, "OMC Server:", 141, 89, 50, 9, 0, true},
        DialogItem{WC_EDIT, 2106, "", 197, 87, 50, 12, ES_READONLY, true},
        dlg::GroupBox("Version and Date", IDC_STATIC, 7, 60, 120, 62),
        dlg::LText("Version:", IDC_STATIC, 13, 73, 30, 9),
        dlg::EditText(kVersionId, 45, 71, 76, 12, ES_READONLY | ES_AUTOHSCROLL),
        dlg::LText("Date:", IDC_STATIC, 13, 89, 30, 9),
        dlg::EditText(kDateId, 45, 87, 76, 12, ES_READONLY | ES_AUTOHSCROLL),
    };
    return {IDD_SYSTEM_USAGE, "System Resources Usage", 262, 145, WS_CHILD | WS_CAPTION, items};
}

const DialogTemplateRegistration connectionsTemplate{ConnectionsTemplate()};
const DialogTemplateRegistration conferencesTemplate{ConferencesTemplate()};
const DialogTemplateRegistration usageTemplate{UsageTemplate()};

// Reads a network-order counter and prints it as signed, so FFFFFFFF hex shows as -1. All four
// bytes must lie in the body: with a length of 30, offset 28 needs 32 bytes and gives "0".
std::string Counter(const BYTE* body, std::size_t length, std::size_t offset)
{
    return offset + 4 <= length ? Format("%d", static_cast<int>(LoadNet32(body + offset))) : std::string("0");
}

// A text field of the body, read up to its NUL, its field's end or the body's end.
std::string BodyText(const BYTE* body, std::size_t length, std::size_t offset, std::size_t size)
{
    // Checked before the subtraction below, which is unsigned and would wrap to a huge room if
    // offset were past the end.
    if (offset >= length)
        return std::string();
    // The smaller of the bytes left and the field size: with length 130 and offset 120, only 10 of
    // the field's 20 bytes are looked at.
    std::size_t room = length - offset < size ? length - offset : size;
    const char* text = reinterpret_cast<const char*>(body + offset);
    return std::string(text, strnlen(text, room));
}

}  // namespace

// m_texts is sized from m_ids and not from the parameter, which has been moved from by then. This
// relies on m_ids being declared first. The two vectors stay parallel: m_texts[i] belongs to
// m_ids[i].
COMCPerformancePage::COMCPerformancePage(UINT templateId, std::vector<int> ids)
    : CPropertyPage(templateId), m_ids(std::move(ids)), m_texts(m_ids.size())
{
}

// An id the page was not constructed with gives an empty text.
std::string COMCPerformancePage::Text(int id) const
{
    for (std::size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == id)
            return m_texts[i];
    return std::string();
}

// Changes the stored text only; the edit follows at the next data exchange. An unknown id is
// ignored without notice. The ids must be unique, because the loop goes on after a match, when
// text has already been moved from.
void COMCPerformancePage::SetText(int id, std::string text)
{
    for (std::size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == id)
            m_texts[i] = std::move(text);
}

// The same loop serves both directions; pDX decides whether the texts go to the edits or come back
// from them.
void COMCPerformancePage::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    for (std::size_t i = 0; i < m_ids.size(); ++i)
        DDX_Text(pDX, m_ids[i], m_texts[i]);
}

CConnectionsInfoPage::CConnectionsInfoPage()
    : COMCPerformancePage(IDD_CONNECTIONS_INFO, {2107, 2109, 2112, 2111, 2108, 2114, 2117, 2116, 2115, 2118})
{
}

void CConnectionsInfoPage::SetPerformanceData(const BYTE* body, std::size_t length)
{
    for (const Field& field : kConnectionFields)
        SetText(field.id, Counter(body, length, field.offset));
    for (const Average& average : kAverages) {
        // A count that lies outside the body becomes 0, which also keeps the division below from
        // being made.
        DWORD count = average.countOffset + 4 <= length ? LoadNet32(body + average.countOffset) : 0;
        DWORD total = average.totalOffset + 4 <= length ? LoadNet32(body + average.totalOffset) : 0;
        // The total is converted before dividing so that the fraction survives: 250 over 4 shows
        // 62.50. A count of zero shows a plain 0 without decimals.
        SetText(average.id, count != 0 ? Format("%.2f", static_cast<double>(static_cast<float>(total) / count)) : "0");
    }
}

CConferenceInfoPage::CConferenceInfoPage()
    : COMCPerformancePage(IDD_CONFERENCE_INFO, {2119, 2120, 2123, 2122, 2126, 2125, 2129, 2128})
{
}

void CConferenceInfoPage::SetPerformanceData(const BYTE* body, std::size_t length)
{
    for (const Field& field : kConferenceFields)
        SetText(field.id, Counter(body, length, field.offset));
}

CSystemUsagePage::CSystemUsagePage()
    : COMCPerformancePage(IDD_SYSTEM_USAGE, {2131, 2132, 2103, 2105, 2104, 2106, kVersionId, kDateId})
{
}

void CSystemUsagePage::SetPerformanceData(const BYTE* body, std::size_t length)
{
    for (const Field& field : kUsageCounters)
        SetText(field.id, Counter(body, length, field.offset));
    for (const Usage& usage : kUsages) {
        float value = 0.0f;
        // memcpy is used because the position in the body need not be aligned for a float. If the
        // value lies outside the body, it stays 0.
        if (usage.offset + 4 <= length)
            std::memcpy(&value, body + usage.offset, sizeof value);
        // The addition comes before the cap, so a total of 97.95 becomes 98.05 and shows 98.0,
        // while an uncapped 99.5 shows 99.6. A missing value shows 0.1.
        value += 0.1f;
        if (usage.capped && value > 98.0f)
            value = 98.0f;
        SetText(usage.id, Format("%.1f", static_cast<double>(value)));
    }
    // The 20 bytes end where the date begins, at 140, so an unterminated version cannot run on
    // into the date.
    SetText(kVersionId, BodyText(body, length, OMC_PERFORMANCE_VERSION_OFFSET, 20));
    // The date has no size of its own; passing the whole length leaves the body's end as the
    // limit.
    SetText(kDateId, BodyText(body, length, OMC_PERFORMANCE_DATE_OFFSET, length));
}
