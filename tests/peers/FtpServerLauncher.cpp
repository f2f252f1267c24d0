/*
 * Runs a real FTP server as a child process for a test. The constructor makes the folder, Start
 * forks and executes the server with its output sent to a log file, and WaitUntilListening polls
 * that log for the port the system picked, then tries to connect to it. The methods share m_pid:
 * above 0 it is a child not yet reaped, -1 means there is none, and signals are sent only in the
 * first case. A failed start leaves its reason in m_failure.
 */
#include "peers/FtpServerLauncher.h"

#include "peers/SimulatedFtp.h"
#include "peers/SimulatedOmc.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace peers {

namespace fs = std::filesystem;

namespace {

// Debian's interpreter: the first python3 on PATH may be another one without the server's module.
constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kStartedMark = ">>> starting FTP server on ";
constexpr int kStartTimeoutMs = 10000;

std::string ReadText(const fs::path& path)
{
    // A file that cannot be opened reads as an empty string, which StartedPort takes as "no line
    // yet".
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The port of the server's "starting FTP server on address:port" line, 0 while there is none.
std::uint16_t StartedPort(const std::string& log, const std::string& address)
{
    std::string mark = kStartedMark + address + ":";
    std::size_t at = log.find(mark);
    if (at == std::string::npos)
        return 0;
    unsigned long port = std::strtoul(log.c_str() + at + mark.size(), nullptr, 10);
    return port > 0 && port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
}

}  // namespace

FtpServerLauncher::FtpServerLauncher(std::uint32_t ipNet, fs::path root, std::string user, std::string password)
    : m_ipNet(ipNet), m_root(std::move(root))
{
    // The log lies beside the folder, not in it (/tmp/a gives /tmp/a.log), so it does not show up
    // among the served files.
    m_logPath = m_root.string() + ".log";
    std::error_code error;
    fs::create_directories(m_root, error);
    // After a timeout the child still runs and must be killed; after an early end m_pid is already
    // -1 and Stop does nothing.
    if (Start(user, password) && !WaitUntilListening())
        Stop();
}

FtpServerLauncher::~FtpServerLauncher()
{
    Stop();
}

bool FtpServerLauncher::Start(const std::string& user, const std::string& password)
{
    // The first -u makes Python write unbuffered, so the line with the port reaches the log at
    // once. Port 0 lets the system choose a free one.
    std::vector<std::string> arguments = {
        kPython,         "-u", "-m", "pyftpdlib", "-i",    AddressText(m_ipNet), "-p", "0", "-w", "-d",
        m_root.string(), "-u", user, "-P",        password};
    // These pointers lead into the strings of arguments, which must stay unchanged until execv.
    // They are gathered before the fork because allocating memory in the child is not safe.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Truncating matters: a line left by an earlier server would be read as this one's port. The
    // close-on-exec flag does not pass to the dup2 copies, so the server keeps its output.
    int log = ::open(m_logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (log < 0 || nothing < 0) {
        m_failure = "the server's log cannot be made";
        if (log >= 0)
            ::close(log);
        if (nothing >= 0)
            ::close(nothing);
        return false;
    }
    // Taken before the fork so the child can tell whether its parent died before prctl took
    // effect; no signal would come then.
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec. The server dies with the thread that started it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        // No socket or file of the test stays open in the server.
        ::close_range(3, ~0U, 0);
        ::execv(kPython, argv.data());
        ::_exit(127);
    }
    ::close(log);
    ::close(nothing);
    if (pid < 0) {
        m_failure = "the server cannot be started";
        return false;
    }
    m_pid = pid;
    return true;
}

bool FtpServerLauncher::WaitUntilListening()
{
    std::string address = AddressText(m_ipNet);
    // At most 500 rounds of 20 ms. Only the sleeps are counted, so the real wait can be a little
    // longer.
    for (int waited = 0; waited < kStartTimeoutMs; waited += 20) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // The child is reaped now and its number may be given to another process, so it must
            // not be signalled again. A failed execv also ends here, with status 127.
            m_pid = -1;
            m_failure = "the server ended at its start: " + Log();
            return false;
        }
        // Read anew in each round: a port caught half written is corrected by the next one, and
        // Accepts has to confirm it.
        m_port = StartedPort(Log(), address);
        if (m_port != 0 && Accepts())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_failure = "the server did not start listening: " + Log();
    return false;
}

bool FtpServerLauncher::Running()
{
    int status = 0;
    // A paused server still counts as running, since waitpid reports stopped children only when
    // asked to.
    if (m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid)
        m_pid = -1;
    return m_pid > 0;
}

bool FtpServerLauncher::Accepts() const
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = m_ipNet;
    address.sin_port = htons(m_port);
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

std::string FtpServerLauncher::Log() const
{
    return ReadText(m_logPath);
}

void FtpServerLauncher::Pause()
{
    // The check is vital: kill with -1 would signal every process the test is allowed to signal.
    if (m_pid > 0)
        ::kill(m_pid, SIGSTOP);
}

void FtpServerLauncher::Resume()
{
    if (m_pid > 0)
        ::kill(m_pid, SIGCONT);
}

bool FtpServerLauncher::PauseWhileGrowing(const fs::path& file, std::uint64_t fullSize, int timeoutMs)
{
    auto sizeOf = [&file] {
        std::error_code error;
        std::uint64_t size = fs::file_size(file, error);
        // A file not there yet counts as size 0, the same as a transfer that has not begun.
        return error ? 0 : size;
    };
    // timeoutMs counts rounds, each at least 1.3 ms long, so 1000 takes 1.3 seconds or more.
    for (int waited = 0; waited < timeoutMs; ++waited) {
        Pause();
        // What the server sent before it froze arrives meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::uint64_t size = sizeOf();
        // Both ends are left out: 0 means nothing has arrived, fullSize means the transfer is
        // already over. The size is stable here because the server is frozen.
        if (size > 0 && size < fullSize)
            return true;
        Resume();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return false;
}

void FtpServerLauncher::Stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    ::kill(m_pid, SIGCONT);
    int status = 0;
    // A signal to the test may interrupt the wait, so it is repeated until the child is reaped and
    // no zombie remains.
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

std::string MakeTestPassword()
{
    static const char kAlphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::random_device random;
    std::string password;
    // The alphabet has 56 characters and sizeof also counts the closing NUL, so subtracting 1
    // keeps the index within 0 to 55.
    for (int i = 0; i < 15; ++i)
        password += kAlphabet[random() % (sizeof kAlphabet - 1)];
    return password;
}

std::shared_ptr<IFtpService> MakeFtpServiceFor(const FtpServerLauncher& server)
{
    // The port is read at this moment, and it is 0 if the server never announced one.
    return MakeFtpServiceFor(server.Address(), server.Port());
}

}  // namespace peers
