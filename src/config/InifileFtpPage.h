// CInifileFtpPage: the common part of the settings sheet's two Advanced pages, "OMC Settings" and "GU Settings".
// Each page edits FTP user names and passwords of the settings table. A page works on its own copies of the texts:
// the table is never written here; the sheet collects the copies into the record it sends to the main window.
//
// User-name edits take lower case only, at most 15 characters; password edits are disabled and masked, and change
// only through "Set Password". A page that was never shown (and never changed) gives the table's current values.
#pragma once

#include "comm/ChangeableSettings.h"
#include "comm/IniParser.h"
#include "config/SystemParamsPropPage.h"

#include <string>
#include <vector>

constexpr int IDC_INIFILE_DEFAULT = 1009;

// The longest FTP user name or password: what the 16-byte fields hold with their terminating zero.
constexpr int INIFILE_FTP_TEXT_MAX = static_cast<int>(INI_FTP_TEXT_LENGTH);

// One field of a page: its edit, its entry in the settings table, the texts of its length box and of the protected
// change list, the record field it fills and, for a password, the button that sets it (0 for a user name).
struct InifileFtpField {
    int controlId;
    IniVar entry;
    const char* section;
    const char* field;
    const char* changeText;
    char (ChangeableSettings::*recordField)[FTP_TEXT_FIELD_SIZE];
    int setPasswordId;
};

class CInifileFtpPage : public CSystemParamsPropPage {
public:
    BOOL OnInitDialog() override;
    BOOL Validate() override;
    BOOL CollectProtectedChanges(std::vector<std::string>& changes) override;
    BOOL RestoreProtectedFields() override;
    void SaveControlsToData() override {}
    void LoadDataToControls() override {}

    // Reads the edits into the copies when the page has a window; FALSE when the exchange failed.
    BOOL ExchangeControls();
    // Fills the page's texts of the record: from the copies when the page has a window or was changed, otherwise
    // from the table's current values.
    void FillRecord(ChangeableSettings& record);

    BOOL IsModified() const { return m_modified; }
    // The page's copy of the field's text.
    std::string GetFieldText(int controlId) const;

protected:
    CInifileFtpPage(UINT templateId, std::vector<InifileFtpField> fields);

    void DoDataExchange(CDataExchange* pDX) override;

    void OnFieldChanged();
    // The "Set Password" button of the password edit controlId.
    void SetPasswordOf(int passwordControlId);
    void OnDefault();

    DECLARE_MESSAGE_MAP()

private:
    void LoadFromEntries();
    // Writes the copies into the edits without counting it as the operator's change.
    void ExchangeIntoWindow();

    std::vector<InifileFtpField> m_fields;
    std::vector<std::string> m_values;  // one per field, in field order
    BOOL m_modified = FALSE;
    bool m_loadingControls = false;
};
