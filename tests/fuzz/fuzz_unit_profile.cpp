// The unit profile and the technician's mini files: MiniRoutingTBL.bin, MiniSystemParams.bin and MiniAudioKey.bin
// (the input holds the three in that order), read and written again.
#include "FuzzDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzDatabase fdb;
    std::vector<std::string> parts = fuzz::SplitParts(data, size, 3);
    fdb.Put(MINI_ROUTING_SLOT, &parts[0]);
    fdb.Put(MINI_SYSTEM_PARAMS_SLOT, &parts[1]);
    fdb.Put(MINI_AUDIO_KEY_SLOT, &parts[2]);
    fdb.db->ReadMiniRoutingTblBinFile();
    fdb.db->ReadMiniSystemParamsFile();
    fdb.db->ReadMiniAudioKeyFile();
    fdb.db->CreateMiniRoutingTblFile(fdb.files);
    fdb.db->CreateMiniSystemParamsFile(fdb.files, 1);
    fdb.db->CreateMiniAudioKeyFile(fdb.files, 1);
    fdb.db->CloseAllGUConnectionsAndClearGUDB();
    return 0;
}
