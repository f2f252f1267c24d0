// Whole-file replacement that never leaves a half-written file behind: the new content goes to a temporary file in
// the same folder, which is flushed, synced and then renamed over the old file. Until the rename the old file stays
// as it was; after it the new one is complete. A crash or a full disk in between leaves the old file intact.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>

class CAtomicFile {
public:
    // Creates the temporary file beside `path`. The final file gets `mode` (0600 for files that hold secrets).
    explicit CAtomicFile(std::string path, mode_t mode = 0644);
    // Without a successful Commit the temporary file is removed and the old file stays as it was.
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // False when the temporary file could not be created.
    bool IsOpen() const { return m_fd >= 0; }
    // Appends bytes; false (and the file is not committed later) when the write fails or is short.
    bool Write(const void* data, std::size_t size);
    bool Write(const std::string& bytes) { return Write(bytes.data(), bytes.size()); }
    // Flushes, syncs, closes and renames over the final path. False on any failure; the old file then stays.
    // Inside a CAtomicFileBatch the sync and the rename wait for the batch to finish.
    bool Commit();

    const std::string& Path() const { return m_path; }
    // errno of the first failure, 0 when none.
    int Error() const { return m_error; }

private:
    void Discard();
    // Records the first failure (and tells the batch of the thread, if any).
    void Fail(int error);
    // The temporary file is gone from its name (renamed, removed, or left as a crash leaves it).
    void ForgetTemporary();
    // Commit inside a batch: the file waits in the batch for its sync and rename.
    bool CommitIntoBatch();

    std::string m_path;
    std::string m_tempPath;
    dev_t m_tempDevice = 0;
    ino_t m_tempInode = 0;
    mode_t m_mode;
    int m_fd = -1;
    int m_error = 0;
    bool m_failed = false;
};

// A save of several files on one thread. While one of these lives on a thread, a file committed there is written
// and its way to the disk started, but it is synced and renamed into place only when the batch finishes: first every
// file is synced, then each is renamed over its old file in the order of the commits, then each folder is synced
// once. Every file stays either the old or the new one: when a sync fails no file of the batch is renamed, and the
// first rename that fails leaves its file and every file committed after it as they were. Batches nest; the
// outermost one finishes the files, when Finish is called or when it ends.
//
// The batch also remembers the first failure of its save on its thread: a file that could not be created, written
// or committed, or a failure noted with NoteFailure.
class CAtomicFileBatch {
public:
    CAtomicFileBatch();
    ~CAtomicFileBatch();
    CAtomicFileBatch(const CAtomicFileBatch&) = delete;
    CAtomicFileBatch& operator=(const CAtomicFileBatch&) = delete;

    // Syncs and renames the files committed so far (nothing in a nested batch). False when one of them did not go
    // in place. After it (in the outermost batch) FailedPath and Error say which file of the save failed first and
    // why (errno), also when that file failed before it was committed; 0 when none did.
    bool Finish();
    const std::string& FailedPath() const { return m_failedPath; }
    int Error() const { return m_error; }

    // Notes a failure of the save on the calling thread that is no file's own (a folder that could not be made), for
    // the batch that lives there; nothing outside a batch.
    static void NoteFailure(const std::string& path, int error);

private:
    std::string m_failedPath;
    int m_error = 0;
};

// Removes from the folder the temporary files of replacements that never ended (".<name>.tmpXXXXXX", left by a
// crash or a stop in the middle of a save), except those that a CAtomicFile of this process is writing now. Only
// regular files of that pattern go; anything else stays. Returns how many were removed.
int RemoveStaleAtomicFileTemporaries(const std::string& folder);

// Writes a whole file in one piece through CAtomicFile.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, mode_t mode = 0644);
bool WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t mode = 0644);

// Fault injection for tests: asked once per commit with the final path. FailWrite makes the commit fail as a full
// disk would; CrashBeforeRename stops after the data were written and synced, leaves the temporary file behind as a
// crash would, and fails. A null hook (the default) injects nothing.
enum class AtomicFileFault { None, FailWrite, CrashBeforeRename };
using AtomicFileFaultHook = std::function<AtomicFileFault(const std::string& path)>;
AtomicFileFaultHook SetAtomicFileFaultHook(AtomicFileFaultHook hook);
