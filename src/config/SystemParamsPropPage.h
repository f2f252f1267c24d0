// CSystemParamsPropPage: the base of every page of the unit configuration sheet, the system-parameters sheet and
// the settings sheet. It fixes how a sheet drives its pages (validate, save the controls into the record, load
// the record into the controls, list and restore password-protected changes) and offers the field validators.
//
// "Pending" validators remember one error of the page (a control and a text) that the sheet shows later with
// ShowPendingError under its own title; a later failure overwrites an earlier one. "Box" validators show their
// box at once, titled "Korla CT Settings", in every configuration-dialog mode.
#pragma once

#include "config/IdNameTable.h"
#include "platform/PropertyPage.h"

#include <string>
#include <vector>

class CIPAddressCtrl;

class CSystemParamsPropPage : public CPropertyPage {
public:
    CSystemParamsPropPage(UINT templateId, UINT captionId);

    // Shows and clears the pending error (nothing at all in the silent configuration-dialog mode).
    virtual void ShowPendingError(const char* title);
    // Checks the page's fields; FALSE stops the sheet on this page.
    virtual BOOL Validate() = 0;
    // Appends one text per protected field that changed since the page was filled.
    virtual BOOL CollectProtectedChanges(std::vector<std::string>& changes) = 0;
    // Puts the protected fields back to their values from when the page was filled.
    virtual BOOL RestoreProtectedFields() = 0;
    virtual void SaveControlsToData() = 0;
    virtual void LoadDataToControls() = 0;

    // Pending validators.
    // A SIP proxy given as a dotted host address. Illegal characters come back to the caller as '-'.
    BOOL CheckSipProxyAddress(int controlId, std::string& text, const char* message);
    BOOL CheckIpAddress(int controlId, DWORD addressHost, const char* message);
    BOOL CheckNonZero(int controlId, WORD value, const char* message);
    // A name shorter than maxLength of letters, digits, '-' and '.'. Illegal characters come back as '-'.
    BOOL CheckNameChars(int controlId, std::string& text, int maxLength, const char* message);
    BOOL CheckComboSelection(int controlId, int index, const char* message);
    BOOL CheckIdInTable(int controlId, int id, const IdNameTable* table, const char* message);
    BOOL CheckUIntRange(int controlId, DWORD value, DWORD maximum, DWORD minimum, const char* message);
    BOOL CheckULongRange(int controlId, DWORD value, DWORD maximum, DWORD minimum, const char* message);
    BOOL CheckUShortRange(int controlId, WORD value, DWORD maximum, DWORD minimum, const char* message);
    // A subnet mask (host order) whose first octet is 255 and whose one-bits are contiguous.
    BOOL CheckSubnetMask(int controlId, DWORD maskHost, const char* message);

    // Box validators.
    BOOL CheckIpNotEmptyBox(CIPAddressCtrl& control, const char* section, const char* field);
    BOOL CheckTextLengthBox(const std::string& text, const char* section, const char* field, int controlId,
                            int maxChars);
    BOOL CheckIntRangeBox(int value, int minimum, int maximum, const char* section, const char* valueText);

    // Enables the control of the pending error, when one is set.
    void EnablePendingControl();

    int GetPendingControlId() const { return m_pendingControlId; }
    const std::string& GetPendingMessage() const { return m_pendingMessage; }

protected:
    // A key-down of Enter or Escape: the unit configuration pages take them, so that only the sheet's own
    // buttons end their sheet.
    static bool IsEnterOrEscapeKeyDown(const MSG* msg);

    // Remembers the failure and gives FALSE.
    BOOL SetPendingError(int controlId, const std::string& message);

    int m_pendingControlId = 0;
    std::string m_pendingMessage;

private:
    // Makes this page the active page of its sheet.
    void ActivateInSheet();
    int ShowSettingsBox(const std::string& text);
};
