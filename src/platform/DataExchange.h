// Dialog data exchange: DoDataExchange moves values between a dialog's members and its controls.
// Loading (UpdateData(FALSE)) writes the members into the controls; saving (UpdateData(TRUE)) reads and
// checks them. A value that does not convert or is out of range shows a message box, puts the focus on its
// control and fails the exchange: the remaining calls do nothing and UpdateData returns FALSE.
#pragma once

#include "platform/WinTypes.h"

#include <string>

class CWnd;

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate);

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;

    // The control a failure will focus from now on; null when the dialog has no such control.
    CWnd* PrepareCtrl(int id);
    CWnd* PrepareEditCtrl(int id);
    // Focuses the last prepared control (selecting an edit's text) and fails the exchange.
    void Fail();
    bool Failed() const { return m_failed; }
    int LastControlId() const { return m_idLastControl; }

private:
    int m_idLastControl = 0;
    bool m_bEditLastControl = false;
    bool m_failed = false;
};

// Makes control the window of the dialog's control id (once; later calls leave it).
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);

void DDX_Text(CDataExchange* pDX, int id, std::string& value);
void DDX_Text(CDataExchange* pDX, int id, char* buffer, int bufferSize);
void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Text(CDataExchange* pDX, int id, UINT& value);  // also DWORD
void DDX_Text(CDataExchange* pDX, int id, BYTE& value);
void DDX_Text(CDataExchange* pDX, int id, short& value);
void DDX_Text(CDataExchange* pDX, int id, WORD& value);
void DDX_Text(CDataExchange* pDX, int id, double& value);

void DDX_Check(CDataExchange* pDX, int id, int& value);
// id is the first radio button of a group; value is the index of the checked one, -1 for none.
void DDX_Radio(CDataExchange* pDX, int id, int& value);
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
void DDX_CBString(CDataExchange* pDX, int id, std::string& value);
void DDX_CBStringExact(CDataExchange* pDX, int id, std::string& value);
void DDX_LBIndex(CDataExchange* pDX, int id, int& index);
void DDX_LBString(CDataExchange* pDX, int id, std::string& value);

// Checks on the value just exchanged (saving); DDV_MaxChars also limits the control's text when loading.
void DDV_MaxChars(CDataExchange* pDX, const std::string& value, int maxChars);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minValue, int maxValue);
void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minValue, double maxValue);
