// CUpdateAuxFilesDlg ("FTP Update Auxiliary Files "): the release-load download flow with the request that makes
// the units fetch their auxiliary files again. No version list, no activation, no cancel.
#pragma once

#include "sysload/ReleaseLoadDlg.h"

class CUpdateAuxFilesDlg : public CReleaseLoadDlg {
public:
    CUpdateAuxFilesDlg();
    ~CUpdateAuxFilesDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnDownload() override;
    int SendDownloadPortion(BYTE* portion, int length) override;
    void HandleLoadAnswer(int id, const BYTE* message, int length) override;

protected:
    OmcDialog AnswerSlot() const override;
};

BOOL OpenUpdateAuxFilesDlg(CRoutingTblIterator* db, ResourceDBIter resource, BOOL preselect);
CUpdateAuxFilesDlg* GetUpdateAuxFilesDlgInstance();
void CloseUpdateAuxFilesDlg();
