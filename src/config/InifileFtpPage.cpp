/*
 * Keeps the texts of an Advanced page in m_values, one per entry of m_fields and at the same
 * index, and moves them between the table, the edits and the record. Opening the page loads them
 * from the table; edits, "Set Password" and "Default" then change the copies and set m_modified.
 * That flag decides whether Validate and CollectProtectedChanges look at the copies at all, and
 * both judge what was last read from the controls, so the controls must be exchanged first.
 */
#include "config/InifileFtpPage.h"

#include "controls/ChangePasswordDlg.h"
#include "platform/DataExchange.h"
#include "platform/Edit.h"
#include "platform/Format.h"
#include "platform/MessageMap.h"

#include <cstring>

namespace {

void CopyToField(char (&field)[FTP_TEXT_FIELD_SIZE], const std::string& text)
{
    // Clears the whole field, so that nothing of a longer earlier text stays behind a shorter one.
    std::memset(field, 0, sizeof field);
    CopyText(field, sizeof field, text.c_str());
}

}  // namespace

BEGIN_MESSAGE_MAP(CInifileFtpPage, CInifilePage)
ON_BN_CLICKED(IDC_INIFILE_DEFAULT, OnDefault)
END_MESSAGE_MAP()

CInifileFtpPage::CInifileFtpPage(UINT templateId, std::vector<InifileFtpField> fields)
    : CInifilePage(templateId), m_fields(std::move(fields)), m_values(m_fields.size())
{
}

void CInifileFtpPage::DoDataExchange(CDataExchange* pDX)
{
    CInifilePage::DoDataExchange(pDX);
    for (size_t i = 0; i < m_fields.size(); ++i)
        DDX_Text(pDX, m_fields[i].controlId, m_values[i]);
}

BOOL CInifileFtpPage::OnInitDialog()
{
    CInifilePage::OnInitDialog();
    // Copies that were already changed are kept; loading here would drop them.
    if (!m_modified)
        LoadFromEntries();
    for (const InifileFtpField& field : m_fields) {
        auto* edit = dynamic_cast<CEdit*>(GetDlgItem(field.controlId));
        if (edit == nullptr)
            continue;
        // This limits only what is typed, not text set by the program, so Validate checks the
        // length again.
        edit->LimitText(INIFILE_FTP_TEXT_MAX);
        if (field.setPasswordId != 0)
            edit->EnableWindow(FALSE);
    }
    ExchangeIntoWindow();
    return TRUE;
}

std::string CInifileFtpPage::EntryText(IniVar entry)
{
    return TextFromField(IniEntry(entry).value.text, INI_FTP_TEXT_LENGTH + 1);
}

std::string CInifileFtpPage::EntryDefault(IniVar entry)
{
    return TextFromField(IniEntry(entry).defaultValue.text, INI_FTP_TEXT_LENGTH + 1);
}

void CInifileFtpPage::LoadFromEntries()
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_values[i] = EntryText(m_fields[i].entry);
}

void CInifileFtpPage::SetPasswordOf(int passwordControlId)
{
    // Reads the user names typed so far; the exchange at the end writes every copy and would
    // otherwise overwrite them.
    ExchangeControls();
    CChangePasswordDlg dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].controlId == passwordControlId)
            m_values[i] = dialog.m_newPassword.substr(0, INI_FTP_TEXT_LENGTH);
    }
    // Set by hand, because change messages raised while the page fills its own controls are
    // ignored.
    m_modified = TRUE;
    ExchangeIntoWindow();
}

void CInifileFtpPage::OnDefault()
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_values[i] = EntryDefault(m_fields[i].entry);
    m_modified = TRUE;
    ExchangeIntoWindow();
}

// The fields are limited to 15 characters: a 16-character text would not leave room for the record field's
// terminating zero.
BOOL CInifileFtpPage::Validate()
{
    if (!m_modified)
        return TRUE;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const InifileFtpField& field = m_fields[i];
        if (!CheckTextLengthBox(m_values[i], field.section, field.field, field.controlId, INIFILE_FTP_TEXT_MAX))
            return FALSE;
    }
    return TRUE;
}

BOOL CInifileFtpPage::CollectProtectedChanges(std::vector<std::string>& changes)
{
    if (!m_modified)
        return FALSE;
    BOOL changed = FALSE;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        // Compared with the table, so a text changed and then typed back is not listed.
        if (m_values[i] != EntryText(m_fields[i].entry)) {
            changes.emplace_back(m_fields[i].changeText);
            changed = TRUE;
        }
    }
    return changed;
}

BOOL CInifileFtpPage::RestoreProtectedFields()
{
    LoadFromEntries();
    m_modified = FALSE;
    ExchangeIntoWindow();
    return TRUE;
}

void CInifileFtpPage::FillRecord(ChangeableSettings& record)
{
    // A page never opened still has empty copies, and using them would blank the names and
    // passwords in the record.
    const bool fromCopies = GetSafeHwnd() != NULL_HWND || m_modified;
    if (GetSafeHwnd() != NULL_HWND)
        ExchangeControls();
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const std::string text = fromCopies ? m_values[i] : EntryText(m_fields[i].entry);
        CopyToField(record.*(m_fields[i].recordField), text);
    }
}

std::string CInifileFtpPage::GetFieldText(int controlId) const
{
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].controlId == controlId)
            return m_values[i];
    }
    return std::string();
}
