// The libcurl session. libcurl keeps no directory state of ours: every call is one libcurl request on a connection of
// its own (login, then the session's CWD commands replayed exactly as they were first sent, then the call's own
// command), so the server's current directory is always the one the caller's CWD commands made, and libcurl never
// walks directories itself (file names go out as given, with the no-CWD method).
//
// A request runs in libcurl's multi interface, polled in short steps, so that a cancel flag stops it in any phase
// (waiting for a reply, for the data connection or for data), not only while data flows.
#include "platform/Ftp.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace {

// How often a running request looks at its cancel flag.
constexpr long kCancelPollMs = 100;

// Process-wide limits, shared by all connections. A request reads one of the two once, while its
// options are set, so a change reaches later requests and leaves a running one alone.
std::atomic<long> g_commandTimeLimitMs{FtpTimeLimits{}.commandMs};
std::atomic<long> g_fileTimeLimitMs{FtpTimeLimits{}.fileMs};

// The global setup has to be done before a handle is made. call_once makes other threads wait
// until the first caller has finished it, and PerformOnThisThread calls this for each request, so
// callers need no start-up step.
void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Tells whether the text can travel as one command argument. A CR or LF would end the command line
// early and turn the rest into a command of its own, a NUL would cut the text short at c_str(),
// and an empty text would leave a command such as "CWD " naming nothing.
bool IsSafeArgument(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    return true;
}

// Owns the string list. CURLOPT_QUOTE keeps just the pointer, so this object has to outlive the
// request that uses it; freeing a null head does nothing.
struct CurlList {
    curl_slist* head = nullptr;
    ~CurlList() { curl_slist_free_all(head); }
    void Add(const std::string& line) { head = curl_slist_append(head, line.c_str()); }
};

// What one request does besides logging in.
struct Request {
    std::vector<std::string> commands;  // sent after the replayed CWD commands
    // PerformOnThisThread tests listCommand first, then upload, then fileName. With none of them
    // set the request sends its commands and moves no data.
    std::string listCommand;            // "LIST ..." read over a data connection
    std::string fileName;               // STOR or RETR of this name
    bool upload = false;
    // Borrowed: PutFile and GetFile open and close it around the transfer.
    std::FILE* file = nullptr;  // read for STOR, written for RETR
    std::uint64_t uploadSize = 0;
    const FtpTransferControl* control = nullptr;
    // Transfer sets this. The file callbacks add to it on each block, so a request with a file has
    // to run through Transfer and not through Perform.
    std::atomic<std::uint64_t>* bytesDone = nullptr;
};

struct Response {
    // Holds the greeting, the login replies and those to the replayed CWD commands as well, so
    // readers look for the last match and not the first.
    std::string replies;    // every server reply line
    std::string body;       // the listing
    bool tooLarge = false;  // the listing went past kFtpListingLimitBytes and was refused
};

size_t OnReply(char* data, size_t size, size_t count, void* user)
{
    static_cast<Response*>(user)->replies.append(data, size * count);
    return size * count;
}

// Collects the listing. The size is tested before the append, so the body never grows past the
// limit, while a listing of exactly the limit passes. The zero return surfaces as a plain write
// error, and tooLarge is what tells PerformOnThisThread the real reason.
size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* response = static_cast<Response*>(user);
    if (response->body.size() + size * count > kFtpListingLimitBytes) {
        response->tooLarge = true;
        return 0;  // libcurl stops the transfer
    }
    response->body.append(data, size * count);
    return size * count;
}

size_t OnWriteFile(char* data, size_t size, size_t count, void* user)
{
    auto* request = static_cast<Request*>(user);
    // fwrite counts whole items, so the product is in bytes. On a full disk it is smaller than
    // what libcurl handed over, and libcurl fails the transfer on that mismatch.
    size_t written = std::fwrite(data, size, count, request->file) * size;
    *request->bytesDone += written;
    return written;
}

size_t OnReadFile(char* data, size_t size, size_t count, void* user)
{
    auto* request = static_cast<Request*>(user);
    // The abort value ends the request with CURLE_ABORTED_BY_CALLBACK, the same code PerformPolled
    // gives for a cancel, so both paths report alike.
    if (request->control != nullptr && request->control->cancel && request->control->cancel->load())
        return CURL_READFUNC_ABORT;
    // An item size of 1 makes the result a byte count, even for the last short block: with 10
    // bytes left this returns 10, then 0, which libcurl takes as the end of the upload.
    size_t read = std::fread(data, 1, size * count, request->file);
    *request->bytesDone += read;
    return read;
}

// A request without a control, or whose control has no flag, cannot be cancelled.
bool IsCancelled(const Request& request)
{
    return request.control != nullptr && request.control->cancel && request.control->cancel->load();
}

// A nonzero return makes libcurl stop. Its own counters go unused, because progress is reported
// from bytesDone.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return IsCancelled(*static_cast<Request*>(user)) ? 1 : 0;
}

// Runs the request to its end, looking at its cancel flag every kCancelPollMs.
CURLcode PerformPolled(CURL* curl, const Request& request)
{
    CURLM* multi = curl_multi_init();
    if (multi == nullptr)
        return CURLE_OUT_OF_MEMORY;
    // Stands only when the loop ends without a completion message for this handle.
    CURLcode result = CURLE_GOT_NOTHING;
    if (curl_multi_add_handle(multi, curl) != CURLM_OK) {
        curl_multi_cleanup(multi);
        return CURLE_OUT_OF_MEMORY;
    }
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        // Tested before the cancel flag, so a request that has finished keeps its own result even
        // if the flag was set in the meantime.
        if (running == 0) {
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left))
                if (message->msg == CURLMSG_DONE && message->easy_handle == curl)
                    result = message->data.result;
            break;
        }
        if (IsCancelled(request)) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        // Wakes early when a socket has something to do, so the step does not slow a transfer; on
        // a quiet connection it bounds how long a cancel goes unseen.
        curl_multi_poll(multi, nullptr, 0, kCancelPollMs, nullptr);
    }
    // The handle leaves the multi before the multi is freed. It still belongs to the caller, which
    // queries it and cleans it up afterwards.
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return result;
}

// The last reply line of the server, without its line end.
std::string LastReplyLine(const std::string& replies)
{
    std::string text = replies;
    // The trailing line ends go first, or the search below would stop at the final one and return
    // nothing. "250 OK\r\n221 Goodbye\r\n" gives "221 Goodbye".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    std::size_t start = text.rfind('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

// The server's last refusal (a 4xx or 5xx reply line), or its last reply line when it refused nothing: the closing
// "221 Goodbye" that follows a refusal says nothing about it.
std::string LastRefusalLine(const std::string& replies)
{
    auto isRefusal = [](const std::string& line) {
        // The blank after the three digits marks the closing line of a reply, so a continuation
        // such as "550-Details" does not count.
        return line.size() >= 4 && (line[0] == '4' || line[0] == '5') &&
               std::isdigit(static_cast<unsigned char>(line[1])) && std::isdigit(static_cast<unsigned char>(line[2])) &&
               line[3] == ' ';
    };
    // Later refusals replace earlier ones: "550 No such directory\r\n221 Goodbye\r\n" gives the
    // 550 line.
    std::string refusal;
    std::size_t start = 0;
    while (start < replies.size()) {
        std::size_t end = replies.find('\n', start);
        std::string line = replies.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (isRefusal(line))
            refusal = line;
        start = end == std::string::npos ? replies.size() : end + 1;
    }
    return refusal.empty() ? LastReplyLine(replies) : refusal;
}

// libcurl (7.88) records a failed address lookup of its active-mode listening socket as an error although the
// transfer goes on; such a text says nothing about why a call failed.
bool IsStrayActiveModeText(const char* errorBuffer)
{
    return std::string(errorBuffer).starts_with("sa_addr inet_ntop()");
}

// The quoted directory of the last 257 reply.
bool LastPwdReply(const std::string& replies, std::string& directory)
{
    // libcurl sends a PWD of its own after the login, so an older 257 can stand in the replies.
    // Searching from the end finds the one that follows the replayed CWD commands.
    std::size_t at = replies.rfind("257 ");
    if (at == std::string::npos)
        return false;
    std::size_t open = replies.find('"', at);
    std::size_t lineEnd = replies.find('\n', at);
    if (open == std::string::npos || (lineEnd != std::string::npos && open > lineEnd))
        return false;
    std::string result;
    for (std::size_t i = open + 1; i < replies.size() && replies[i] != '\r' && replies[i] != '\n'; ++i) {
        if (replies[i] == '"') {
            // A doubled quote stands for one quote within the name: 257 "a""b" gives a"b. A single
            // quote ends the name, and the caller's string is written only then.
            if (i + 1 < replies.size() && replies[i + 1] == '"') {
                result += '"';
                ++i;
                continue;
            }
            directory = result;
            return true;
        }
        result += replies[i];
    }
    return false;
}

// A session without an open connection: it keeps the login, the accepted CWD commands and the last
// error. The operations fill a Request and pass it through Perform or Transfer to
// PerformOnThisThread, which sets or clears the last error.
class CurlFtpConnection : public IFtpConnection {
public:
    explicit CurlFtpConnection(FtpLogin login) : m_login(std::move(login)) {}

    // Runs an empty request, which connects and logs in and does nothing more. The error text is
    // copied out because ConnectWithCurl drops the object when this fails.
    BOOL Login(std::string& errorText)
    {
        Response response;
        Request request;
        BOOL ok = Perform(request, response);
        if (!ok)
            errorText = m_lastErrorText;
        return ok;
    }

    BOOL SetCurrentDirectory(const std::string& directory) override
    {
        if (!CheckArgument(directory))
            return FALSE;
        Response response;
        Request request;
        request.commands.push_back("CWD " + directory);
        if (!Perform(request, response))
            return FALSE;
        // Recorded only after the server has accepted it, so a refused directory leaves the
        // session where it was. After "a" and then "b", later requests send CWD a and CWD b in
        // that order, and relative names resolve as before.
        m_cwdCommands.push_back("CWD " + directory);
        return TRUE;
    }

    BOOL GetCurrentDirectory(std::string& directory) override
    {
        Response response;
        Request request;
        request.commands.push_back("PWD");
        if (!Perform(request, response))
            return FALSE;
        // The request itself succeeded and cleared the last error, so an unreadable reply has to
        // set it again.
        if (!LastPwdReply(response.replies, directory))
            return Fail(ERROR_FTP_REFUSED, LastReplyLine(response.replies));
        return TRUE;
    }

    BOOL CreateDirectory(const std::string& directory) override { return SimpleCommand("MKD ", directory); }
    BOOL RemoveDirectory(const std::string& directory) override { return SimpleCommand("RMD ", directory); }
    BOOL Remove(const std::string& file) override { return SimpleCommand("DELE ", file); }

    using IFtpConnection::FindFiles;
    BOOL FindFiles(const std::string& pattern, std::vector<FtpFileInfo>& entries,
                   const FtpTransferControl& control) override
    {
        // Cleared first, so a failed search leaves no entries from an earlier one.
        entries.clear();
        std::string directory;
        std::string namePattern = pattern;
        std::size_t slash = pattern.rfind('/');
        if (slash != std::string::npos) {
            directory = pattern.substr(0, slash);
            namePattern = pattern.substr(slash + 1);
            if (directory.empty())
                directory = "/";
        }
        // Only the directory is sent to the server; the name pattern is applied here to the parsed
        // entries. It is empty after a trailing slash, and then all entries are kept.
        if (!directory.empty() && !CheckArgument(directory))
            return FALSE;
        Response response;
        Request request;
        request.listCommand = directory.empty() ? "LIST" : "LIST " + directory;
        request.control = &control;
        if (!Perform(request, response))
            return FALSE;
        for (FtpFileInfo& entry : ParseFtpListing(response.body, static_cast<std::int64_t>(std::time(nullptr))))
            if (namePattern.empty() || FtpPatternMatches(namePattern, entry.name))
                entries.push_back(std::move(entry));
        return TRUE;
    }

    BOOL PutFile(const std::string& localPath, const std::string& remoteName,
                 const FtpTransferControl& control) override
    {
        if (!CheckArgument(remoteName))
            return FALSE;
        std::error_code error;
        // The error_code form reports a missing file without throwing. Size and file are settled
        // before the request starts, so an unreadable local file costs no connection.
        std::uint64_t size = std::filesystem::file_size(localPath, error);
        std::FILE* file = error ? nullptr : std::fopen(localPath.c_str(), "rb");
        if (file == nullptr)
            return Fail(ERROR_FTP_LOCAL_FILE, "The local file cannot be read.");
        Request request;
        request.fileName = remoteName;
        request.upload = true;
        request.file = file;
        request.uploadSize = size;
        BOOL ok = Transfer(request, control);
        std::fclose(file);
        return ok;
    }

    BOOL GetFile(const std::string& remoteName, const std::string& localPath,
                 const FtpTransferControl& control) override
    {
        if (!CheckArgument(remoteName))
            return FALSE;
        // The data goes to a neighbour of the target, so a file already at localPath stays as it
        // is until the download is complete and the rename replaces it.
        std::string partPath = localPath + ".part";
        std::FILE* file = std::fopen(partPath.c_str(), "wb");
        if (file == nullptr)
            return Fail(ERROR_FTP_LOCAL_FILE, "The local file cannot be written.");
        Request request;
        request.fileName = remoteName;
        request.file = file;
        BOOL ok = Transfer(request, control);
        // fclose writes out what is still buffered, so it can fail although each fwrite succeeded;
        // the file is then incomplete.
        bool closed = std::fclose(file) == 0;
        std::error_code error;
        if (ok && closed)
            std::filesystem::rename(partPath, localPath, error);
        if (!ok || !closed || error) {
            std::filesystem::remove(partPath, error);
            // A failed transfer has already recorded its own error. Only a local failure after a
            // good transfer needs one here, because the success cleared it.
            if (ok)
                return Fail(ERROR_FTP_LOCAL_FILE, "The local file cannot be written.");
            return FALSE;
        }
        return TRUE;
    }

    DWORD GetLastError() const override { return m_lastError; }
    std::string GetLastErrorText() const override { return m_lastErrorText; }

private:
    // Returns FALSE so that a caller can record the error and leave in one statement.
    BOOL Fail(DWORD code, const std::string& text)
    {
        m_lastError = code;
        m_lastErrorText = text;
        return FALSE;
    }

    BOOL CheckArgument(const std::string& text)
    {
        if (IsSafeArgument(text))
            return TRUE;
        return Fail(ERROR_FTP_BAD_ARGUMENT, "The name is empty or holds a line end.");
    }

    // The verb brings its own trailing blank: "DELE " and "a.txt" make "DELE a.txt".
    BOOL SimpleCommand(const char* verb, const std::string& argument)
    {
        if (!CheckArgument(argument))
            return FALSE;
        Response response;
        Request request;
        request.commands.push_back(verb + argument);
        return Perform(request, response);
    }

    BOOL Transfer(Request& request, const FtpTransferControl& control)
    {
        // Atomic so that the progress lambda can read it while the file callbacks add to it.
        // Request and lambdas refer to locals of this frame, so RunFtpCall has to be done with
        // both lambdas when it returns.
        std::atomic<std::uint64_t> bytesDone{0};
        request.control = &control;
        request.bytesDone = &bytesDone;
        Response response;
        BOOL ok = FALSE;
        RunFtpCall([&] { ok = PerformOnThisThread(request, response); },
                   [&] {
                       if (control.onProgress)
                           control.onProgress(bytesDone.load());
                   });
        return ok;
    }

    // For requests without a file: it sets no byte counter and reports no progress.
    BOOL Perform(Request& request, Response& response)
    {
        BOOL ok = FALSE;
        RunFtpCall([&] { ok = PerformOnThisThread(request, response); });
        return ok;
    }

    std::string BaseUrl() const { return "ftp://" + m_login.host + ":" + std::to_string(m_login.port) + "/"; }

    BOOL PerformOnThisThread(Request& request, Response& response)
    {
        InitCurlOnce();
        CURL* curl = curl_easy_init();
        if (curl == nullptr)
            return Fail(ERROR_FTP_CONNECT, "The FTP session cannot be made.");
        char errorBuffer[CURL_ERROR_SIZE] = {};
        std::string url = BaseUrl();
        if (!request.fileName.empty()) {
            // Escaping keeps a '?', '#' or blank in the name from being read as URL syntax.
            // libcurl decodes the name again before it sends it.
            char* escaped = curl_easy_escape(curl, request.fileName.c_str(), static_cast<int>(request.fileName.size()));
            url += escaped != nullptr ? escaped : "";
            curl_free(escaped);
        }
        // The CWD commands come first so that relative arguments of the request's own commands
        // resolve in the session's directory. A refused command ends the request, and those after
        // it are not sent.
        CurlList quote;
        for (const std::string& command : m_cwdCommands)
            quote.Add(command);
        for (const std::string& command : request.commands)
            quote.Add(command);

        // libcurl copies the string options but keeps bare pointers to errorBuffer, the quote
        // list, request and response, so these have to stay alive until the request is over.
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(curl, CURLOPT_USERNAME, m_login.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, m_login.password.c_str());
        // Active mode: the server connects back for data. "-" lets libcurl choose the local
        // address and port, which it announces with PORT because EPRT is turned off below.
        curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
        curl_easy_setopt(curl, CURLOPT_FTP_USE_EPRT, 0L);
        curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
        curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
        // Keeps libcurl from using signals for its timeouts, which do not suit a program with
        // several threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
        curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, 15000L);
        // Less than 1 byte per second for 30 seconds ends the request as a timeout, apart from the
        // total limit below.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 30L);
        // A listing has no file name, so it runs under the command limit.
        bool fileTransfer = !request.fileName.empty();
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                         fileTransfer ? g_fileTimeLimitMs.load() : g_commandTimeLimitMs.load());
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnReply);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response);
        if (quote.head != nullptr)
            curl_easy_setopt(curl, CURLOPT_QUOTE, quote.head);
        // libcurl calls the progress function only while this option is 0.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &request);
        if (!request.listCommand.empty()) {
            // The URL ends in a slash, which makes libcurl read a directory; this text replaces
            // the LIST command it would send itself.
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.listCommand.c_str());
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
        } else if (request.upload) {
            curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, OnReadFile);
            curl_easy_setopt(curl, CURLOPT_READDATA, &request);
            curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.uploadSize));
        } else if (!request.fileName.empty()) {
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnWriteFile);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &request);
        } else {
            // Without a body libcurl logs in and sends the quote commands, but opens no data
            // connection.
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        }
        CURLcode code = PerformPolled(curl, request);
        long replyCode = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &replyCode);
        curl_easy_cleanup(curl);
        if (code == CURLE_OK) {
            m_lastError = ERROR_FTP_NONE;
            m_lastErrorText.clear();
            return TRUE;
        }
        // Comes before the general mapping, which would report the write error caused by OnBody as
        // a plain transfer failure.
        if (response.tooLarge)
            return Fail(ERROR_FTP_LISTING_TOO_LARGE,
                        "The listing holds more than " + std::to_string(kFtpListingLimitBytes) + " bytes.");
        if (code == CURLE_ABORTED_BY_CALLBACK)
            return Fail(ERROR_FTP_CANCELLED, "The transfer was cancelled.");
        return Fail(ErrorCodeOf(code), ErrorTextOf(code, errorBuffer, response));
    }

    static DWORD ErrorCodeOf(CURLcode code)
    {
        switch (code) {
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_WEIRD_SERVER_REPLY:
            return ERROR_FTP_CONNECT;
        case CURLE_OPERATION_TIMEDOUT:
            return ERROR_FTP_TIMEOUT;
        case CURLE_LOGIN_DENIED:
            return ERROR_FTP_LOGIN;
        case CURLE_ABORTED_BY_CALLBACK:
            return ERROR_FTP_CANCELLED;
        // A refused CWD, PWD, MKD, RMD or DELE arrives as a quote error. For this group
        // ErrorTextOf adds the server's own line.
        case CURLE_QUOTE_ERROR:
        case CURLE_REMOTE_FILE_NOT_FOUND:
        case CURLE_REMOTE_ACCESS_DENIED:
        case CURLE_UPLOAD_FAILED:
        case CURLE_FTP_COULDNT_RETR_FILE:
            return ERROR_FTP_REFUSED;
        default:
            return ERROR_FTP_TRANSFER;
        }
    }

    // The transport's text and, when the server refused something, its reply; the address is the only part of the
    // login it may hold.
    static std::string ErrorTextOf(CURLcode code, const char* errorBuffer, const Response& response)
    {
        bool useBuffer = errorBuffer[0] != '\0' && !IsStrayActiveModeText(errorBuffer);
        std::string text = useBuffer ? errorBuffer : curl_easy_strerror(code);
        if (ErrorCodeOf(code) == ERROR_FTP_REFUSED) {
            std::string reply = LastRefusalLine(response.replies);
            if (!reply.empty())
                text += " (" + reply + ")";
        }
        return text;
    }

    FtpLogin m_login;
    std::vector<std::string> m_cwdCommands;
    DWORD m_lastError = ERROR_FTP_NONE;
    std::string m_lastErrorText;
};

}  // namespace

FtpTimeLimits GetFtpTimeLimits()
{
    return FtpTimeLimits{g_commandTimeLimitMs.load(), g_fileTimeLimitMs.load()};
}

// Returns the earlier limits so that a caller can put them back. The two stores are separate
// steps, which does no harm because a request reads just one of the values.
FtpTimeLimits SetFtpTimeLimits(const FtpTimeLimits& limits)
{
    FtpTimeLimits earlier = GetFtpTimeLimits();
    g_commandTimeLimitMs.store(limits.commandMs);
    g_fileTimeLimitMs.store(limits.fileMs);
    return earlier;
}

std::unique_ptr<IFtpConnection> ConnectWithCurl(const FtpLogin& login, std::string& errorText)
{
    // User and password may be empty, but a line end in them would split the login command that
    // carries them.
    if (!IsSafeArgument(login.host) || login.user.find_first_of("\r\n") != std::string::npos ||
        login.password.find_first_of("\r\n") != std::string::npos) {
        errorText = "The FTP site is not valid.";
        return nullptr;
    }
    auto connection = std::make_unique<CurlFtpConnection>(login);
    if (!connection->Login(errorText))
        return nullptr;
    return connection;
}
