// A simulated FTP server for tests: listens on its own loopback address (and a port of the system's choosing), serves
// a folder of the test as its whole file system, and speaks what the program needs: login, PWD, CWD, CDUP, MKD, RMD,
// DELE, TYPE, SIZE, MDTM, active-mode PORT data connections (passive modes and EPRT are refused), LIST in the Unix
// or the DOS form, RETR, STOR and QUIT. Paths never leave the folder ("..", absolute forms are taken from its top); a
// path that begins with a device name ("NV_RAM_DEV:Backup/...") starts at the top too, as on a unit.
// It records every command line it receives, and can refuse a command, drop the connection part-way through a
// transfer, add raw lines to its listings (hostile names), or answer LIST as a hostile server would.
#pragma once

#include "platform/Ftp.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peers {

class SimulatedFtp {
public:
    SimulatedFtp(std::uint32_t ipNet, std::filesystem::path root, std::string user, std::string password);
    ~SimulatedFtp();
    SimulatedFtp(const SimulatedFtp&) = delete;
    SimulatedFtp& operator=(const SimulatedFtp&) = delete;

    bool Listening() const { return m_listener >= 0; }
    std::uint16_t Port() const { return m_port; }
    std::uint32_t Address() const { return m_ipNet; }
    const std::filesystem::path& Root() const { return m_root; }

    // The next command "VERB argument" (argument empty: any) is answered with code and text (e.g. 550).
    void FailCommand(const std::string& verb, const std::string& argument, int code = 550);
    // The transfer of this file name (RETR or STOR) breaks after that many bytes: data and control connections
    // are closed at once, as a server that went away.
    void DropTransferAfter(const std::string& fileName, std::uint64_t bytes);
    // While set, RETR and STOR of this file name wait (with their data connection open) until it is cleared.
    void HoldTransfer(const std::string& fileName);
    void ReleaseTransfer();
    // Lines added to every LIST reply as they are.
    void AddListingLine(const std::string& line);
    void SetDosListing(bool dos) { m_dosListing = dos; }
    // How LIST is answered: with the folder's listing, or as a hostile server: listing lines without end as fast as
    // the client takes them, a listing trickled at one byte a second without end, or no reply at all (the
    // connection kept open). A hostile listing goes on until the client gives up or the server stops.
    enum class ListingMode { Normal, Endless, Trickle, Silent };
    void SetListingMode(ListingMode mode);
    // Waits until a LIST has reached the server (under any mode) since it started or since ClearCommands.
    bool WaitForListing(int timeoutMs);

    // Every command line received, in order (without the line end).
    std::vector<std::string> Commands() const;
    void ClearCommands();
    // Waits until a RETR or STOR of this file name has opened its data connection.
    bool WaitForTransferStart(const std::string& fileName, int timeoutMs);
    // Ends every connection and joins the threads.
    void Stop();

private:
    struct Session;
    void AcceptLoop();
    void Serve(int fd);
    bool Handle(Session& session, const std::string& line);
    bool SendData(Session& session, const std::string& bytes, const std::string& fileName);
    // Answers a LIST under a hostile mode; false: the session ends.
    bool SendHostileListing(Session& session, ListingMode mode);
    bool ReceiveFile(Session& session, const std::filesystem::path& target, const std::string& fileName);
    int OpenDataConnection(Session& session);
    // A named transfer is marked as started and waits while it is held; true when it is to break at limit.
    bool StartTransfer(const std::string& fileName, std::uint64_t& limit);
    // Closes the data connection; a broken transfer closes the control connection too (false).
    bool EndTransfer(Session& session, int data, bool drop);
    std::string Listing(const std::filesystem::path& folder, const std::string& only) const;
    bool Resolve(const Session& session, const std::string& argument, std::filesystem::path& path,
                 std::vector<std::string>* components = nullptr) const;
    bool TakeFailure(const std::string& verb, const std::string& argument, int& code);

    std::uint32_t m_ipNet;
    std::uint16_t m_port = 0;
    std::filesystem::path m_root;
    std::string m_user;
    std::string m_password;
    bool m_dosListing = false;
    ListingMode m_listingMode = ListingMode::Normal;
    int m_listingsStarted = 0;
    int m_listener = -1;
    std::thread m_acceptThread;
    std::vector<std::thread> m_sessionThreads;

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_stopping = false;
    std::vector<int> m_openFds;
    std::vector<std::string> m_commands;
    std::vector<std::string> m_extraListing;
    std::map<std::string, int> m_failures;  // "VERB argument" -> reply code
    std::string m_dropFile;
    std::uint64_t m_dropAfter = 0;
    std::string m_heldFile;
    std::vector<std::string> m_transfersStarted;
};

// The program connects to FTP sites on the default port 21; the simulated server listens on a port of its own.
// This service hands connections to the server's address and port 21 to the libcurl session on the server's port,
// and every other connection on unchanged. Installed with ScopedService<IFtpService>.
std::shared_ptr<IFtpService> MakeFtpServiceFor(const SimulatedFtp& server);
// The same for any server listening on address (network byte order) and port.
std::shared_ptr<IFtpService> MakeFtpServiceFor(std::uint32_t address, std::uint16_t port);

}  // namespace peers
