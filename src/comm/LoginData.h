// The login record of the OMC link: what the operator entered, and what the OMC confirmed.
#pragma once

#include "comm/DownloadDateSignature.h"
#include "comm/UserTypes.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <string>

constexpr std::size_t LOGIN_USER_NAME_SIZE = 16;  // at most 15 characters
constexpr std::size_t LOGIN_PASSWORD_SIZE = 17;   // at most 16 characters
constexpr std::size_t LOGIN_VERSION_SIZE = 20;
constexpr std::size_t LOGIN_BUILD_DATE_SIZE = 32;

// The program's version and build date as the login request gives them.
constexpr double ACP_VERSION = 4.3;
constexpr const char* ACP_BUILD_DATE = "Jul 16 2006";

// Login results set by the OMC.
constexpr int LOGIN_ACCEPTED = 0;
constexpr int ERROR_ALREADY_CONNECTED = -16;
constexpr int ERROR_LOGIN_NAME = -32;
constexpr int ERROR_LOGIN_PASSWORD = -33;
constexpr int ERROR_LOGIN_DB_DISCONNECTED = -34;

#pragma pack(push, 1)
struct LoginData {
    char userName[LOGIN_USER_NAME_SIZE];
    char password[LOGIN_PASSWORD_SIZE];
    DownloadDateSignature signature;
    char version[LOGIN_VERSION_SIZE];
    char buildDate[LOGIN_BUILD_DATE_SIZE];
    UserType userType;
    BYTE reserved[8];
    signed char result;
};
#pragma pack(pop)
static_assert(sizeof(LoginData) == 123);
static_assert(offsetof(LoginData, password) == 16);
static_assert(offsetof(LoginData, signature) == 33);
static_assert(offsetof(LoginData, version) == 61);
static_assert(offsetof(LoginData, buildDate) == 81);
static_assert(offsetof(LoginData, userType) == 113);
static_assert(offsetof(LoginData, reserved) == 114);
static_assert(offsetof(LoginData, result) == 122);

// Login request data: copied into both records. Logged-in user data: the OMC's accepted reply.
void SetLoginRequestData(const LoginData& data);
void SetLoggedInUserData(const LoginData& data);
LoginData GetLoginRequestData();
LoginData GetLoggedInUserData();
// The logged-in OMC's version text as a number; 0 when empty.
double GetOMCServerVersion();
// Clears both records (start state).
void ResetLoginData();
