// CIPAddressCtrl: four fields of 0 to 255, each of which may be blank.
// Addresses are 32-bit values in host byte order (first field in the high byte).
// Any change of a field sends EN_CHANGE; a change the user makes also sends IPN_FIELDCHANGED, as a
// WM_NOTIFY carrying NMIPADDRESS and as a WM_COMMAND code.
#pragma once

#include "platform/Wnd.h"

struct NMIPADDRESS {
    NMHDR hdr;
    int iField = 0;
    int iValue = 0;  // -1 when the field is blank
};

inline constexpr DWORD MAKEIPADDRESS(BYTE b1, BYTE b2, BYTE b3, BYTE b4)
{
    return (static_cast<DWORD>(b1) << 24) | (static_cast<DWORD>(b2) << 16) | (static_cast<DWORD>(b3) << 8) | b4;
}
inline constexpr BYTE FIRST_IPADDRESS(DWORD x)
{
    return static_cast<BYTE>((x >> 24) & 0xFF);
}
inline constexpr BYTE SECOND_IPADDRESS(DWORD x)
{
    return static_cast<BYTE>((x >> 16) & 0xFF);
}
inline constexpr BYTE THIRD_IPADDRESS(DWORD x)
{
    return static_cast<BYTE>((x >> 8) & 0xFF);
}
inline constexpr BYTE FOURTH_IPADDRESS(DWORD x)
{
    return static_cast<BYTE>(x & 0xFF);
}

class CIPAddressCtrl : public CWnd {
public:
    static QWidget* CreateControlWidget(QWidget* parent, DWORD style, const std::string& text);

    void SetAddress(DWORD address);
    void SetAddress(BYTE field0, BYTE field1, BYTE field2, BYTE field3);
    // Returns how many fields are not blank; blank fields count as 0 in the address.
    int GetAddress(DWORD& address) const;
    int GetAddress(BYTE& field0, BYTE& field1, BYTE& field2, BYTE& field3) const;
    void ClearAddress();
    BOOL IsBlank() const;
    void SetFieldFocus(WORD field);
    // Values typed outside [low, high] are brought into the range when the user leaves the field.
    void SetFieldRange(int field, BYTE low, BYTE high);
};
