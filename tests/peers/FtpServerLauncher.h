// A real FTP server for tests: the system's python3-pyftpdlib, run as a child process on its own loopback address and
// a port the system picks, serving a folder of its own with one user who may read and write. The owner names the user
// and password. The server is stopped (killed and waited for) when the launcher ends, so no process outlives a test,
// also one that failed; should the test process itself die, the system kills the server with it.
#pragma once

#include "platform/Ftp.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace peers {

class FtpServerLauncher {
public:
    // Starts the server on ipNet (network byte order) with root as its whole file system (created when missing) and
    // waits until it accepts connections. Running() tells whether it came up; Failure() says why not.
    FtpServerLauncher(std::uint32_t ipNet, std::filesystem::path root, std::string user, std::string password);
    ~FtpServerLauncher();
    FtpServerLauncher(const FtpServerLauncher&) = delete;
    FtpServerLauncher& operator=(const FtpServerLauncher&) = delete;

    // The server process is alive (one that ended by itself is reaped here).
    bool Running();
    const std::string& Failure() const { return m_failure; }
    std::uint32_t Address() const { return m_ipNet; }
    std::uint16_t Port() const { return m_port; }
    const std::filesystem::path& Root() const { return m_root; }
    // What the server wrote about itself (its log), for a failing test's message.
    std::string Log() const;

    // Freezes the server (SIGSTOP) and lets it go on (SIGCONT): a transfer stalls in between, its bytes so far moved.
    void Pause();
    void Resume();
    // Lets the server run in short steps until file (written by a running transfer, on either side) holds part of its
    // fullSize bytes, and leaves the server frozen there. False (server running) when that did not happen in time.
    bool PauseWhileGrowing(const std::filesystem::path& file, std::uint64_t fullSize, int timeoutMs);

    // Kills the server at once (open transfers break as when a server goes away) and waits for it to end.
    void Stop();

private:
    bool Start(const std::string& user, const std::string& password);
    bool WaitUntilListening();
    bool Accepts() const;

    std::uint32_t m_ipNet;
    std::filesystem::path m_root;
    std::filesystem::path m_logPath;
    pid_t m_pid = -1;
    std::uint16_t m_port = 0;
    std::string m_failure;
};

// A password for a test's server, new for every call: 15 letters and digits, as much as an FTP site record holds.
std::string MakeTestPassword();

// Hands the program's connections to the server's address on port 21 to the server's own port (see
// MakeFtpServiceFor of the simulated server). Installed with ScopedService<IFtpService>.
std::shared_ptr<IFtpService> MakeFtpServiceFor(const FtpServerLauncher& server);

}  // namespace peers
