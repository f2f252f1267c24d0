// The current log file: a text file that holds whole lines only, its size what was written, and a twin of it written
// through a shared memory map, which keeps every line from the moment it is copied, whatever becomes of the program.
// Twins live in a folder of the user's own ("korla-ct-log-twins-<uid>" in the runtime folder, /dev/shm or the
// temporary folder), named after their log folder and file, so that a log folder holds nothing but log files.
//
// A line is copied into the twin's map: it is in the twin's page cache at once, so a crash or kill of the program
// loses none of it. Then it goes into the log file with a write: at once, so a reader of the file finds each line as
// soon as log_* returned; only in a sustained burst (more than 16 lines a millisecond for a twentieth of a second) a
// writer thread takes the lines a millisecond later, many with one write, so that a burst costs about what buffered
// writes cost. Close writes what is left and deletes the twin. A twin left by a program that was killed
// holds the lines of its last moment; RecoverTwins puts them into their log file at the next start.
//
// The twin is given its room as a size up front, and its pages are made ready for writing a piece at a time ahead
// of the lines (each piece's disk space reserved and its pages mapped writable in one call, so that a full disk
// fails there and never as a fault in a later copy, and no line waits for a page fault of its own).
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>

class LogFileMap {
public:
    LogFileMap() = default;
    ~LogFileMap();
    LogFileMap(const LogFileMap&) = delete;
    LogFileMap& operator=(const LogFileMap&) = delete;

    // Takes the open, empty log file fd at path, and makes its twin beside it with `room` bytes, mapped. false when
    // the twin cannot be made, given the room or be mapped, or its first piece cannot be made ready (nothing is left
    // behind then, and the log file is not touched).
    bool Open(int fd, const std::string& path, std::size_t room);
    bool IsOpen() const { return m_base != nullptr; }
    // Copies the pieces one after the other behind the bytes written; the room grows when they do not fit.
    // false when it cannot grow or the pages for them cannot be made ready (nothing is copied then).
    bool Append(const char* const* pieces, const std::size_t* lengths, int count);
    // Writes what the log file still lacks, unmaps and deletes the twin. 0, or -1 when the log file could not take
    // the lines (the twin is then kept, for the next start to recover). The log file stays open.
    int Close();

    // The map taken off this object as it is, so that it can be closed later, elsewhere (this object is then
    // closed, ready for another file).
    struct Detached {
        int fd = -1;
        int twinFd = -1;
        std::string twinPath;
        char* base = nullptr;
        std::size_t room = 0;
        std::size_t used = 0;
        std::size_t written = 0;
    };
    Detached Detach();
    // Close of a detached map.
    static int Close(const Detached& map);
    std::size_t Used() const { return m_used.load(std::memory_order_relaxed); }

    // The twin's path for a log file's path; empty when there is no folder for twins.
    static std::string TwinPath(const std::string& path);
    // Puts the lines that the twins in the folder hold beyond their log files into them, and deletes the twins. A
    // twin that its program still holds (open in a running program) is left alone. Returns how many were recovered.
    static int RecoverTwins(const std::string& folder);

private:
    friend class LineWriter;
    // Writes the lines copied so far that the log file lacks. false when a write failed (they stay in the twin).
    bool WriteOut();
    // After a line: written at once, or left to the writer thread in a burst.
    void PassOn();
    bool Grow(std::size_t needed);
    // Makes the pages up to at least `end` ready for writing, a piece beyond it too, and asks the warmer thread to
    // go on ahead of them.
    bool Prepare(std::size_t end);

    int m_fd = -1;
    int m_twinFd = -1;
    std::string m_twinPath;
    char* m_base = nullptr;
    std::size_t m_room = 0;
    std::atomic<std::size_t> m_used{0};  // bytes copied into the twin; read by the writer thread
    // Guards the map's place (growth moves it) and m_written against the writer thread.
    std::mutex m_writeLock;
    std::size_t m_written = 0;  // bytes of the log file written from the twin
    std::atomic<bool> m_writeScheduled{false};
    std::size_t m_prepared = 0;      // bytes from the start whose pages are ready for writing
    std::size_t m_requested = 0;     // how far the warmer thread was asked to make them ready
    unsigned long m_generation = 0;  // tells this mapping from earlier ones to the warmer thread
};
