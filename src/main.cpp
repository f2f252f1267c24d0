// korla-ct start-up: the application object runs the main window (CAdminpnlApp::InitInstance).
#include "app/AdminpnlApp.h"
#include "baselib/memory_reuse.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Without an X display and without a chosen platform the toolkit would abort with a hint about its plugins.
// A Wayland session alone is not enough: the program draws through X (Xwayland sets DISPLAY).
bool HasDisplay()
{
    return IsSet("DISPLAY") || IsSet("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv)
{
    if (!HasDisplay()) {
        std::fprintf(stderr, "korla-ct: there is no display (DISPLAY is not set). Start it with ./run.sh, which "
                             "serves the window over VNC on this machine only.\n");
        return 1;
    }
    KeepFreedMemoryForReuse();
    CAdminpnlApp application;
    return AfxWinMain(argc, argv);
}
