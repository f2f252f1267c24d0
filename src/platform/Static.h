// CStatic: a label, frame or line (SS_* styles).
#pragma once

#include "platform/Gdi.h"
#include "platform/Wnd.h"

class CStatic : public CWnd {
public:
    static QWidget* CreateControlWidget(QWidget* parent, DWORD style, const std::string& text);

    // The picture of an SS_BITMAP or SS_ICON static (a copy of the pixels is shown); they answer the previous
    // one. The control takes the picture's size unless it has SS_CENTERIMAGE (then the picture is centred).
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const { return m_bitmap; }
    HICON SetIcon(HICON icon);
    HICON GetIcon() const { return m_icon; }

private:
    HBITMAP m_bitmap = nullptr;
    HICON m_icon = nullptr;
};
