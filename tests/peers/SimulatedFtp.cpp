/*
 * Runs a small FTP server on real sockets inside the test process. One thread accepts control
 * connections and starts a thread for each, which cuts the incoming bytes into command lines and
 * answers them one at a time from a folder on disk. For listings and file transfers that thread
 * connects out to the address the client last gave with PORT. Tests steer the server from their
 * own threads through settings and records guarded by m_lock, while m_changed wakes both the tests
 * that wait for an event and the transfers that are held. The last part builds an FTP service that
 * leads the program's connections to this server's port.
 */
#include "peers/SimulatedFtp.h"

#include "peers/LoopbackTcpPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

namespace peers {

namespace fs = std::filesystem;

// State of one control connection. It lives on the stack of Serve and is touched only by that
// connection's thread, so it needs no lock.
struct SimulatedFtp::Session {
    int fd = -1;
    bool loggedIn = false;
    std::string user;
    std::vector<std::string> cwd;  // components below the root
    // Set by PORT and cleared as soon as a data connection is attempted, so one PORT serves one
    // transfer.
    bool hasPort = false;
    sockaddr_in dataAddress{};
};

namespace {

// send may take only part of the data, so the loop moves on by what was taken until nothing is
// left. A size of 0 succeeds without sending.
bool SendAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would by default end the whole test process.
        ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// The result says whether the reply went out. Handle passes it on as "keep the session open", so a
// client that is gone ends its session.
bool Reply(int fd, int code, const std::string& text)
{
    std::string line = std::to_string(code) + " " + text + "\r\n";
    return SendAll(fd, line.data(), line.size());
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Formats the time in UTC for a listing line, as "01-05-24  12:00PM" in the DOS form or "Jan  5
// 12:00" in the Unix form.
std::string ListTime(std::time_t when, bool dos)
{
    std::tm parts{};
    gmtime_r(&when, &parts);
    char text[64];
    if (dos) {
        std::strftime(text, sizeof text, "%m-%d-%y  %I:%M%p", &parts);
        return text;
    }
    std::time_t now = std::time(nullptr);
    // A file younger than 180 days, and at most an hour ahead of the clock, shows its time of day;
    // others show the year. Both forms are 12 characters wide ("Jan  5 12:00", "Jan  5  2024"),
    // which keeps the name in the same column.
    if (now - when < 180L * 86400 && when <= now + 3600)
        std::strftime(text, sizeof text, "%b %e %H:%M", &parts);
    else
        std::strftime(text, sizeof text, "%b %e  %Y", &parts);
    return text;
}

std::time_t WriteTimeOf(const fs::path& path)
{
    std::error_code error;
    auto written = fs::last_write_time(path, error);
    // The file clock may have another epoch and tick than the system clock, so the value is
    // converted first and then cast to the duration that to_time_t takes.
    auto system = std::chrono::file_clock::to_sys(written);
    return std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(system));
}

}  // namespace

// Does not throw when the address cannot be used: m_listener stays -1, no thread is started and
// Listening() is false. ipNet goes into the socket address unchanged, so it must be in network
// byte order.
SimulatedFtp::SimulatedFtp(std::uint32_t ipNet, fs::path root, std::string user, std::string password)
    : m_ipNet(ipNet), m_root(std::move(root)), m_user(std::move(user)), m_password(std::move(password))
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ipNet;
    // Port 0 lets the system choose a free port; getsockname then writes the chosen one back into
    // address.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return;
    }
    m_port = ntohs(address.sin_port);
    // Set before the accept thread starts, because that thread reads m_listener without the lock.
    m_listener = fd;
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

SimulatedFtp::~SimulatedFtp()
{
    Stop();
}

// Can be called again, as the destructor does: a later call finds m_stopping set and returns. It
// must not run on a session or accept thread, since it joins them.
void SimulatedFtp::Stop()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stopping)
            return;
        m_stopping = true;
        // The sockets are shut down, not closed: this wakes a thread blocked in recv or send,
        // while the descriptor still belongs to that thread, which closes it itself.
        for (int fd : m_openFds)
            ::shutdown(fd, SHUT_RDWR);
        m_changed.notify_all();
    }
    // The accept thread goes first, so that no session thread can be added after the list is taken
    // below.
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    // The threads are moved out under the lock but joined without it. Serve takes m_lock on its
    // way out, so joining with the lock held would deadlock.
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        threads.swap(m_sessionThreads);
    }
    for (std::thread& thread : threads)
        thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
}

// Stores one refusal per key, with the verb in upper case and the argument as given: "retr" and
// "a.cfg" become "RETR a.cfg". The same key set again replaces the code, and TakeFailure uses an
// entry up once.
void SimulatedFtp::FailCommand(const std::string& verb, const std::string& argument, int code)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_failures[Upper(verb) + " " + argument] = code;
}

// There is one slot, so a second call replaces the first. The name is compared with the argument
// text the client sends, not with the resolved path.
void SimulatedFtp::DropTransferAfter(const std::string& fileName, std::uint64_t bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_dropFile = fileName;
    m_dropAfter = bytes;
}

void SimulatedFtp::HoldTransfer(const std::string& fileName)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_heldFile = fileName;
}

void SimulatedFtp::ReleaseTransfer()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A held transfer waits for m_heldFile to differ from its name, so clearing the name and
    // notifying lets it go on.
    m_heldFile.clear();
    m_changed.notify_all();
}

void SimulatedFtp::SetListingMode(ListingMode mode)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_listingMode = mode;
}

// Returns at once when a listing has already been counted, and false when the time runs out first.
bool SimulatedFtp::WaitForListing(int timeoutMs)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return m_listingsStarted > 0; });
}

void SimulatedFtp::AddListingLine(const std::string& line)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_extraListing.push_back(line);
}

std::vector<std::string> SimulatedFtp::Commands() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_commands;
}

// Resets the listing count too, so that WaitForListing afterwards waits for a new LIST or NLST.
void SimulatedFtp::ClearCommands()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_commands.clear();
    m_listingsStarted = 0;
}

// Started names are kept for the server's lifetime and are not removed by ClearCommands, so a name
// transferred earlier satisfies the wait at once.
bool SimulatedFtp::WaitForTransferStart(const std::string& fileName, int timeoutMs)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
        return std::find(m_transfersStarted.begin(), m_transfersStarted.end(), fileName) != m_transfersStarted.end();
    });
}

void SimulatedFtp::AcceptLoop()
{
    for (;;) {
        // The wait is short and checks m_stopping, so the loop ends after Stop even if no client
        // ever connects.
        PollResult poll = PollReadable(m_listener, m_stopping, m_lock);
        if (poll == PollResult::Stop)
            return;
        if (poll == PollResult::Idle)
            continue;
        int fd = ::accept(m_listener, nullptr, nullptr);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> guard(m_lock);
        // The descriptor is listed before its thread starts, so Stop can reach it and Serve will
        // find it when it takes it off the list.
        m_openFds.push_back(fd);
        m_sessionThreads.emplace_back([this, fd] { Serve(fd); });
    }
}

// Sends the greeting, then handles commands until QUIT, a broken transfer, a closed connection or
// Stop. TCP keeps no line borders, so unfinished input stays in buffer: after "USER a\r\nPA" the
// line "USER a" is handled and "PA" waits for the rest.
void SimulatedFtp::Serve(int fd)
{
    Session session;
    session.fd = fd;
    Reply(fd, 220, "Simulated FTP server ready.");
    std::string buffer;
    bool open = true;
    while (open) {
        PollResult poll = PollReadable(fd, m_stopping, m_lock);
        if (poll == PollResult::Stop)
            break;
        if (poll == PollResult::Idle)
            continue;
        char chunk[1024];
        ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            break;
        buffer.append(chunk, static_cast<std::size_t>(got));
        std::size_t end;
        // open is tested before each line, so commands that arrived together with a QUIT are not
        // carried out.
        while (open && (end = buffer.find("\r\n")) != std::string::npos) {
            std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 2);
            open = Handle(session, line);
        }
    }
    // Taking the descriptor off the list and closing it happen under one lock. Otherwise Stop
    // could shut down a number that the system had already given to another socket.
    std::lock_guard<std::mutex> guard(m_lock);
    m_openFds.erase(std::remove(m_openFds.begin(), m_openFds.end(), fd), m_openFds.end());
    ::close(fd);
}

// Looks for the exact argument first, then for the entry with an empty argument, which fits any.
// With "DELE a.cfg" and "DELE " both set, a first DELE a.cfg uses up the former and a second one
// the latter. verb must already be in upper case.
bool SimulatedFtp::TakeFailure(const std::string& verb, const std::string& argument, int& code)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const std::string& key : {verb + " " + argument, verb + " "}) {
        auto found = m_failures.find(key);
        if (found != m_failures.end()) {
            code = found->second;
            m_failures.erase(found);
            return true;
        }
    }
    return false;
}

// Works on the text alone and does not ask whether the target exists. From the directory a/b,
// "../c" gives a/c; ".." at the top is dropped, so "/../x" gives x. The result is always true;
// callers test the path themselves.
bool SimulatedFtp::Resolve(const Session& session, const std::string& argument, fs::path& path,
                           std::vector<std::string>* components) const
{
    // A path that begins with a device name ("NV_RAM_DEV:...") starts at the top, as on a unit.
    bool device = argument.substr(0, argument.find('/')).find(':') != std::string::npos;
    std::vector<std::string> parts = argument.starts_with("/") || device ? std::vector<std::string>{} : session.cwd;
    std::stringstream stream(argument);
    std::string part;
    while (std::getline(stream, part, '/')) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    path = m_root;
    // A component is never empty and holds no slash, so it is appended; an absolute operand would
    // replace the root instead.
    for (const std::string& component : parts)
        path /= component;
    if (components != nullptr)
        *components = parts;
    return true;
}

// Answers one command line; false ends the session. The line is recorded before the reply goes
// out, so a test whose client has the answer also finds the command in Commands().
bool SimulatedFtp::Handle(Session& session, const std::string& line)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_commands.push_back(line);
    }
    std::size_t space = line.find(' ');
    std::string verb = Upper(line.substr(0, space));
    std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
    int fd = session.fd;
    int failure = 0;
    // Checked before the login and before any work, so USER and PASS can be refused too, and a
    // refused command changes nothing in the session or the folder.
    if (TakeFailure(verb, argument, failure))
        return Reply(fd, failure, "Refused by the test.");

    if (verb == "USER") {
        session.user = argument;
        return Reply(fd, 331, "Password required.");
    }
    if (verb == "PASS") {
        // The user name is judged only here, together with the password. A failed PASS also ends
        // an earlier login on the same connection.
        session.loggedIn = session.user == m_user && argument == m_password;
        return session.loggedIn ? Reply(fd, 230, "Logged in.") : Reply(fd, 530, "Login incorrect.");
    }
    if (verb == "QUIT") {
        Reply(fd, 221, "Goodbye.");
        return false;
    }
    if (!session.loggedIn)
        return Reply(fd, 530, "Please log in.");

    std::error_code error;
    fs::path path;
    std::vector<std::string> components;
    if (verb == "PWD") {
        std::string text = "/";
        for (std::size_t i = 0; i < session.cwd.size(); ++i)
            text += (i > 0 ? "/" : "") + session.cwd[i];
        return Reply(fd, 257, "\"" + text + "\" is the current directory.");
    }
    if (verb == "CWD" || verb == "CDUP") {
        Resolve(session, verb == "CDUP" ? ".." : argument, path, &components);
        if (!fs::is_directory(path, error))
            return Reply(fd, 550, "No such directory.");
        // Replaced only after the directory was found, so a failed CWD leaves the session where it
        // was.
        session.cwd = components;
        return Reply(fd, 250, "Directory changed.");
    }
    // Accepted without effect: file bytes are sent and stored unchanged whatever TYPE was set.
    if (verb == "TYPE" || verb == "NOOP" || verb == "MODE" || verb == "STRU")
        return Reply(fd, 200, "OK.");
    if (verb == "SYST")
        return Reply(fd, 215, "UNIX Type: L8");
    if (verb == "PASV" || verb == "EPSV" || verb == "EPRT" || verb == "LPRT")
        return Reply(fd, 502, "Only active mode with PORT is served.");
    if (verb == "PORT") {
        int h1, h2, h3, h4, p1, p2;
        // Only a loopback address is accepted. The port comes in two bytes, high one first:
        // "127,0,0,1,195,80" means 195 * 256 + 80 = port 50000.
        if (std::sscanf(argument.c_str(), "%d,%d,%d,%d,%d,%d", &h1, &h2, &h3, &h4, &p1, &p2) != 6 || h1 != 127)
            return Reply(fd, 501, "Bad PORT.");
        session.dataAddress = sockaddr_in{};
        session.dataAddress.sin_family = AF_INET;
        session.dataAddress.sin_addr.s_addr = htonl((h1 << 24) | (h2 << 16) | (h3 << 8) | h4);
        session.dataAddress.sin_port = htons(static_cast<std::uint16_t>((p1 << 8) | p2));
        session.hasPort = true;
        return Reply(fd, 200, "PORT command successful.");
    }
    if (verb == "MKD") {
        Resolve(session, argument, path);
        // create_directory makes a single level, so a missing parent folder is answered with 550
        // as well.
        if (fs::exists(path, error) || !fs::create_directory(path, error))
            return Reply(fd, 550, "Cannot create directory.");
        return Reply(fd, 257, "\"" + argument + "\" created.");
    }
    if (verb == "RMD") {
        Resolve(session, argument, path);
        // fs::remove deletes files and empty directories alike, so the type checks here and in
        // DELE keep each command to its own kind.
        if (!fs::is_directory(path, error) || !fs::is_empty(path, error) || !fs::remove(path, error))
            return Reply(fd, 550, "Cannot remove directory.");
        return Reply(fd, 250, "Directory removed.");
    }
    if (verb == "DELE") {
        Resolve(session, argument, path);
        if (!fs::is_regular_file(path, error) || !fs::remove(path, error))
            return Reply(fd, 550, "Cannot delete file.");
        return Reply(fd, 250, "File deleted.");
    }
    if (verb == "SIZE" || verb == "MDTM") {
        Resolve(session, argument, path);
        if (!fs::is_regular_file(path, error))
            return Reply(fd, 550, "No such file.");
        if (verb == "SIZE")
            return Reply(fd, 213, std::to_string(fs::file_size(path, error)));
        std::time_t when = WriteTimeOf(path);
        std::tm parts{};
        gmtime_r(&when, &parts);
        char text[32];
        std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &parts);
        return Reply(fd, 213, text);
    }
    if (verb == "LIST" || verb == "NLST") {
        // Drops leading options: "-la Backup" becomes "Backup", and "-la" alone becomes empty,
        // which resolves to the current directory.
        std::string target = argument;
        while (target.starts_with("-")) {
            std::size_t next = target.find(' ');
            target = next == std::string::npos ? std::string() : target.substr(next + 1);
        }
        Resolve(session, target, path);
        // For a single file its parent folder is listed, filtered down to that name.
        std::string only;
        if (fs::is_regular_file(path, error)) {
            only = path.filename().string();
            path = path.parent_path();
        } else if (!fs::is_directory(path, error)) {
            return Reply(fd, 550, "No such file or directory.");
        }
        std::string listing = Listing(path, only);
        if (!session.hasPort)
            return Reply(fd, 425, "Use PORT first.");
        ListingMode mode;
        {
            // Counted before any reply, so WaitForListing wakes in Silent mode too. The mode is
            // copied here, so a later change affects only the next listing.
            std::lock_guard<std::mutex> guard(m_lock);
            mode = m_listingMode;
            ++m_listingsStarted;
            m_changed.notify_all();
        }
        if (mode != ListingMode::Normal)
            return SendHostileListing(session, mode);
        Reply(fd, 150, "Opening data connection for the listing.");
        // The empty name marks a listing, which the hold and drop settings do not touch.
        if (!SendData(session, listing, ""))
            return false;
        return Reply(fd, 226, "Transfer complete.");
    }
    if (verb == "RETR") {
        Resolve(session, argument, path);
        if (!fs::is_regular_file(path, error))
            return Reply(fd, 550, "No such file.");
        if (!session.hasPort)
            return Reply(fd, 425, "Use PORT first.");
        std::ifstream in(path, std::ios::binary);
        // The whole file is read before the transfer can be held, so a change made to it during
        // the hold does not reach the client.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Reply(fd, 150, "Opening BINARY data connection.");
        if (!SendData(session, bytes, argument))
            return false;
        return Reply(fd, 226, "Transfer complete.");
    }
    if (verb == "STOR") {
        Resolve(session, argument, path);
        if (!fs::is_directory(path.parent_path(), error) || fs::is_directory(path, error))
            return Reply(fd, 553, "Cannot store there.");
        if (!session.hasPort)
            return Reply(fd, 425, "Use PORT first.");
        Reply(fd, 150, "Opening BINARY data connection.");
        if (!ReceiveFile(session, path, argument))
            return false;
        return Reply(fd, 226, "Transfer complete.");
    }
    return Reply(fd, 502, "Command not implemented.");
}

// In active mode the server is the side that connects. The new socket is put on the open list so
// that Stop can interrupt a transfer that is blocked on it.
int SimulatedFtp::OpenDataConnection(Session& session)
{
    session.hasPort = false;
    int data = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(data, reinterpret_cast<sockaddr*>(&session.dataAddress), sizeof session.dataAddress) != 0) {
        ::close(data);
        return -1;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_openFds.push_back(data);
    return data;
}

// A named transfer is marked as started, waits while it is held, and is cut at the drop point when one is set.
bool SimulatedFtp::SendData(Session& session, const std::string& bytes, const std::string& fileName)
{
    int data = OpenDataConnection(session);
    if (data < 0)
        return Reply(session.fd, 425, "Cannot open data connection.");
    std::uint64_t limit = bytes.size();
    // StartTransfer may lower limit: with 1000 bytes and a drop point of 300 only 300 are sent. A
    // drop point beyond the end sends all 1000 and still breaks the connection.
    bool drop = !fileName.empty() && StartTransfer(fileName, limit);
    bool sent = SendAll(data, bytes.data(), static_cast<std::size_t>(limit));
    if (!EndTransfer(session, data, drop))
        return false;
    return sent || Reply(session.fd, 426, "Connection closed; transfer aborted.");
}

bool SimulatedFtp::SendHostileListing(Session& session, ListingMode mode)
{
    if (mode == ListingMode::Silent) {
        std::unique_lock<std::mutex> guard(m_lock);
        // Only Stop ends this wait; a client that gives up does not, so the thread and its control
        // socket stay until then.
        m_changed.wait(guard, [&] { return m_stopping; });
        return false;
    }
    Reply(session.fd, 150, "Opening data connection for the listing.");
    int data = OpenDataConnection(session);
    if (data < 0)
        return false;
    std::string lines;
    for (int i = 0; i < 1000; ++i)
        lines += "-rw-r--r-- 1 ftp ftp 1024 Jan  5 12:00 unit" + std::to_string(i) + ".cfg\r\n";
    for (std::size_t at = 0;; ++at) {
        // Endless sends the whole block on each pass. Trickle sends one byte and starts over at
        // the end of the block.
        bool sent = mode == ListingMode::Endless ? SendAll(data, lines.data(), lines.size())
                                                 : SendAll(data, &lines[at % lines.size()], 1);
        // This ends the loop when the client closes the data connection, or when Stop shuts the
        // socket down during a blocked send.
        if (!sent)
            break;
        if (mode == ListingMode::Trickle) {
            std::unique_lock<std::mutex> guard(m_lock);
            // The wait sets the pace of one byte a second and is also the stop check, so Stop need
            // not wait out the second.
            if (m_changed.wait_for(guard, std::chrono::seconds(1), [&] { return m_stopping; }))
                break;
        } else {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_stopping)
                break;
        }
    }
    EndTransfer(session, data, false);
    return false;
}

bool SimulatedFtp::ReceiveFile(Session& session, const fs::path& target, const std::string& fileName)
{
    int data = OpenDataConnection(session);
    if (data < 0)
        return Reply(session.fd, 425, "Cannot open data connection.");
    std::uint64_t limit = UINT64_MAX;
    bool drop = StartTransfer(fileName, limit);
    // Opened, and thereby emptied, only after a hold is over, so a held upload leaves an existing
    // file as it was.
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    std::uint64_t received = 0;
    char chunk[65536];
    for (;;) {
        ssize_t got = ::recv(data, chunk, sizeof chunk, 0);
        if (got <= 0)
            break;
        // received never passes limit, so the subtraction cannot wrap. With a drop point of 100000
        // and two full chunks of 65536, the second keeps 34464 bytes.
        std::uint64_t keep = std::min<std::uint64_t>(static_cast<std::uint64_t>(got), limit - received);
        out.write(chunk, static_cast<std::streamsize>(keep));
        received += keep;
        if (drop && received >= limit)
            break;
    }
    // Closed before the connections end, so a test that sees the reply or the break finds the
    // written bytes in the file.
    out.close();
    return EndTransfer(session, data, drop);
}

// The start is announced before the wait, so a test can hold a file, wait for its start, act, and
// then release it. Stop ends the wait as well.
bool SimulatedFtp::StartTransfer(const std::string& fileName, std::uint64_t& limit)
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_transfersStarted.push_back(fileName);
    m_changed.notify_all();
    m_changed.wait(guard, [&] { return m_stopping || m_heldFile != fileName; });
    // Read after the hold, so a drop point set while the transfer is held still counts. Clearing
    // the name makes it work once; a repeated transfer runs through.
    if (m_dropFile != fileName)
        return false;
    limit = std::min(limit, m_dropAfter);
    m_dropFile.clear();
    return true;
}

bool SimulatedFtp::EndTransfer(Session& session, int data, bool drop)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Taken off the list before the close, so that Stop cannot hit a descriptor number in new
        // use.
        m_openFds.erase(std::remove(m_openFds.begin(), m_openFds.end(), data), m_openFds.end());
    }
    if (drop)
        ::shutdown(data, SHUT_RDWR);
    ::close(data);
    // Only shut down here, because Serve owns the control socket and closes it once the false
    // result has ended its loop.
    if (drop)
        ::shutdown(session.fd, SHUT_RDWR);
    return !drop;
}

namespace {

// Changes nothing but the port, on a copy of the login, and leaves the connection itself to
// libcurl. The host is compared as text, so a host name that resolves to the same address is not
// redirected.
class RedirectingFtpService : public IFtpService {
public:
    RedirectingFtpService(std::string host, std::uint16_t port) : m_host(std::move(host)), m_port(port) {}
    std::unique_ptr<IFtpConnection> Connect(const FtpLogin& login, std::string& errorText) override
    {
        FtpLogin target = login;
        if (login.host == m_host && login.port == INTERNET_DEFAULT_FTP_PORT)
            target.port = m_port;
        return ConnectWithCurl(target, errorText);
    }

private:
    std::string m_host;
    std::uint16_t m_port;
};

}  // namespace

// Address and port are read once, so the service keeps no reference to the server and may outlive
// it.
std::shared_ptr<IFtpService> MakeFtpServiceFor(const SimulatedFtp& server)
{
    return MakeFtpServiceFor(server.Address(), server.Port());
}

std::shared_ptr<IFtpService> MakeFtpServiceFor(std::uint32_t address, std::uint16_t port)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr inAddress{};
    inAddress.s_addr = address;
    ::inet_ntop(AF_INET, &inAddress, text, sizeof text);
    return std::make_shared<RedirectingFtpService>(text, port);
}

// Builds the text for a folder, or for one file when only is set. It takes m_lock itself, so the
// caller must not hold it.
std::string SimulatedFtp::Listing(const fs::path& folder, const std::string& only) const
{
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (only.empty() || entry.path().filename() == only)
            entries.push_back(entry);
    // The directory iterator gives no fixed order; sorting by name makes the listing repeatable.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    std::string text;
    for (const fs::directory_entry& entry : entries) {
        bool directory = entry.is_directory(error);
        std::uint64_t size = directory ? 0 : entry.file_size(error);
        std::string name = entry.path().filename().string();
        std::string when = ListTime(WriteTimeOf(entry.path()), m_dosListing);
        if (m_dosListing)
            text += when + "       " + (directory ? std::string("<DIR>") : std::to_string(size)) + " " + name + "\r\n";
        else
            text += std::string(directory ? "drwxr-xr-x" : "-rw-r--r--") + " 1 ftp ftp " + std::to_string(size) + " " +
                    when + " " + name + "\r\n";
    }
    // The lines added by the test come last and are not filtered by only, so they appear in the
    // listing of a single file too.
    std::lock_guard<std::mutex> guard(m_lock);
    for (const std::string& line : m_extraListing)
        text += line + "\r\n";
    return text;
}

}  // namespace peers
