/*
 * Turns a numeric error code into readable text by using its absolute value as an index into a
 * fixed table and adding the code in parentheses. The buffer overload does the work: it picks a
 * table text or the unknown-error sentence, writes it within the caller's size and reports the
 * length stored. The string overload runs it on a local buffer and returns a copy. The table is
 * constant and the functions here keep no state between calls. The hook at the end does not use
 * the table and passes an error code through.
 */
#include "baselib/omc_errors.h"

#include "baselib/config_helpers.h"

#include <climits>
#include <cstdio>

// The position in the list is the error code, so a text inserted or removed in the middle
// renumbers those after it. OMC_ERRORS_NUM fixes the size at 115, codes 0 to 114: a surplus text
// does not compile, while a shortfall compiles and leaves null pointers at the end. Codes 36 and
// 53 are each written as two adjacent literals that the compiler joins, so a comma between them
// would make two entries. Codes 1 and 2 share one text, as do 61 and 62, and the printed number
// tells them apart.
const char* const OMCErrorTexts[OMC_ERRORS_NUM] = {
    "No errors",
    "Error",
    "Error",
    "Resource with given ID was not found",
    "The device type is not defined",
    "ERROR_RADIO_IN_CONFERENCE",
    "Maximum number of talkpaths reached for Dispatch/Radio/GU",
    "Cannot add conference to conference. Already connected to another conference.",
    "ERROR_RADIO_ALREADY_CONNECTED_TO_RADIO",
    "Can not perform the action on the resource. Resource is disconnected.",
    "Cannot load SW Release. SW Release Already active.",
    "The  connection to the OMC Server lost",
    "The maximum number of conferences reached.",
    "A conference with the given name already exists in the system.",
    "A resource with the given name already exists in the system.",
    "The given resources already have a Talkpath.",
    "The given resources already have a Talkpath between them.",
    "ERROR_USER_LOCKED",
    "ERROR_CANT_DISCONNECT_USERS",
    "The given conference does not exist in the system.",
    "ERROR_INCORECT_RESOURCE_AMOUNT",
    "ERROR_INCORECT_RESOURCE_ID",
    "Resource Data illegal.",
    "The given resource ip address does not fit that resource system definition.",
    "The given OMC Server ip address does not fit the system definition.",
    "The given resource type does not fit the system definition.",
    "The given conference bridge does not defined as a bridge in the system.",
    "The given resource name does not fit the system definition.",
    "The given resource is already a conference bridge.",
    "Talkpath cannot be created/destroyed, because audio quality test is performed.",
    "Maximum system groups number reached.",
    "There is no such a group in system.",
    "Wrong login name.",
    "The given password does not match the username.",
    "ERROR_LOGIN_DB_DISCONNECTED",
    "SIP Agent registered an error during talkpath creation. See details in a status window.",
    "Talkpath between two radios cannot be created, because they have different \"Session parameters\" (encoding type "
    "and/or frame length).",
    "There is no user with such prefix in System Users Database.",
    "Resource with given ID already exists.",
    "There is no such PSAP/Region/County in the system.",
    "Incorrect PSAP/Region/County name.",
    "Unknown user.",
    "A group with the given name already exists in the system.",
    "The given user name already exists in the system.",
    "Radio Resource Details are not configured properly.",
    "GU does not exist in the system.",
    "Cannot remove PSAP/Region/County. There are system resources, which belong to it.",
    "PSAP/Region/County does not exist.",
    "Radio talkpaths limit exceeded.",
    "GU talkpaths limit exceeded.",
    "Cannot open ACP. All ACP connection channels are busy.",
    "ERROR_SIP_INFO_PROCESSED",
    "SIP Agent have not answered on request to create a talkpath.",
    "GU will not download SW Version. Directory with this version already exists, and option \"by force\" was not "
    "chosen.",
    "Download failed. GU failed to create directory / file.",
    "ERROR_SIP_TIMER_INFORMATION_EXIST",
    "ERROR_SESSION_PARAMETERS_INFORMATION_EXIST",
    "SIP timer parameters are not configured properly.",
    "IPsec parameters are not configured.",
    "Session parameters are not configured properly.",
    "Cannot update ipSec configuration.",
    "Cannot add Regional Site. Site already exists.",
    "Cannot add Regional Site. Site already exists.",
    "Regional Sites are not configured properly.",
    "GU cannot update System Parameters. This GU regional site does not exist among the got Sites.",
    "Definition of GU/PSAP/County in GU/PSAP/County/Region, which does not exist failed.",
    "GU already exists in system.",
    "GU with the given IP already exists in system.",
    "Dispatcher SIP Phone number already exists in system.",
    "The given login name is too short.",
    "The given password is too short.",
    "Invalid geographical location of GU/PSAP/County/Region.",
    "The PSAP/Region/County name already exists.",
    "Maximum GU number in PSAP reached.",
    "Maximum PSAPs number in County reached.",
    "Maximum Counties number in Region reached.",
    "Maximum Regions number in State reached.",
    "Download failed. Connection to FTP server could not be established.",
    "Download failed. Connection to FTP server failed or file is missing.",
    "Download failed. Other download is performed.",
    "SW Release activation failed.",
    "SW Release does not exist.",
    "The release name is invalid.",
    "GU SW Release Load from OMC Server timed out.",
    "User insufficent authorization.",
    "Given GU has no resources.",
    "Version Name already in use.",
    "Version does not exist in system.",
    "Group cannot be deleted. There are system resources, which belong to that group.",
    "Duplicate source and destinations Resources.",
    "There are no session parameters for the given source and destination Resources.",
    "Both OMC Server sites have the same mode.",
    "ERROR_STANDBY_MODE_CANT_EXCUTE_FUNCTION",
    "Download failed. Writing on flash failed.",
    "Invalid Conference Name. ",
    "Both Secondary and Primary OMC Servers are active.",
    "Failed to Reset Database Connection.",
    "There are no OMC Server Sites for a specific System Parameters Version.",
    "Audio Encryption Key does not exist.",
    "There is no version data for a specific System Parameters Version.",
    "Maximum number of the Vinta Configuration Tools reached .",
    "Maximum number of CSCs reached.",
    "Cannot remove last System Statewide Administrator user.",
    "Audio Test failed",
    "Audio Test timeout occured",
    "Scope Test in progress. Resource is busy.",
    "Drawer Plan does not exist in the system.",
    "Drawer Plan already exists in the system.",
    "Maximum number of SW versions that can be stored  in OMC DB was reached.",
    "No Reply.",
    "Missing connection/disconnection report.",
    "Another Drawer Plan is during activation.",
    "Cannot insert phone line to conference and to Radio-PSTN patch at the same time",
    "Illegal operation for current System Mode",
    "Selected Radio does not support Programmable Buttons Protocol",
};

// Code -3 looks up index 3 and gives "Resource with given ID was not found (-3)": the sign is
// dropped for the lookup and kept in the text. Code 115 is one past the table and gives the
// unknown-error sentence.
int GetOMCErrorString(int code, char* buffer, std::size_t size)
{
    // With no room for even the terminating null, nothing is written.
    if (buffer == nullptr || size == 0)
        return 0;
    // The smallest int has no positive counterpart; it stays negative and fails the range check.
    int index = code < 0 && code != INT_MIN ? -code : code;
    int length;
    // The table may be read only after this check, since valid indexes run from 0 to 114.
    if (CheckIndexRange(index, OMC_ERRORS_NUM))
        length = std::snprintf(buffer, size, "%s (%d)", OMCErrorTexts[index], code);
    else
        length = std::snprintf(buffer, size, "Unknown error %d, I have only %d errors!", code, OMC_ERRORS_NUM);
    // snprintf reports failure as a negative number. This test must come before the cast to size_t
    // below, which would turn a negative length into a huge one and yield size - 1.
    if (length < 0) {
        buffer[0] = '\0';
        return 0;
    }
    // snprintf returns the length the full text needs, not what was stored. "No errors (0)" needs
    // 13 characters; with size 10 the buffer holds "No errors" and the result is 9.
    return static_cast<std::size_t>(length) < size ? length : static_cast<int>(size - 1);
}

std::string GetOMCErrorString(int code)
{
    char text[200];
    // The returned length is not needed: with a real buffer of 200 bytes the call leaves a
    // null-terminated text on every path, an empty one after a failure.
    GetOMCErrorString(code, text, sizeof text);
    return text;
}

// The result depends on the fourth argument alone; the others are unnamed because they are not
// read.
int TalkPathErrorHook(int, WORD, WORD, int error, int)
{
    return error;
}
