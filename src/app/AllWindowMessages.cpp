// Every library's message declarations in one translation unit: a number that two declarations claim does not
// compile here (platform/WindowMessage.h). A number with two names is declared once and aliased.
#include "admin/AdminMessages.h"
#include "app/AppMessages.h"
#include "audio/AudioMessages.h"
#include "comm/CommMessages.h"
#include "config/ConfigMessages.h"
#include "controls/ControlsMessages.h"
#include "database/DataFileNotices.h"
#include "sysload/SysloadMessages.h"
