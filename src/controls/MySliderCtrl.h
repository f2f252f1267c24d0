// CMySliderCtrl: a slider made in place of a placeholder control of a dialog, with tool tips and ticks.
#pragma once

#include "platform/SliderCtrl.h"

class CMySliderCtrl : public CSliderCtrl {
public:
    static constexpr int kDefaultPageSize = 4;

    CMySliderCtrl();
    ~CMySliderCtrl() override;

    // Creates the slider (id newId) over the rectangle of the dialog's control placeholderId, with the range
    // minimum..maximum and a tick every (maximum - minimum + 1) / tickCount positions (tickCount at least 1).
    // pageSize 0 gives the default page size.
    BOOL CreateAtControl(CWnd* dialog, int placeholderId, int minimum, int maximum, int tickCount, UINT newId,
                         int pageSize = 0);
    // value when it lies within the slider's range, else -1.
    int ValidatePos(int value) const;
    void SetOwnerDialog(CWnd* dialog) { m_ownerDialog = dialog; }
    CWnd* GetOwnerDialog() const { return m_ownerDialog; }

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    int OnCreate(CREATESTRUCT* createStruct);

    DECLARE_MESSAGE_MAP()

private:
    int m_defaultPageSize = kDefaultPageSize;
    int m_lineSize = 1;
    CWnd* m_ownerDialog = nullptr;
};
