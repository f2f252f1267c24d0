#include "baselib/log_core.h"

int main()
{
    log_message(2, "korla-ct: main window not built yet");
    return 0;
}
