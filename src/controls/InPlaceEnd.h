// The end-of-edit notification of the in-place editors: LVN_ENDLABELEDIT from the editor's parent list to
// itself, with the row, column and text.
#pragma once

#include "platform/Wnd.h"

#include <string>

void SendEndOfEdit(CWnd* editor, int row, int column, const std::string& text);
