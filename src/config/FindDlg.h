// CFindDlg (template 417): finds the next region, county, PSAP or resource of a territory view whose name begins
// with a typed prefix, up or down from the selected item, and selects it.
#pragma once

#include "platform/Dialog.h"

#include <string>

class CTerritoryView;

constexpr UINT IDD_FIND = 417;
constexpr int IDC_FIND_PREFIX = 1007;
constexpr int IDC_FIND_LABEL = 1008;
constexpr int IDC_FIND_NEXT = 1010;
constexpr int IDC_FIND_TYPE = 1012;
constexpr int IDC_FIND_UP = 1014;
constexpr int IDC_FIND_DOWN = 1015;

class CFindDlg : public CDialog {
public:
    CFindDlg();

    BOOL OnInitDialog() override;
    void SetTerritoryView(CTerritoryView* view) { m_view = view; }
    void PrepareSearch();
    void ResetDirection();
    void Reset();
    void Find(BOOL wrap);
    int Direction() const { return m_direction; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    void OnClose();
    void OnSelchangeType();
    void OnChangePrefix();
    void OnFindNext();

    DECLARE_MESSAGE_MAP()

private:
    std::string m_prefixText;
    std::string m_typeText;
    int m_direction = 1;
    CTerritoryView* m_view = nullptr;
};
