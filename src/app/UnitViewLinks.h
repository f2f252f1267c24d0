// What the unit views share with the windows around them: the current unit's text, the main window's
// remove-pending word, the configuration controller's add flag, the controller's device-data request and the
// programmable-buttons dialog (IProgramButtonsDialogs, installed by the program). The radio-type table is the
// database's IRadioTypeTable (database/UpwardServices.h).
#pragma once

#include "database/UpwardServices.h"
#include "platform/Services.h"
#include "platform/WinTypes.h"

#include <memory>
#include <string>

class CManageCardConfig;

// Dotted text of the current unit (the address itself is kept with the configuration manager, SetCurrentGUIp).
void SetCurrentGUIpText(const std::string& text);
std::string GetCurrentGUIpText();

// The main window's remove-pending word (a removal of a unit's configuration is awaited).
void SetRemoveCardConfigPending(int value);
int GetRemoveCardConfigPending();

// The configuration controller's add flag: while 0 the view's "Add GU" button stays disabled. It is 0 after start and
// after each reset of the unit views.
void SetGUConfigAddFlag(DWORD value);
DWORD GetGUConfigAddFlag();

// Prepares the controller's device-data request of the given type to the unit and returns its time() stamp. A view
// without a controller: the unit becomes the one being configured and the stamp is time().
DWORD InitGURequest(CManageCardConfig* controller, DWORD ipNet, int type);

// The programmable-buttons dialog of a radio port, embedded in the unit view. Only the calls the view makes.
class ProgramButtonsDialog {
public:
    virtual ~ProgramButtonsDialog() = default;
    virtual bool HasWindow() const = 0;
    virtual INT_PTR ShowModal() = 0;
    virtual void EndDialog(int result) = 0;
    virtual BOOL IsInitMessageLegal(BYTE* report) = 0;
    virtual void SetProgButtonsReport(const BYTE* report, DWORD ipNet, int port, const char* radioTypeName,
                                      int inactive) = 0;
    virtual void ArrangeDynamicButtons() = 0;
    virtual void SetCmdBtnDef(const BYTE* reply, int port, int resource, const char* name) = 0;
    virtual void InitDlg() = 0;
    virtual int HandleDetectZQ4471RadioCmdModeMsg(BYTE* data) = 0;
    virtual int HandleUpdateDisplayRadio(BYTE* data) = 0;
    virtual int EnableAllButtons() = 0;
};

// Makes the programmable-buttons dialog for a new unit view.
class IProgramButtonsDialogs {
public:
    virtual ~IProgramButtonsDialogs() = default;
    // The dialog (null: the view has none, and acts as if it were closed).
    virtual std::unique_ptr<ProgramButtonsDialog> Make() = 0;
};

// The default makes none.
template <> struct DefaultService<IProgramButtonsDialogs> {
    static std::shared_ptr<IProgramButtonsDialogs> Make();
};

// Forgets the state kept here (start state).
void ResetUnitViewLinks();
