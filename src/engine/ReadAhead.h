#pragma once

#include "platform/ReportList.h"
#include "reading/TextReaders.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace strandel {

// Reads the next files of a run on a worker thread while the run works through the current one.
// Each worker has its own TextReaders, so that the module flags are never shared between threads;
// the workers take files in the run's order, ahead by at most kMostQueued files and, once one
// file is done, by at most kMostTextAhead characters of text. At its turn a file is taken from the worker only
// when it is the same path, with the same line limit and screen, and the file's identity, size
// and change times are still those seen before the worker read it; otherwise (also when it is
// gone) it is read there and then. So a run sees every file, and reports its failures, as it
// stood when the run reached it.
class ReadAhead {
public:
    enum class Kind { Lines, Pieces };

    explicit ReadAhead(Kind kind);
    // Waits for a read in progress; no thread outlives the run.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Queues path for the worker, after the reads not yet taken.
    void start(const QString& path, qsizetype lineLimit = kNoLineLimit, const std::optional<LineScreen>& screen = {});
    // Queues the file list's entries from position (1-based) on that a run over its first
    // fileCount entries will reach and that are not queued yet.
    void startEntry(const ReportList& files, qsizetype position, qsizetype fileCount,
        const std::optional<LineScreen>& screen = {});
    // The read of path, as its reader would give it now; sets the flags of readers as that
    // reader would. While the worker is still reading a file of a megabyte or more, whileWaiting
    // runs every few milliseconds (the run lets events run there); smaller files are waited for.
    // A read ahead is taken only when it was made with the same line limit and screen.
    ReadResult take(const QString& path, qsizetype lineLimit, TextReaders& readers,
        const std::function<void()>& whileWaiting = {}, const std::optional<LineScreen>& screen = {});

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
        quint64 id = 0;
        QString path;
        qsizetype lineLimit = kNoLineLimit;
        std::optional<LineScreen> screen;
        bool reading = false;
        bool done = false;
        std::optional<FileStamp> stamp;
        ReadResult result;
        bool unicodeBomFound = false;
        bool utf8BomFound = false;
    };

    static constexpr qsizetype kMostQueued = 64;
    static constexpr qsizetype kMostTextAhead = qsizetype(8) << 20;

    static std::optional<FileStamp> stampOf(const QString& path);
    ReadResult readNow(const QString& path, qsizetype lineLimit, const std::optional<LineScreen>& screen,
        TextReaders& readers) const;
    // Whether the worker may read the next file now; called with mutex_ held.
    bool mayReadOn() const;
    void work();
    void stop();

    const Kind kind_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // The files to read, in the run's order; the front is the next to be taken.
    std::deque<Job> queue_;
    quint64 lastId_ = 0;
    // The characters of text in the queue's finished reads.
    qsizetype textAhead_ = 0;
    // The bytes of the files the workers are reading.
    qsizetype bytesBeingRead_ = 0;
    // The last file list position queued by startEntry.
    qsizetype queuedThrough_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

} // namespace strandel
