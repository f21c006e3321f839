#include "engine/ReadAhead.h"
#include "platform/Paths.h"

#include "reading/BufferPool.h"

#include <QFile>


#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace strandel {

namespace {

std::mutex liveMutex;
std::vector<ReadAhead*> live;
std::atomic<unsigned> chosenWorkerCount{0};

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

bool ReadAhead::FileStamp::operator==(const FileStamp& other) const
{
    return device == other.device && inode == other.inode && size == other.size && sameTime(modified, other.modified)
        && sameTime(changed, other.changed);
}

FoundInFile FileSearch::searchLines(const TextSpans& lines, qsizetype, qsizetype) const
{
    return search(lines);
}

void FoundInFile::append(FoundInFile&& later)
{
    const auto itemOffset = qsizetype(items.size());
    // Each part ends its item starts with the end of its items.
    if (!itemStarts.empty())
        itemStarts.pop_back();
    for (const qsizetype start : later.itemStarts)
        itemStarts.push_back(start + itemOffset);
    lines.insert(lines.end(), later.lines.begin(), later.lines.end());
    items.insert(items.end(), later.items.begin(), later.items.end());
    texts.append(std::move(later.texts));
}

namespace {

// From this much text on, a line search is cut in two and the later half searched on a thread
// of its own: one large file would otherwise keep one core busy while the run waits for it.
constexpr qsizetype kSplitChars = qsizetype(4) << 20;

} // namespace

FoundInFile searchOnCores(const FileSearch& search, const TextSpans& data)
{
    const qsizetype count = data.count();
    if (!search.searchesLineByLine() || data.text().size() < kSplitChars || count < 2)
        return search.search(data);
    const qsizetype middle = data.firstStartingAfter(data.text().size() / 2, 0, count);
    if (middle <= 0 || middle >= count)
        return search.search(data);
    std::optional<FoundInFile> later;
    std::exception_ptr failure;
    std::thread helper([&] {
        try {
            later = search.searchLines(data, middle, count);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    FoundInFile found;
    try {
        found = search.searchLines(data, 0, middle);
    } catch (...) {
        helper.join();
        throw;
    }
    helper.join();
    if (failure)
        std::rethrow_exception(failure);
    found.append(std::move(*later));
    return found;
}

ReadAhead::ReadAhead(Kind kind)
    : kind_(kind)
{
    {
        static const bool registered = std::atexit(&ReadAhead::stopAll) == 0;
        (void)registered;
        const std::lock_guard lock(liveMutex);
        live.push_back(this);
    }
}

ReadAhead::~ReadAhead()
{
    {
        const std::lock_guard lock(liveMutex);
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
    }
    stop();
    bufferPool::clear();
}

void ReadAhead::setWorkerCount(unsigned count)
{
    chosenWorkerCount = count;
}

void ReadAhead::stopAll()
{
    const std::lock_guard lock(liveMutex);
    for (ReadAhead* ahead : live)
        ahead->stop();
}

void ReadAhead::stop()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
        textAhead_ = 0;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) {
        if (worker.joinable())
            worker.join();
    }
}

std::optional<ReadAhead::FileStamp> ReadAhead::stampOf(const QString& path)
{
    struct stat info { };
    if (path.isEmpty() || ::stat(nativePath(path).constData(), &info) != 0)
        return std::nullopt;
    return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

ReadResult ReadAhead::readNow(const QString& path, const ReadPlan& plan, TextReaders& readers) const
{
    return kind_ == Kind::Lines
        ? readers.ReadFileToStringLine(path, plan.lineLimit, plan.screen ? &*plan.screen : nullptr)
        : readers.ReadFileToStringNoLine(path);
}

void ReadAhead::start(const QString& path, const ReadPlan& plan)
{
    {
        const std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        Job job;
        job.id = ++lastId_;
        job.path = path;
        job.plan = plan;
        queue_.push_back(std::move(job));
    }
    // The workers start with the first file queued: a run that reads only a few lines of each
    // file reads them itself and needs none. As many as cores, up to four: reading and decoding
    // are most of a run's work, and a worker waits whenever the run falls behind.
    if (workers_.empty()) {
        const unsigned workers
            = chosenWorkerCount != 0 ? chosenWorkerCount.load() : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
        try {
            for (unsigned i = 0; i < workers; ++i)
                workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // No thread to be had: with none at all the run reads every file itself.
            if (workers_.empty()) {
                const std::lock_guard lock(mutex_);
                queue_.clear();
                return;
            }
        }
    }
    changed_.notify_all();
}

void ReadAhead::startFrom(qsizetype position, qsizetype lastPosition,
    const std::function<QString(qsizetype)>& pathAt, const ReadPlan& plan)
{
    qsizetype from = position;
    {
        const std::lock_guard lock(mutex_);
        // Reads dropped because the list changed are queued again from here.
        if (queue_.empty())
            queuedThrough_ = position - 1;
        from = std::max(position, queuedThrough_ + 1);
    }
    const qsizetype through = std::min(position + kMostQueued - 1, lastPosition);
    for (qsizetype entry = std::max<qsizetype>(from, 1); entry <= through; ++entry)
        start(pathAt(entry), plan);
    const std::lock_guard lock(mutex_);
    queuedThrough_ = std::max(queuedThrough_, through);
}

TakenFile ReadAhead::take(
    const QString& path, const ReadPlan& plan, TextReaders& readers, const std::function<void()>& whileWaiting)
{
    constexpr std::chrono::milliseconds kWaitStep(10);
    constexpr off_t kLongRead = 1 << 20;
    std::optional<Job> job;
    bool dropped = false;
    {
        std::unique_lock lock(mutex_);
        const auto isWanted = [&](const Job& queued) {
            return queued.path == path && queued.plan.lineLimit == plan.lineLimit && queued.plan.screen == plan.screen;
        };
        // Reads queued before the wanted one belong to files the run no longer reaches.
        while (!queue_.empty() && !isWanted(queue_.front())) {
            textAhead_ -= queue_.front().result.data.text().size();
            queue_.pop_front();
            dropped = true;
        }
        // The room made may be what a worker waits for before it reads the wanted file.
        if (dropped)
            changed_.notify_all();
        if (!queue_.empty()) {
            const auto finished = [&] { return queue_.front().done; };
            // Whether the file is long enough to let events run is seen once the wait goes on.
            std::optional<bool> longRead;
            while (!changed_.wait_for(lock, kWaitStep, finished)) {
                if (!whileWaiting || longRead == false)
                    continue;
                lock.unlock();
                if (!longRead) {
                    const std::optional<FileStamp> stamp = stampOf(path);
                    longRead = stamp && stamp->size >= kLongRead;
                }
                if (*longRead)
                    whileWaiting();
                lock.lock();
            }
            textAhead_ -= queue_.front().result.data.text().size();
            job = std::move(queue_.front());
            queue_.pop_front();
        }
    }
    // Room ahead for the workers.
    if (job)
        changed_.notify_all();
    if (job && job->stamp && stampOf(path) == job->stamp) {
        readers.UnicodeBomFound = job->unicodeBomFound;
        readers.Utf8BomFound = job->utf8BomFound;
        TakenFile taken{std::move(job->result), std::nullopt};
        if (plan.search && job->plan.search == plan.search)
            taken.found = std::move(job->found);
        return taken;
    }
    return {readNow(path, plan, readers), std::nullopt};
}

bool ReadAhead::mayReadOn() const
{
    bool anyAhead = false;
    for (const Job& job : queue_) {
        if (!job.done && !job.reading)
            return !anyAhead || textAhead_ + bytesBeingRead_ < kMostTextAhead;
        anyAhead = true;
    }
    return false;
}

void ReadAhead::work()
{
    // Workers run at the window thread's own priority: at a lower one they waited on any other
    // load of the machine while the window had nothing to take. The window stays live because
    // its own work between two yields is short, not because the workers wait.
    TextReaders readers;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || mayReadOn(); });
        if (stopping_)
            return;
        Job* next = nullptr;
        for (Job& queued : queue_) {
            if (!queued.done && !queued.reading) {
                next = &queued;
                break;
            }
        }
        next->reading = true;
        Job job;
        job.id = next->id;
        job.path = next->path;
        job.plan = next->plan;
        lock.unlock();
        // A file that cannot be found is left to the run, which reports it at its turn; so is one
        // whose read fails outside the reader's guarded steps (out of memory), since nothing may
        // escape this thread.
        qsizetype reserved = 0;
        try {
            job.stamp = stampOf(job.path);
            if (job.stamp) {
                // A file under way counts toward the text read ahead, so that the workers do not
                // all start large files at once.
                lock.lock();
                reserved = qsizetype(job.stamp->size);
                bytesBeingRead_ += reserved;
                lock.unlock();
                job.result = readNow(job.path, job.plan, readers);
                job.unicodeBomFound = readers.UnicodeBomFound;
                job.utf8BomFound = readers.Utf8BomFound;
                // A failed check of the byte-order mark leaves a module flag as the file before
                // left it, and only the run's own reader read that file: such a file is read at
                // its turn.
                if (!job.result.failures.empty())
                    job.stamp.reset();
            }
        } catch (...) {
            job.stamp.reset();
            job.result = {};
        }
        // A search that fails is left to the run, which reports its failure at its turn.
        if (job.stamp && job.plan.search) {
            try {
                job.found = searchOnCores(*job.plan.search, job.result.data);
            } catch (...) {
                job.found.reset();
            }
        }
        lock.lock();
        bytesBeingRead_ -= reserved;
        // The run may have dropped the file meanwhile.
        for (Job& queued : queue_) {
            if (queued.id == job.id) {
                job.done = true;
                textAhead_ += job.result.data.text().size();
                queued = std::move(job);
                break;
            }
        }
        changed_.notify_all();
    }
}

} // namespace strandel
