// CInifileFtpPage: the common part of the settings sheet's two Advanced pages, "OMC Settings" and "GU Settings".
// Each page edits FTP user names and passwords of the settings table. A page works on its own copies of the texts:
// the table is never written here; the sheet collects the copies into the record it sends to the main window.
//
// User-name edits take lower case only, at most 15 characters; password edits are disabled and masked, and change
// only through "Set Password". A page that was never shown (and never changed) gives the table's current values.
#pragma once

#include "comm/ChangeableSettings.h"
#include "config/InifilePage.h"

#include <string>
#include <vector>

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

class CInifileFtpPage : public CInifilePage {
public:
    BOOL OnInitDialog() override;
    BOOL Validate() override;
    BOOL CollectProtectedChanges(std::vector<std::string>& changes) override;
    BOOL RestoreProtectedFields() override;

    // Fills the page's texts of the record: from the copies when the page has a window or was changed, otherwise
    // from the table's current values.
    void FillRecord(ChangeableSettings& record);

    // The page's copy of the field's text.
    std::string GetFieldText(int controlId) const;

protected:
    CInifileFtpPage(UINT templateId, std::vector<InifileFtpField> fields);

    void DoDataExchange(CDataExchange* pDX) override;

    // The "Set Password" button of the password edit controlId.
    void SetPasswordOf(int passwordControlId);
    void OnDefault();

    DECLARE_MESSAGE_MAP()

private:
    void LoadFromEntries();
    // The entry's current value and its default (the installation's, for a password).
    static std::string EntryText(IniVar entry);
    static std::string EntryDefault(IniVar entry);

    std::vector<InifileFtpField> m_fields;
    std::vector<std::string> m_values;  // one per field, in field order
};
