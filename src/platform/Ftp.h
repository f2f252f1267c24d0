// FTP client: a session with an FTP server in active mode (PORT, never EPRT), binary transfers, directory changes
// sent as explicit commands exactly as the caller writes them (no directory walking of its own), listings read from
// LIST and parsed (FtpListing.h). One replaceable service (Services.h) opens the sessions: the program uses libcurl,
// tests may install one that wraps it (another port, injected failures).
//
// Each call of a session runs on a worker thread; on the GUI thread the caller waits with the waits that keep
// messages flowing (GuiWait.h), so windows repaint and the operator can cancel. A transfer reports its progress on
// the calling thread and stops when its cancel flag is set. A download is written to a temporary file beside the
// target and renamed over it only when complete: an interrupted download leaves the earlier file as it was.
//
// Credentials never appear in a URL, a log line or an error text. An argument holding a line end or a NUL is refused
// before anything is sent, so no text becomes a second command.
//
// No server can hold a call for ever or fill the memory: every call ends by its time limit (FtpTimeLimits), a listing
// is refused once it holds more than kFtpListingLimitBytes, and a call given a cancel flag stops within a fraction of
// a second of the flag being set, whatever phase it is in (waiting for a reply, a data connection or data).
#pragma once

#include "platform/FtpListing.h"
#include "platform/Services.h"
#include "platform/WinTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

constexpr unsigned short INTERNET_DEFAULT_FTP_PORT = 21;

// Error codes of the last failed call (GetLastError of a session).
constexpr DWORD ERROR_FTP_NONE = 0;
constexpr DWORD ERROR_FTP_CONNECT = 12029;    // the server cannot be reached
constexpr DWORD ERROR_FTP_LOGIN = 12014;      // the server refused the login
constexpr DWORD ERROR_FTP_REFUSED = 12003;    // the server refused a command (its reply is the error text)
constexpr DWORD ERROR_FTP_TRANSFER = 12030;   // the connection broke during a transfer
constexpr DWORD ERROR_FTP_CANCELLED = 12017;  // the cancel flag stopped the call
constexpr DWORD ERROR_FTP_BAD_ARGUMENT = 87;  // a name with a line end or NUL, or an empty name
constexpr DWORD ERROR_FTP_LOCAL_FILE = 2;     // the local file cannot be read or written
constexpr DWORD ERROR_FTP_TIMEOUT = 12002;  // the call's time limit ran out (or the server could not be reached in it)
constexpr DWORD ERROR_FTP_LISTING_TOO_LARGE = 8;  // the listing held more than kFtpListingLimitBytes

// The most a listing may hold. A unit's folder lists a few dozen entries and the OMC's configuration and version
// folders one entry per unit or release (some thousand at most), each line well under 100 bytes: 8 MiB is about
// 100,000 lines, far above any real folder, and bounds what a server that lists without end can make us hold.
constexpr std::size_t kFtpListingLimitBytes = 8u * 1024u * 1024u;

// How long one call may take in all, from connecting to the last reply. A command or a listing of a real folder
// takes a second or two; a minute leaves room for a slow link. A file transfer may move megabytes over a slow
// link; an hour leaves room for that, while the stall guard (30 s without a byte) ends a transfer that stopped.
struct FtpTimeLimits {
    long commandMs = 60 * 1000;    // login, directory commands and listings
    long fileMs = 60 * 60 * 1000;  // GetFile and PutFile
};
// The limits of the calls that start from now on; SetFtpTimeLimits returns the ones it replaces. Any thread.
FtpTimeLimits GetFtpTimeLimits();
FtpTimeLimits SetFtpTimeLimits(const FtpTimeLimits& limits);

struct FtpLogin {
    std::string host;  // dotted IPv4 text
    unsigned short port = INTERNET_DEFAULT_FTP_PORT;
    std::string user;
    std::string password;
    std::string agent;  // the application's name, for the session's own records
};

// Progress and cancel of a transfer. onProgress runs on the thread that called the transfer, with the bytes moved so
// far; cancel, when set by that thread (or any other), stops the transfer at its next block.
struct FtpTransferControl {
    std::function<void(std::uint64_t bytesDone)> onProgress;
    std::shared_ptr<std::atomic<bool>> cancel;
};

class IFtpConnection {
public:
    virtual ~IFtpConnection() = default;

    // CWD, sent as written. TRUE when the server accepted it.
    virtual BOOL SetCurrentDirectory(const std::string& directory) = 0;
    // PWD: the directory the server reports (the text between its quotes).
    virtual BOOL GetCurrentDirectory(std::string& directory) = 0;
    virtual BOOL CreateDirectory(const std::string& directory) = 0;  // MKD
    virtual BOOL RemoveDirectory(const std::string& directory) = 0;  // RMD
    virtual BOOL Remove(const std::string& file) = 0;                // DELE
    // The entries a pattern names: "dir/pattern", "pattern" (in the current directory) or "dir/" (all of dir).
    // A pattern without '*' or '?' names one entry; "*.*" matches every name. "." and ".." are left out.
    // control.cancel, when given, stops the listing (ERROR_FTP_CANCELLED); onProgress is not used.
    virtual BOOL FindFiles(const std::string& pattern, std::vector<FtpFileInfo>& entries,
                           const FtpTransferControl& control) = 0;
    BOOL FindFiles(const std::string& pattern, std::vector<FtpFileInfo>& entries)
    {
        return FindFiles(pattern, entries, FtpTransferControl{});
    }
    // STOR of a local file under remoteName (binary).
    virtual BOOL PutFile(const std::string& localPath, const std::string& remoteName,
                         const FtpTransferControl& control) = 0;
    // RETR of remoteName into localPath (binary), replacing localPath only when the whole file has come.
    virtual BOOL GetFile(const std::string& remoteName, const std::string& localPath,
                         const FtpTransferControl& control) = 0;

    // Why the last call failed (ERROR_FTP_*), and the server's reply or the transport's text (never a credential).
    virtual DWORD GetLastError() const = 0;
    virtual std::string GetLastErrorText() const = 0;
};

class IFtpService {
public:
    virtual ~IFtpService() = default;
    // Logs in; null with errorText (never a credential) when the server cannot be reached or refuses the login.
    virtual std::unique_ptr<IFtpConnection> Connect(const FtpLogin& login, std::string& errorText) = 0;
};

template <> struct DefaultService<IFtpService> {
    static std::shared_ptr<IFtpService> Make();
};

// Opens a session through the installed service.
std::unique_ptr<IFtpConnection> FtpConnect(const FtpLogin& login, std::string& errorText);

// The libcurl session, for services that wrap it.
std::unique_ptr<IFtpConnection> ConnectWithCurl(const FtpLogin& login, std::string& errorText);

// Runs work on a worker thread and waits for it; on the GUI thread the wait keeps messages flowing and tick runs
// about every 50 ms meanwhile. On any other thread work runs at once.
void RunFtpCall(const std::function<void()>& work, const std::function<void()>& tick = {});
