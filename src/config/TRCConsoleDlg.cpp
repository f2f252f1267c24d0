#include "config/TRCConsoleDlg.h"

#include "baselib/log_core.h"
#include "config/ConfigPageHelpers.h"
#include "config/RGUResourceAvancedDlg.h"
#include "config/RGUResourceProperties.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageMap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr WORD kGuardToneHz = 2175;
constexpr WORD kRepeaterToneLow = 1450;
constexpr WORD kRepeaterToneHigh = 1550;

DialogTemplate TrcTemplate()
{
    DialogTemplate dialog{
        IDD_TRC_CONSOLE, "TRC Configuration", 330, 250, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, {}};
    auto& items = dialog.items;
    items.push_back(dlg::Control(WC_LISTVIEW, IDC_TRC_FREQUENCY_LIST, "", 7, 7, 200, 180,
                                 LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP));
    items.push_back(dlg::LText("HLGT", IDC_STATIC, 215, 7, 40, 8));
    items.push_back(dlg::LText("Duration", IDC_STATIC, 215, 19, 40, 8));
    items.push_back(dlg::EditText(IDC_TRC_HLGT_DURATION, 260, 17, 30, 12));
    items.push_back(dlg::LText("Power", IDC_STATIC, 215, 35, 40, 8));
    items.push_back(dlg::EditText(IDC_TRC_HLGT_POWER, 260, 33, 30, 12));
    items.push_back(dlg::LText("FT", IDC_STATIC, 215, 55, 40, 8));
    items.push_back(dlg::LText("Duration", IDC_STATIC, 215, 67, 40, 8));
    items.push_back(dlg::EditText(IDC_TRC_FT_DURATION, 260, 65, 30, 12));
    items.push_back(dlg::LText("Power", IDC_STATIC, 215, 83, 40, 8));
    items.push_back(dlg::EditText(IDC_TRC_FT_POWER, 260, 81, 30, 12));
    items.push_back(dlg::LText("PTT\nTone", IDC_STATIC, 215, 103, 40, 16));
    items.push_back(dlg::LText("Power", IDC_STATIC, 215, 121, 40, 8));
    items.push_back(dlg::EditText(IDC_TRC_PTT_POWER, 260, 119, 30, 12));
    items.push_back(
        dlg::AutoCheckBox("Activate Notch Filter in RX Direction", IDC_TRC_NOTCH_FILTER, 7, 192, 200, 10, WS_DISABLED));
    items.push_back(dlg::AutoCheckBox("Inverted Repeater ON-OFF Tones", IDC_TRC_INVERTED_REPEATER, 7, 206, 200, 10));
    items.push_back(dlg::PushButton("Default", IDC_TRC_DEFAULT, 215, 150, 50, 14));
    items.push_back(dlg::DefPushButton("OK", IDOK, 215, 228, 50, 14));
    items.push_back(dlg::PushButton("Cancel", IDCANCEL, 272, 228, 50, 14));
    return dialog;
}

const DialogTemplateRegistration trcTemplate{TrcTemplate()};

// The number of a text; an empty text gives the fallback (one above the field's maximum).
long NumberOr(const std::string& text, long fallback)
{
    return text.empty() ? fallback : std::strtol(text.c_str(), nullptr, 10);
}

std::string ConsoleRanged(WORD value, int minimum, int maximum)
{
    std::string text;
    FormatRangedNumber(value, text, minimum, maximum, 3, 1);
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CTRCConsoleDlg, CDialog)
ON_BN_CLICKED(IDC_TRC_DEFAULT, OnDefault)
ON_WINDOW_MESSAGE(WM_COMBOLIST_GET_ITEMS, OnGetCellItems)
END_MESSAGE_MAP()

CTRCConsoleDlg::CTRCConsoleDlg(CWnd* parent) : CDialog(IDD_TRC_CONSOLE, parent) {}

CTRCConsoleDlg::~CTRCConsoleDlg() = default;

void CTRCConsoleDlg::SetData(sResourceDbTrcTones* trc, sTrcToneWords* toneWords, BYTE* trcFlag0, BYTE* trcFlag1,
                             CRGUResourceAvancedDlg* advanced, CRGUResourceProperties* page, int showError)
{
    m_trc = trc;
    m_toneWords = toneWords;
    m_advanced = advanced;
    m_page = page;
    m_showError = showError;
    if (trcFlag0 != nullptr)
        *trcFlag0 = 0;
    if (trcFlag1 != nullptr)
        *trcFlag1 = 1;
}

void CTRCConsoleDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TRC_FREQUENCY_LIST, m_frequencyList);
    DDX_Check(pDX, IDC_TRC_NOTCH_FILTER, m_notchFilter);
    DDX_Text(pDX, IDC_TRC_FT_DURATION, m_ftDuration);
    DDV_MaxChars(pDX, m_ftDuration, 3);
    DDX_Text(pDX, IDC_TRC_HLGT_DURATION, m_hlgtDuration);
    DDV_MaxChars(pDX, m_hlgtDuration, 3);
    DDX_Text(pDX, IDC_TRC_FT_POWER, m_ftPower);
    DDV_MaxChars(pDX, m_ftPower, 1);
    DDX_Text(pDX, IDC_TRC_HLGT_POWER, m_hlgtPower);
    DDV_MaxChars(pDX, m_hlgtPower, 2);
    DDX_Text(pDX, IDC_TRC_PTT_POWER, m_pttPower);
    DDV_MaxChars(pDX, m_pttPower, 3);
    DDX_Check(pDX, IDC_TRC_INVERTED_REPEATER, m_inverted);
}

BOOL CTRCConsoleDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_trc != nullptr)
        m_savedTrc = *m_trc;
    if (m_toneWords != nullptr)
        m_savedToneWords = *m_toneWords;
    LoadControls();
    if (m_showError != 0)
        ShowError();
    return TRUE;
}

void CTRCConsoleDlg::LoadControls()
{
    m_notchFilter = 1;
    if (m_trc == nullptr)
        return;
    m_hlgtDuration = ConsoleRanged(m_trc->hlgtDuration, 100, 500);
    m_hlgtPower = ConsoleRanged(m_trc->hlgtPower, 10, 16);
    m_ftDuration = ConsoleRanged(m_trc->ftDuration, 30, 150);
    m_ftPower = ConsoleRanged(m_trc->ftPower, 0, 6);
    m_pttPower = std::to_string(static_cast<int>(m_trc->pttTonePower)).substr(0, 3);

    m_frequencyList.DeleteAllItems();
    m_frequencyList.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES);
    m_frequencyList.InsertColumn(0, "", LVCFMT_LEFT, 150);
    m_frequencyList.InsertColumn(1, "Frequency", LVCFMT_LEFT, 150);
    m_frequencyList.InsertColumn(2, "Alias", LVCFMT_LEFT, 101);
    m_frequencyList.SetReadOnlyColumn(0);
    m_frequencyList.SetReadOnlyColumn(1);
    m_frequencyList.EnableComboVScroll();
    for (int i = 0; i < FUNCTION_TONES_NUM; ++i) {
        const sFunctionTone& tone = m_trc->functionTones[i];
        m_frequencyList.InsertItem(i, "");
        m_frequencyList.SetItemText(i, 1, "F" + std::to_string(i + 1));
        m_frequencyList.SetItemText(i, 2, std::string(tone.freqAlias, strnlen(tone.freqAlias, kTrcAliasMaxChars)));
        m_frequencyList.SetCheck(i, tone.freqEnabled == 1);
    }
    for (int column = 0; column < 3; ++column)
        m_frequencyList.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);

    CWnd* inverted = GetDlgItem(IDC_TRC_INVERTED_REPEATER);
    bool invertedPair = m_toneWords != nullptr && m_toneWords->repeaterToneB == kRepeaterToneLow &&
                        m_toneWords->repeaterToneA == kRepeaterToneHigh;
    bool normalPair = m_toneWords != nullptr && m_toneWords->repeaterToneB == kRepeaterToneHigh &&
                      m_toneWords->repeaterToneA == kRepeaterToneLow;
    m_inverted = invertedPair ? 1 : 0;
    if (inverted != nullptr)
        inverted->EnableWindow(invertedPair || normalPair);
    UpdateData(FALSE);
}

void CTRCConsoleDlg::ReadControls()
{
    UpdateData(TRUE);
    m_trc->hlgtDuration = static_cast<WORD>(NumberOr(m_hlgtDuration, 501));
    m_trc->ftDuration = static_cast<WORD>(NumberOr(m_ftDuration, 151));
    m_trc->ftPower = static_cast<BYTE>(NumberOr(m_ftPower, 7));
    m_trc->pttTonePower = static_cast<signed char>(NumberOr(m_pttPower, -13));
    m_trc->hlgtPower = static_cast<BYTE>(NumberOr(m_hlgtPower, 17));
    m_trc->hlgtFrequency = kGuardToneHz;
    m_trc->pttToneFrequency = kGuardToneHz;
    for (int i = 0; i < FUNCTION_TONES_NUM; ++i) {
        sFunctionTone& tone = m_trc->functionTones[i];
        std::string alias = m_frequencyList.GetItemText(i, 2);
        // The alias stays within its 15 characters and NUL; the word after it in the entry is left as it is.
        std::memset(tone.freqAlias, 0, kTrcAliasMaxChars + 1);
        std::memcpy(tone.freqAlias, alias.data(), std::min<std::size_t>(alias.size(), kTrcAliasMaxChars));
        tone.freqEnabled = m_frequencyList.GetCheck(i) ? 1 : 0;
    }
    m_trc->portOn = 1;
    m_trc->radioType = static_cast<BYTE>(m_advanced != nullptr ? m_advanced->GetPageRadioType() : m_trc->radioType);
    CWnd* inverted = GetDlgItem(IDC_TRC_INVERTED_REPEATER);
    if (m_toneWords != nullptr && inverted != nullptr && inverted->IsWindowEnabled()) {
        m_toneWords->repeaterToneB = m_inverted != 0 ? kRepeaterToneLow : kRepeaterToneHigh;
        m_toneWords->repeaterToneA = m_inverted != 0 ? kRepeaterToneHigh : kRepeaterToneLow;
    }
}

BOOL CTRCConsoleDlg::ValidateTrc(sResourceDbTrcTones* trc, CRGUResourceProperties* page, int radioType)
{
    trc->portOn = 1;
    trc->radioType = static_cast<BYTE>(radioType);
    return page->CheckUIntRange(IDC_TRC_HLGT_DURATION, trc->hlgtDuration, 500, 100,
                                "Invalid HLGT Duration Value!\nPlease insert value between 100 and 500\n") &&
           page->CheckUShortRange(IDC_TRC_FT_DURATION, trc->ftDuration, 150, 30,
                                  "Invalid FT Duration Value!\nPlease insert value between 30 and 150\n") &&
           page->CheckUShortRange(IDC_TRC_HLGT_POWER, trc->hlgtPower, 16, 10,
                                  "Invalid HLGT Power Value!\nPlease insert value between 10 and 16\n") &&
           page->CheckUIntRange(IDC_TRC_FT_POWER, trc->ftPower, 6, 0,
                                "Invalid FT Power Value!\nPlease insert value between 0 and 6\n") &&
           page->CheckUIntRange(IDC_TRC_PTT_POWER, static_cast<DWORD>(static_cast<int>(trc->pttTonePower)),
                                static_cast<DWORD>(-14), static_cast<DWORD>(-20),
                                "Invalid PTT Power Value!\nPlease insert value between -20 and -14\n");
}

void CTRCConsoleDlg::OnOK()
{
    if (m_trc == nullptr || m_page == nullptr)
        return;
    ReadControls();
    int radioType = m_advanced != nullptr ? m_advanced->GetPageRadioType() : m_trc->radioType;
    if (ValidateTrc(m_trc, m_page, radioType)) {
        m_page->MarkModified();
        CDialog::OnOK();
        return;
    }
    if (m_advanced != nullptr)
        m_advanced->m_trcError = true;
    ShowError();
}

void CTRCConsoleDlg::ShowError()
{
    if (m_page == nullptr)
        return;
    if (!m_page->GetPendingMessage().empty())
        show_message_box(this, "TRC Configuration Error", MB_ICONEXCLAMATION, "%s",
                         m_page->GetPendingMessage().c_str());
    if (CWnd* control = GetDlgItem(m_page->GetPendingControlId()))
        GotoDlgCtrl(control);
}

void CTRCConsoleDlg::OnCancel()
{
    if (m_trc != nullptr)
        *m_trc = m_savedTrc;
    if (m_toneWords != nullptr)
        *m_toneWords = m_savedToneWords;
    if (m_advanced != nullptr)
        m_advanced->m_trcError = false;
    CDialog::OnCancel();
}

void CTRCConsoleDlg::OnDefault()
{
    UpdateData(TRUE);
    m_hlgtDuration = "120";
    m_hlgtPower = "10";
    m_ftDuration = "40";
    m_ftPower = "0";
    m_pttPower = "-20";
    UpdateData(FALSE);
}

// No column offers choices: the alias is typed in.
LRESULT CTRCConsoleDlg::OnGetCellItems(const ComboListItemsRequest&)
{
    return 1;
}
