// The current log file written through a shared memory map. A line copied into the map is in the file's page
// cache at once, the same pages a read() of the file returns, so a line is in the file as soon as it is copied:
// a crash or kill of the program loses none of it, as with one write() per line, at the cost of a copy. The
// kernel writes the pages back to the disk in its own time (a crash of the whole machine may lose the lines of
// the last seconds, as with write()).
//
// The file is given its room as a size up front, and its pages are made ready for writing a piece at a time ahead
// of the lines (each piece's disk space reserved and its pages mapped writable in one call, so that a full disk
// fails there and never as a fault in a later copy, and no line waits for a page fault of its own). While it is
// open, a reader of the file sees every line written so far, followed by zero bytes up to the room; Close cuts the
// file to the end of the last line. A file left by a killed program keeps its zero tail.
#pragma once

#include <cstddef>

class LogFileMap {
public:
    LogFileMap() = default;
    ~LogFileMap();
    LogFileMap(const LogFileMap&) = delete;
    LogFileMap& operator=(const LogFileMap&) = delete;

    // Maps the open, empty file fd with `room` bytes. false when the file cannot be given the room or be mapped,
    // or its first piece cannot be made ready (the file is then left empty and unmapped).
    bool Open(int fd, std::size_t room);
    bool IsOpen() const { return m_base != nullptr; }
    // Copies the pieces one after the other behind the bytes written; the room grows when they do not fit.
    // false when it cannot grow or the pages for them cannot be made ready (nothing is copied then).
    bool Append(const char* const* pieces, const std::size_t* lengths, int count);
    // Unmaps the file and cuts it to the bytes written. 0, or -1 when cutting failed. The file stays open.
    int Close();

    // The map taken off this object as it is, so that it can be closed later, elsewhere (this object is then
    // closed, ready for another file).
    struct Detached {
        int fd = -1;
        char* base = nullptr;
        std::size_t room = 0;
        std::size_t used = 0;
    };
    Detached Detach();
    // Close of a detached map.
    static int Close(const Detached& map);
    std::size_t Used() const { return m_used; }

private:
    bool Grow(std::size_t needed);
    // Makes the pages up to at least `end` ready for writing, a piece beyond it too, and asks the warmer thread to
    // go on ahead of them.
    bool Prepare(std::size_t end);

    int m_fd = -1;
    char* m_base = nullptr;
    std::size_t m_room = 0;
    std::size_t m_used = 0;
    std::size_t m_prepared = 0;      // bytes from the start whose pages are ready for writing
    std::size_t m_requested = 0;     // how far the warmer thread was asked to make them ready
    unsigned long m_generation = 0;  // tells this mapping from earlier ones to the warmer thread
};
