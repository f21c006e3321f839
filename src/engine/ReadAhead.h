#pragma once

#include "platform/ReportList.h"
#include "reading/TextReaders.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/stat.h>

namespace strandel {

// Reads the next file of a run on a worker thread while the run works through the current one.
// The worker has its own TextReaders, so that the module flags are never shared between threads,
// and holds at most one file read ahead. At its turn a file is taken from the worker only when
// it is the same path, with the same line limit, and the file's identity, size and change times
// are still those seen before the worker read it; otherwise (also when it is gone) it is read
// there and then. So a run sees every file, and reports its failures, as it stood when the run
// reached it.
class ReadAhead {
public:
    enum class Kind { Lines, Pieces };

    explicit ReadAhead(Kind kind);
    // Waits for a read in progress; no thread outlives the run.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Starts reading path on the worker, in place of any read not yet taken.
    void start(const QString& path, qsizetype lineLimit = kNoLineLimit);
    // Starts reading the file list's entry at position (1-based) when a run over its first
    // fileCount entries will reach it.
    void startEntry(const ReportList& files, qsizetype position, qsizetype fileCount);
    // The read of path, as its reader would give it now; sets the flags of readers as that
    // reader would. While the worker is still reading a file of a megabyte or more, whileWaiting
    // runs every few milliseconds (the run lets events run there); smaller files are waited for.
    ReadResult take(
        const QString& path, qsizetype lineLimit, TextReaders& readers, const std::function<void()>& whileWaiting = {});

    // Stops every worker, waiting for the reads in progress: the program may end while a run
    // waits in the event loop, and no worker may outlive what it uses.
    static void stopAll();

private:
    struct FileStamp {
        dev_t device;
        ino_t inode;
        off_t size;
        timespec modified;
        timespec changed;
        bool operator==(const FileStamp& other) const;
    };
    struct Job {
        QString path;
        qsizetype lineLimit = kNoLineLimit;
        std::optional<FileStamp> stamp;
        ReadResult result;
        bool unicodeBomFound = false;
        bool utf8BomFound = false;
    };

    static std::optional<FileStamp> stampOf(const QString& path);
    ReadResult readNow(const QString& path, qsizetype lineLimit, TextReaders& readers) const;
    void work();
    void stop();

    const Kind kind_;
    TextReaders workerReaders_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Job> requested_;
    std::optional<Job> done_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace strandel
