#pragma once

#include "engine/FileSearch.h"
#include "platform/Desktop.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace strandel {

struct FileTask;
struct RangeJob;

// A file as the run takes it from the workers.
struct TakenFile {
    std::shared_ptr<FileTask> task;
    // The file could not be opened: the run reads it itself, for its reports.
    bool failed = false;
    // The flags the byte-order-mark check of the file sets.
    bool unicodeMark = false;
    bool utf8Mark = false;
    // The file's size in bytes as it was opened.
    qint64 fileBytes = 0;
    // The lines of the ranges given so far.
    qint64 linesGiven = 0;
    qsizetype rangesGiven = 0;
};

// What one range of a taken file gave.
struct TakenRange {
    FoundRows found;
    // The index among the file's lines of the range's first line.
    qint64 firstLine = 0;
    // Where the range ends in the file's bytes.
    qint64 rawEnd = 0;
    // The search that found it.
    std::shared_ptr<const FileSearch> search;
    // A failure of the system while the range was read (the rest of the file is not read).
    std::optional<QString> failure;
    // The worker that searched it, -1 for the run itself.
    int searchedBy = -1;
};

// The reading workers of one run: they open, read and search the run's next files while the run
// works through the current one, and the run takes what they found in file-list order. A large
// file is cut into ranges of whole lines that the workers search at once, so one large log keeps
// every core busy. Each worker reads into buffers of its own, reused from piece to piece; the
// workers run at most kMostQueued files and hold at most kMostAhead bytes of found text ahead of
// the run, beyond the range it needs next.
//
// At its turn a file is used as the workers read it only when its path, its search (by value)
// and, for a regular file, its identity, size and change times are still what they were; it is
// read again otherwise. The file's identity and times are looked at again only when the user's
// events ran since its opening or the opening was more than a moment ago. A stream is read once
// and never again.
class SearchWorkers {
public:
    // events, if given, tells which files the user may have changed since a worker opened them.
    explicit SearchWorkers(const EventLoop* events = nullptr);
    // Stops the workers, waiting for the pieces under way; no thread outlives the run.
    ~SearchWorkers();
    SearchWorkers(const SearchWorkers&) = delete;
    SearchWorkers& operator=(const SearchWorkers&) = delete;

    // Queues the files from position (1-based) through lastPosition, at most kMostQueued ahead,
    // that are not queued yet; pathAt gives the path at a position.
    void queueFrom(qsizetype position, qsizetype lastPosition, const std::function<QString(qsizetype)>& pathAt,
        const std::shared_ptr<const FileSearch>& search);

    // The file at position, opened and planned. While it waits, whileWaiting runs at least every
    // 10 ms (the run lets events run there; a stop thrown from it ends the wait).
    TakenFile take(qsizetype position, const QString& path, const std::shared_ptr<const FileSearch>& search,
        const std::function<void()>& whileWaiting);
    // The next range of the taken file, in order; nothing once every range was given.
    std::optional<TakenRange> nextRange(TakenFile& file, const std::function<void()>& whileWaiting);
    // Searches the rest of the taken file again with search, from its line fromLine on; what was
    // queued after the file is dropped (it was queued with the old search).
    void searchAgainFrom(TakenFile& file, qint64 fromLine, const std::shared_ptr<const FileSearch>& search);
    // The run is done with the taken file.
    void release(TakenFile& file);
    // The run is done with what a range found: the worker that searched it frees it, as it
    // allocated it. (A thread that only frees what others allocate takes their heap's lock for
    // almost every block, its own cache of freed blocks being full.)
    void recycle(TakenRange&& range);

    // How many workers a run starts (the command line's -j); 0 for one a core, up to four.
    static void setWorkerCount(int count);
    // How many bytes of found text the workers of a run may hold ahead of it (kMostAhead unless
    // set): a sink that passes rows straight on needs less room than one that keeps them.
    static void setMostAhead(qint64 bytes);
    // About how many bytes a range of a large file holds (kRangeBytes unless set): each range's
    // found text is held whole, by its worker and then by the run.
    static void setRangeBytes(qint64 bytes);
    // Stops the workers of every run: the program may end while a run waits in the event loop.
    static void stopAll();

    static constexpr qsizetype kMostQueued = 64;
    static constexpr qsizetype kMostDoneBeforeWake = 16;
    // A worker claims up to this many files to open at once; the regular files of at most
    // kSmallFileBytes it searches and publishes together, up to about kSmallFileBytes at a time.
    static constexpr qsizetype kMostFilesClaimed = 8;
    static constexpr qint64 kSmallFileBytes = qint64(1) << 20;
    static constexpr qint64 kMostAhead = qint64(16) << 20;
    // A file is cut into ranges of about this many bytes, unless set otherwise.
    static constexpr qint64 kRangeBytes = qint64(4) << 20;

private:
    struct Unit;
    // Claims the next unit (mutex_ held): the next range to search, or up to mostFiles files to
    // open, the next ones no worker had.
    bool findUnit(Unit& unit, qsizetype mostFiles);
    void work(size_t self);
    // Does the unit, with lock (on mutex_) unlocked, and ends with it locked: what the unit gave
    // is published under the same hold of the lock in which the worker then looks for its next
    // unit, so a small file costs a worker two holds of the lock, its opening and its search.
    void run(Unit& unit, std::unique_lock<std::mutex>& lock);
    struct OpenedFile;
    static OpenedFile openFile(const FileTask& task, const EventLoop* events, const std::atomic<bool>& cancelled,
        const std::function<void()>& beforeStream);
    // Whether the file of an opened task must be looked at again at its turn: the user's events
    // ran since it was opened, or it was opened more than kOpenedAMomentAgo ago (a modal box runs
    // events of its own).
    bool mayHaveChangedSinceOpened(const FileTask& task) const;
    // Opens the unit's files; searches and publishes the small regular ones, and stops at any
    // other, which it publishes opened, claiming its one range into unit if it has one and there
    // is room. Called with lock unlocked; returns with it locked.
    void openFiles(Unit& unit, std::unique_lock<std::mutex>& lock);
    // Publish an opened file and a searched range (mutex_ held).
    void publishOpened(FileTask& task, OpenedFile&& opened);
    void publishFound(RangeJob& range, FoundRows&& found, std::optional<QString>&& failure);
    // Wakes the run if runShouldWake says so; lock is held before and after.
    void wakeRunIfDue(std::unique_lock<std::mutex>& lock);
    void stop();
    void startWorkers();
    // Wakes the workers when one waits for room under the bound on found text (mutex_ held).
    void wakeWorkersHeldByRoom();
    // Moves spent_ to spentRows_ (mutex_ held).
    void handOverSpent();
    // Whether a worker that finished a unit wakes the waiting run (mutex_ held): once what the run
    // needs next, from the front of the queue, is done up to a unit no worker is on, or the end of
    // the queue, or once kMostDoneBeforeWake units or half the room for found text are done. While
    // another worker is on the next unit the run sleeps on, and that worker's finish wakes it for
    // both: a run over small files wakes once for many files, not once for each.
    bool runShouldWake() const;
    std::shared_ptr<FileTask> queueTask(qsizetype position, const QString& path,
        const std::shared_ptr<const FileSearch>& search);
    // Waits until ready() holds, for the opening of a file's task or a range; a worker wakes the
    // run as runShouldWake decides, and the run looks again every few milliseconds.
    template <typename Ready>
    void waitFor(std::unique_lock<std::mutex>& lock, Ready ready, const std::function<void()>& whileWaiting);

    static constexpr std::chrono::milliseconds kOpenedAMomentAgo{50};

    const EventLoop* const events_;
    std::mutex mutex_;
    // Workers wait on workChanged_ for work (a file queued, room under the bound, a stop); the run
    // waits on unitDone_ for a file opened or a range searched. Apart, neither wakes the other's
    // threads for nothing: on a virtual machine each wake-up costs microseconds, once per file.
    std::condition_variable workChanged_;
    std::condition_variable unitDone_;
    // The run waits for a unit (see runShouldWake).
    bool runWaits_ = false;
    std::deque<std::shared_ptr<FileTask>> queue_;
    // Files the run is done with, for each worker those it opened, which it closes when it next
    // looks for work (a worker still searching one holds it open until it is done).
    std::vector<std::vector<std::shared_ptr<FileTask>>> letGo_;
    // What ranges found that the run is done with, for each worker what it searched, which it
    // frees when it next looks for work; spent_ gathers them on the run's thread (spentCount_ of
    // them) and is handed over a batch at a time.
    std::vector<std::vector<FoundRows>> spentRows_;
    std::vector<std::vector<FoundRows>> spent_;
    qsizetype spentCount_ = 0;
    // The last position queued, 0 for none; only the run's thread writes it, and reads it
    // without the lock.
    qsizetype queuedThrough_ = 0;
    qint64 bytesAhead_ = 0;
    // A worker found work it may not start until the run takes found text; only then do taking
    // a range and letting a file go wake the workers.
    bool heldByRoom_ = false;
    bool stopping_ = false;
    std::atomic<bool> cancelled_{false};
    std::vector<std::thread> workers_;
};

// Reads and searches one range of the file at path, as a worker does; throws Failure when the
// system fails a read. skipLines lines at the range's start are passed over.
FoundRows searchRange(const TextFile& file, LineRule rule, qint64 from, qint64 to, const FileSearch& search,
    qint64 skipLines = 0, const QString& path = {});

} // namespace strandel
