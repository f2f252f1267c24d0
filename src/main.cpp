// korla-ct start-up. Until the main window exists the program reads its installation folders, opens its log and
// ends.
#include "baselib/file_slot.h"
#include "baselib/log_core.h"
#include "platform/Registry.h"

#include <QApplication>
#include <filesystem>

namespace {

const char* const kConfigurationKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDRAN_TRESK\\Configuration";

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);

    std::string installDir;
    if (RegistryReadString(kConfigurationKey, "InstallDir", installDir) && !installDir.empty()) {
        std::filesystem::path logs = std::filesystem::path(installDir) / "Logs";
        std::error_code error;
        std::filesystem::create_directories(logs, error);
        set_log_dir(logs.string());
        InitLogFiles();
    }
    log_message(2, "korla-ct: the main window is not built yet, ending");
    CloseFileSlot(get_log_file_slot());
    return 0;
}
