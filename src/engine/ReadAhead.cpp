#include "engine/ReadAhead.h"

#include "reading/BufferPool.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace strandel {

namespace {

std::mutex liveMutex;
std::vector<ReadAhead*> live;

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

ReadAhead::ReadAhead(Kind kind)
    : kind_(kind)
{
    {
        static const bool registered = std::atexit(&ReadAhead::stopAll) == 0;
        (void)registered;
        const std::lock_guard lock(liveMutex);
        live.push_back(this);
    }
    worker_ = std::thread([this] { work(); });
}

ReadAhead::~ReadAhead()
{
    {
        const std::lock_guard lock(liveMutex);
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
    }
    stop();
    done_.reset();
    bufferPool::clear();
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
        requested_.reset();
    }
    changed_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

std::optional<ReadAhead::FileStamp> ReadAhead::stampOf(const QString& path)
{
    struct stat info { };
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

ReadResult ReadAhead::readNow(const QString& path, qsizetype lineLimit, TextReaders& readers) const
{
    return kind_ == Kind::Lines ? readers.ReadFileToStringLine(path, lineLimit) : readers.ReadFileToStringNoLine(path);
}

void ReadAhead::start(const QString& path, qsizetype lineLimit)
{
    {
        const std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        done_.reset();
        Job job;
        job.path = path;
        job.lineLimit = lineLimit;
        requested_ = std::move(job);
    }
    changed_.notify_all();
}

void ReadAhead::startEntry(const ReportList& files, qsizetype position, qsizetype fileCount)
{
    if (position >= 1 && position <= fileCount && position <= files.rowCount())
        start(files.firstText(position - 1).toString());
}

ReadResult ReadAhead::take(
    const QString& path, qsizetype lineLimit, TextReaders& readers, const std::function<void()>& whileWaiting)
{
    constexpr std::chrono::milliseconds kWaitStep(10);
    constexpr off_t kLongRead = 1 << 20;
    const std::optional<FileStamp> before = whileWaiting ? stampOf(path) : std::nullopt;
    const bool longRead = before && before->size >= kLongRead;
    std::optional<Job> job;
    {
        std::unique_lock lock(mutex_);
        if (requested_ && (requested_->path != path || requested_->lineLimit != lineLimit))
            requested_.reset();
        const auto finished = [&] { return !busy_ && !requested_; };
        while (!changed_.wait_for(lock, kWaitStep, finished)) {
            if (longRead) {
                lock.unlock();
                whileWaiting();
                lock.lock();
            }
        }
        job.swap(done_);
    }
    if (job && job->stamp && job->path == path && job->lineLimit == lineLimit && stampOf(path) == job->stamp) {
        readers.UnicodeBomFound = job->unicodeBomFound;
        readers.Utf8BomFound = job->utf8BomFound;
        return std::move(job->result);
    }
    return readNow(path, lineLimit, readers);
}

void ReadAhead::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || requested_; });
        if (stopping_)
            return;
        Job job = std::move(*requested_);
        requested_.reset();
        busy_ = true;
        lock.unlock();
        // A file that cannot be found is left to the run, which reports it at its turn; so is one
        // whose read fails outside the reader's guarded steps (out of memory), since nothing may
        // escape this thread.
        try {
            job.stamp = stampOf(job.path);
            if (job.stamp) {
                job.result = readNow(job.path, job.lineLimit, workerReaders_);
                job.unicodeBomFound = workerReaders_.UnicodeBomFound;
                job.utf8BomFound = workerReaders_.Utf8BomFound;
            }
        } catch (...) {
            job.stamp.reset();
            job.result = {};
        }
        lock.lock();
        busy_ = false;
        done_ = std::move(job);
        changed_.notify_all();
    }
}

} // namespace strandel
