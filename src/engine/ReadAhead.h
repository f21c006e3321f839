#pragma once

#include "rows/KeptTexts.h"
#include "reading/TextReaders.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace strandel {

// What a search found in one file, in the order the file holds it.
struct FoundInFile {
    // The lines a line command selects, or the lines that hold a text of a set, ascending.
    std::vector<qsizetype> lines;
    // Text sets: the items found in lines[k] are items[itemStarts[k]] up to items[itemStarts[k + 1]].
    std::vector<qsizetype> itemStarts;
    std::vector<int> items;
    // The lines' texts as the results list keeps them, texts[k] for lines[k], made by the worker so
    // that the run's thread only copies them in.
    KeptTexts texts;
    // Between X and Y: the raw pieces, views into the read's text.
    std::vector<QStringView> pieces;

    // Appends what a search found in the lines after these (line searches only).
    void append(FoundInFile&& later);
};

// A search of a command, run by a worker over a file it has read, with the run's inputs as they
// stood when the search was made. Immutable and shared by the run and the workers: a run makes a
// new one when an input that changes what it finds changes, and uses what a worker found only
// when the worker searched with the run's current search.
class FileSearch {
public:
    virtual ~FileSearch() = default;
    // What the run's own search finds in the same read. May throw; the run then searches itself.
    virtual FoundInFile search(const TextSpans& data) const = 0;
    // A search that looks at each line on its own finds in lines [from, to) what search finds
    // there, so that a large file's lines are searched in parts on more than one thread.
    virtual bool searchesLineByLine() const { return false; }
    virtual FoundInFile searchLines(const TextSpans& lines, qsizetype from, qsizetype to) const;
};

// What search finds in data, the lines of a large file searched in two halves at once when the
// search looks at each line on its own.
FoundInFile searchOnCores(const FileSearch& search, const TextSpans& data);

// A file as a run takes it: its read, and what the run's current search found in it when a
// worker found it.
struct TakenFile {
    ReadResult read;
    std::optional<FoundInFile> found;
};

// How a file is to be read and searched: the reader's line limit and screen, and the search a
// worker runs over the read.
struct ReadPlan {
    qsizetype lineLimit = kNoLineLimit;
    std::optional<LineScreen> screen;
    std::shared_ptr<const FileSearch> search;
};

// Reads the next files of a run on a worker thread while the run works through the current one.
// Each worker has its own TextReaders, so that the module flags are never shared between threads;
// the workers take files in the run's order, ahead by at most kMostQueued files and, once one
// file is done, by at most kMostTextAhead characters of text. At its turn a file is taken from the worker only
// when it is the same path, with the same line limit and screen, and the file's identity, size
// and change times are still those seen before the worker read it; otherwise (also when it is
// gone) it is read there and then. So a run sees every file, and reports its failures, as it
// stood when the run reached it. A worker also runs the search a file was queued with over its
// read, so that the run's thread only takes what was found.
class ReadAhead {
public:
    enum class Kind { Lines, Pieces };

    explicit ReadAhead(Kind kind);
    // Waits for a read in progress; no thread outlives the run.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Queues path for the worker, after the reads not yet taken.
    void start(const QString& path, const ReadPlan& plan = {});
    // Queues the files a run reaches from position (1-based) on, up to lastPosition and at most
    // kMostQueued files ahead, that are not queued yet; pathAt gives the path at a position.
    void startFrom(qsizetype position, qsizetype lastPosition, const std::function<QString(qsizetype)>& pathAt,
        const ReadPlan& plan);
    // The read of path, as its reader would give it now; sets the flags of readers as that
    // reader would. While the worker is still reading a file of a megabyte or more, whileWaiting
    // runs every few milliseconds (the run lets events run there); smaller files are waited for.
    // A read ahead is taken only when it was made with the plan's line limit and screen; what its
    // worker found comes with it only when the worker searched with the plan's search.
    TakenFile take(const QString& path, const ReadPlan& plan, TextReaders& readers,
        const std::function<void()>& whileWaiting = {});

    // Stops every worker, waiting for the reads in progress: the program may end while a run
    // waits in the event loop, and no worker may outlive what it uses.
    static void stopAll();
    // The number of reading workers of the runs that start their workers from now on; 0 gives
    // one per core, up to four.
    static void setWorkerCount(unsigned count);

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
        ReadPlan plan;
        std::optional<FoundInFile> found;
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
    ReadResult readNow(const QString& path, const ReadPlan& plan, TextReaders& readers) const;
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
    // The last position queued by startFrom.
    qsizetype queuedThrough_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

} // namespace strandel
