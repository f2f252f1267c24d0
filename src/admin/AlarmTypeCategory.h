// CAlarmTypeCategory: the "Level / Resource Type" page of the alarm history: one level and/or one resource type.
#pragma once

#include "platform/ComboBox.h"
#include "platform/PropertyPage.h"

constexpr UINT IDD_ALARM_TYPE_CATEGORY = 300;
constexpr int IDC_ALARM_RESOURCE_TYPE = 2141;
constexpr int IDC_ALARM_LEVEL = 2137;
constexpr int IDC_ALARM_LEVEL_CHECK = 2114;
constexpr int IDC_ALARM_TYPE_CHECK = 2116;

class CAlarmTypeCategory : public CPropertyPage {
public:
    CAlarmTypeCategory();

    void Reset();
    // The flag as of the last data exchange, which a click on the box triggers.
    BOOL IsLevelOn() const { return m_levelOn; }
    BOOL IsTypeOn() const { return m_typeOn; }
    // Reads the selections straight from the combo boxes, so a filter that is on needs the page's
    // window to exist.
    void WriteRequest(BYTE* request);

    void OnLevelCheck();
    void OnTypeCheck();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    DECLARE_MESSAGE_MAP()

private:
    static BYTE SelectedData(const CComboBox& combo);

    CComboBox m_typeCombo;
    CComboBox m_levelCombo;
    // An int, as DDX_Check() exchanges the box state through an int reference.
    int m_levelOn = FALSE;
    int m_typeOn = FALSE;
};
