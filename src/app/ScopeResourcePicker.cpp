/*
 * Runs the connection dialog to pick a radio and keeps the dialog object after it closes, so the
 * picked id and name can still be read until the next Pick replaces it.
 */
#include "app/ScopeResourcePicker.h"

#include "app/ConnectionDlg.h"
#include "database/RoutingTblIterator.h"

namespace {

class ConnectionDlgPicker : public IAudioResourcePicker {
public:
    INT_PTR Pick(WORD connectedTo) override
    {
        m_dialog = std::make_unique<CConnectionDlg>();
        m_dialog->SetPickRadio(TRUE);
        if (connectedTo != 0) {
            if (CRoutingTblIterator* db = GetRoutingTbl()) {
                // The lock ends with this block, before DoModal, so the database is not held while
                // the user chooses.
                RoutingTblLock lock(*db);
                if (auto [resource, found] = db->FindResourceById(connectedTo); found)
                    m_dialog->SetResource(resource);
            }
            m_dialog->SetShowConnected(connectedTo);
        }
        return m_dialog->DoModal();
    }
    WORD PickedId() const override { return m_dialog ? m_dialog->GetPickedId() : 0; }
    std::string PickedName() const override { return m_dialog ? m_dialog->GetPickedName() : ""; }
    // Makes a running Pick return IDCANCEL; without a window it does nothing.
    void Close() override
    {
        if (m_dialog && m_dialog->GetSafeHwnd() != NULL_HWND)
            m_dialog->EndDialog(IDCANCEL);
    }

private:
    std::unique_ptr<CConnectionDlg> m_dialog;
};

}  // namespace

std::unique_ptr<IAudioResourcePicker> MakeScopeResourcePicker()
{
    return std::make_unique<ConnectionDlgPicker>();
}
