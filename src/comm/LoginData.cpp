/*
 * Keeps the login request and the logged-in record behind one lock, copying whole records in and
 * out so that no reader sees a half-written one.
 */
#include "comm/LoginData.h"
#include "platform/Format.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex g_loginLock;
LoginData g_request{};
LoginData g_loggedIn{};

}  // namespace

void SetLoginRequestData(const LoginData& data)
{
    std::lock_guard<std::mutex> guard(g_loginLock);
    g_request = data;
    // Until the OMC's reply is stored, the logged-in record repeats the request.
    g_loggedIn = data;
}

void SetLoggedInUserData(const LoginData& data)
{
    std::lock_guard<std::mutex> guard(g_loginLock);
    g_loggedIn = data;
}

LoginData GetLoginRequestData()
{
    std::lock_guard<std::mutex> guard(g_loginLock);
    return g_request;
}

LoginData GetLoggedInUserData()
{
    std::lock_guard<std::mutex> guard(g_loginLock);
    return g_loggedIn;
}

double GetOMCServerVersion()
{
    std::string version = TextFromField(GetLoggedInUserData().version, LOGIN_VERSION_SIZE);
    if (version.empty())
        return 0;
    // Reads the leading number: "4.300" gives 4.3, and text without one gives 0.
    return std::strtod(version.c_str(), nullptr);
}

void ResetLoginData()
{
    std::lock_guard<std::mutex> guard(g_loginLock);
    g_request = LoginData{};
    g_loggedIn = LoginData{};
}
