// What the administration windows ask of the main window: its current resource and the resource context menu,
// the menu permissions of the logged-in user, the resource chooser, profile sounds and the system-load dialogs.
// The main window installs itself when it is made; the default answers nothing and opens nothing.
#pragma once

#include "database/RoutingTblRecords.h"
#include "platform/Services.h"
#include "platform/WinTypes.h"

#include <memory>
#include <string>

class CMenu;
class CWnd;

class IAdminMainWindow {
public:
    virtual ~IAdminMainWindow() = default;
    // The window that owns the resource context menus and receives their commands (null: none).
    virtual CWnd* MenuOwner() = 0;
    virtual void SetCurrentResource(ResourceDBIter resource, BOOL found) = 0;
    virtual BOOL IsResourceNameShown(ResourceDBIter resource, BOOL& flag) = 0;
    virtual void UpdateResourceContextMenu(ResourceDBIter resource, CMenu* menu) = 0;
    virtual void ApplyMenuCommandPermission(CMenu* menu, UINT commandId) = 0;
    // The resource connection dialog in selection mode, modal over parent: TRUE with the chosen resource.
    virtual BOOL ChooseResource(CWnd* parent, std::string& name, int& resourceId) = 0;
    // Plays the Sounds folder followed by fileName ("\name") asynchronously.
    virtual void PlayProfileSound(const char* fileName) = 0;
    // The system-load dialogs for one resource (found FALSE: none chosen).
    virtual void OpenReleaseLoadDlg(ResourceDBIter resource, BOOL found) = 0;
    virtual void OpenSystemParamsLoadDlg(ResourceDBIter resource, BOOL found) = 0;
    virtual void OpenAudioKeyDlg(ResourceDBIter resource, BOOL found) = 0;
};

template <> struct DefaultService<IAdminMainWindow> {
    static std::shared_ptr<IAdminMainWindow> Make();
};

inline std::shared_ptr<IAdminMainWindow> AdminMainWindow()
{
    return ServiceSlot<IAdminMainWindow>::Get();
}
