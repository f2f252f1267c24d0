// What the unit views ask of the windows around them that this library does not hold yet: the main window's
// words that the views read and write, the current unit's text, the configuration controller's add flag and
// request stamp, the radio-type table and the programmable-buttons dialog. The main window and the
// configuration windows install their parts; until they do, each has a neutral answer.
#pragma once

#include "database/RoutingTblHooks.h"
#include "platform/WinTypes.h"

#include <functional>
#include <memory>
#include <string>

// Dotted text of the current unit (the address itself is kept with the configuration manager, SetCurrentGUIp).
void SetCurrentGUIpText(const std::string& text);
std::string GetCurrentGUIpText();

// The main window's remove-pending word (a removal of a unit's configuration is awaited).
void SetRemoveCardConfigPending(int value);
int GetRemoveCardConfigPending();

// The configuration controller's add flag: while 0 the view's "Add GU" button stays disabled.
void SetGUConfigAddFlag(DWORD value);
DWORD GetGUConfigAddFlag();

// Prepares the controller's device-data request of the given type to the unit and returns its time() stamp.
// Without an installed controller: the unit becomes the one being configured and the stamp is time().
using GURequestPreparer = std::function<DWORD(DWORD ipNet, int type)>;
void SetGURequestPreparer(GURequestPreparer preparer);
DWORD InitGURequest(DWORD ipNet, int type);

// The radio-type table (SetRadioTypeTable, FindRadioTypeRow, GetRadioTypeRowName) is the database's hook, which
// every view that names radio types reads.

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
// Makes the dialog for a new unit view (null: the view has none, and acts as if it were closed).
using ProgramButtonsDialogFactory = std::function<std::unique_ptr<ProgramButtonsDialog>()>;
void SetProgramButtonsDialogFactory(ProgramButtonsDialogFactory factory);
std::unique_ptr<ProgramButtonsDialog> MakeProgramButtonsDialog();

// Forgets everything installed here (start state).
void ResetUnitViewLinks();
