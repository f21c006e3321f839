#include "engine/SearchWorkers.h"

#include "platform/Background.h"
#include "platform/Guard.h"
#include "reading/TextPieces.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <system_error>

namespace strandel {

struct RangeJob {
    qint64 from = 0;
    qint64 to = 0;
    qint64 skipLines = 0;
    std::shared_ptr<const FileSearch> search;
    bool claimed = false;
    bool done = false;
    bool taken = false; // by the run
    bool dropped = false;
    // The worker that searched it (workerIndex), -1 for the run.
    int searchedBy = -1;
    FoundRows found;
    std::optional<QString> failure;
};

struct FileTask {
    qsizetype position = 0;
    QString path;
    std::shared_ptr<const FileSearch> search;
    bool openClaimed = false;
    bool opened = false;
    bool failed = false;
    // Out of the queue: ranges planned for it later hold no room.
    bool dropped = false;
    // The worker that opened it (workerIndex), -1 for the run.
    int openedBy = -1;
    std::shared_ptr<TextFile> file;
    // The user's event runs (EventLoop::userEventRuns) and the time before it was opened.
    std::uint64_t userEventRunsAtOpen = 1;
    std::chrono::steady_clock::time_point openedAt;
    LineRule rule = LineRule::Stream;
    std::vector<std::shared_ptr<RangeJob>> ranges;
};

struct SearchWorkers::Unit {
    std::shared_ptr<FileTask> task;
    std::shared_ptr<RangeJob> range; // none: open the files and plan their ranges
    // With no range: task and the files after it in the queue that no worker had, claimed
    // together.
    std::vector<std::shared_ptr<FileTask>> files;
};

namespace {

std::mutex liveMutex;
std::vector<SearchWorkers*> live;
std::atomic<int> chosenWorkerCount{0};
std::atomic<qint64> chosenMostAhead{SearchWorkers::kMostAhead};
std::atomic<qint64> chosenRangeBytes{SearchWorkers::kRangeBytes};
// The index of the worker a thread is, among its run's workers; -1 on any other thread.
thread_local int workerIndex = -1;

QString failureText(const std::exception_ptr& caught)
{
    try {
        std::rethrow_exception(caught);
    } catch (const Failure& failure) {
        return failure.description();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception& other) {
        return QString::fromLocal8Bit(other.what());
    }
}

qint64 heldBytes(const FoundRows& found)
{
    return qint64(found.texts.heldBytes()) + qint64(found.lines.capacity() * sizeof(qint64))
        + qint64(found.written.capacity()) + qint64(found.writtenEnds.capacity() * sizeof(size_t));
}

// Rows kept written grow toward what the whole range will give, judged from what the bytes read
// so far gave, with a tenth to spare: growing by doubling would hold up to twice the rows, and a
// row of the source column may be many times its line.
void makeRoomForWrittenRows(FoundRows& found, qint64 bytesRead, qint64 rangeBytes)
{
    if (bytesRead <= 0 || bytesRead >= rangeBytes)
        return;
    const double projected = double(found.written.size()) * double(rangeBytes) / double(bytesRead);
    if (double(found.written.capacity()) < projected)
        found.written.reserve(size_t(projected * 1.1));
}

// A search of a file's first lines starts with a small read, the file's head: most files hold far
// more, and a line rarely spans more than a few of its pieces.
constexpr qint64 kFirstLinesRead = qint64(4) << 10;

} // namespace

FoundRows searchRange(const TextFile& file, LineRule rule, qint64 from, qint64 to, const FileSearch& search,
    qint64 skipLines, const QString& path)
{
    FoundRows found;
    keepWrittenPrefix(search, path, found);
    const bool emptyText = file.size() <= file.markLength();
    const std::optional<qint64> needed = search.linesNeeded();
    TextPieces pieces(file, rule, from, to, needed ? kFirstLinesRead : TextPieces::kReadBytes);
    if (search.takesUncheckedPieces())
        pieces.leaveUnchecked();
    std::string_view text;
    if (search.searchesWholeText()) {
        if (const std::unique_ptr<TextScan> scan = search.scanText(rule)) {
            bool fed = false;
            qint64 lines = 0;
            while (pieces.next(text)) {
                fed = true;
                scan->feed(text, found);
                lines += FileSearch::linesIn({text, rule, 0, pieces.endsFile(), emptyText});
            }
            found.lineCount = fed ? lines : FileSearch::linesIn({{}, rule, 0, true, emptyText});
            return found;
        }
        std::string whole;
        // At least the raw bytes: growing by doubling would copy and fault in the text twice over.
        whole.reserve(size_t(std::max<qint64>(0, std::min(to, file.size()) - from)));
        bool first = true;
        std::string_view only;
        while (pieces.next(text)) {
            if (first && pieces.endsFile()) {
                only = text;
                break;
            }
            first = false;
            whole.append(text);
        }
        const std::string_view all = first ? only : std::string_view(whole);
        search.searchText(all, rule, found);
        found.lineCount = FileSearch::linesIn({all, rule, 0, true, emptyText});
        return found;
    }
    const qint64 rangeBytes = std::max<qint64>(0, std::min(to, file.size()) - from);
    // Every line written in one column: about the range's bytes, in one block.
    if (search.writtenRows && search.keepsEveryLine() && found.writtenPrefix.empty())
        found.written.reserve(size_t(rangeBytes) + 1);
    qint64 line = 0;
    while (pieces.next(text)) {
        LinePiece piece{text, rule, line, pieces.endsFile(), emptyText, pieces.uncheckedPiece()};
        if (line < skipLines) {
            size_t at = 0;
            while (line < skipLines && at < text.size()) {
                at = lineEnd(text, at, rule);
                ++line;
            }
            piece.text = text.substr(at);
            piece.firstLine = line;
            if (line < skipLines) {
                line += FileSearch::linesIn(piece);
                continue;
            }
        }
        search.searchPiece(piece, found);
        if (search.writtenRows)
            makeRoomForWrittenRows(found, pieces.rawEnd() - from, rangeBytes);
        line += FileSearch::linesIn(piece);
        if (needed && line >= *needed)
            break;
    }
    found.lineCount = line;
    return found;
}

SearchWorkers::SearchWorkers(const EventLoop* events)
    : events_(events)
{
    static const bool registered = std::atexit(&SearchWorkers::stopAll) == 0;
    (void)registered;
    const std::lock_guard lock(liveMutex);
    live.push_back(this);
}

SearchWorkers::~SearchWorkers()
{
    {
        const std::lock_guard lock(liveMutex);
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
    }
    stop();
}

void SearchWorkers::setWorkerCount(int count)
{
    chosenWorkerCount = std::max(0, count);
}

void SearchWorkers::setMostAhead(qint64 bytes)
{
    chosenMostAhead = bytes;
}

void SearchWorkers::setRangeBytes(qint64 bytes)
{
    chosenRangeBytes = std::max<qint64>(bytes, 1);
}

void SearchWorkers::stopAll()
{
    const std::lock_guard lock(liveMutex);
    for (SearchWorkers* workers : live)
        workers->stop();
}

void SearchWorkers::stop()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        cancelled_ = true;
        queue_.clear();
        bytesAhead_ = 0;
    }
    workChanged_.notify_all();
    unitDone_.notify_all();
    for (std::thread& worker : workers_) {
        if (worker.joinable())
            worker.join();
    }
}

void SearchWorkers::startWorkers()
{
    if (!workers_.empty())
        return;
    // As many as cores, up to four: reading and searching are most of a run's work, and a worker
    // waits whenever the run falls behind.
    const int chosen = chosenWorkerCount;
    const unsigned count
        = chosen > 0 ? unsigned(chosen) : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    letGo_.resize(count);
    spentRows_.resize(count);
    spent_.resize(count);
    try {
        for (unsigned i = 0; i < count; ++i)
            workers_.emplace_back([this, i] { work(i); });
    } catch (const std::system_error&) {
        // No thread to be had: with none at all the run opens and searches every file itself.
    }
}

std::shared_ptr<FileTask> SearchWorkers::queueTask(
    qsizetype position, const QString& path, const std::shared_ptr<const FileSearch>& search)
{
    auto task = std::make_shared<FileTask>();
    task->position = position;
    task->path = path;
    task->search = search;
    queue_.push_back(task);
    queuedThrough_ = std::max(queuedThrough_, position);
    return task;
}

void SearchWorkers::queueFrom(qsizetype position, qsizetype lastPosition,
    const std::function<QString(qsizetype)>& pathAt, const std::shared_ptr<const FileSearch>& search)
{
    const qsizetype through = std::min(position + kMostQueued - 1, lastPosition);
    // Files are queued in batches: the workers are woken once per batch, not once per file.
    const auto queuedEnough = [&] { return queuedThrough_ - position + 1 >= kMostQueued / 2; };
    if (queuedEnough())
        return;
    std::vector<std::pair<qsizetype, QString>> paths;
    {
        const std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        if (queue_.empty())
            queuedThrough_ = position - 1;
        if (queuedEnough())
            return;
        for (qsizetype entry = std::max(position, queuedThrough_ + 1); entry <= through; ++entry)
            paths.emplace_back(entry, QString());
    }
    if (paths.empty())
        return;
    for (auto& [entry, path] : paths)
        path = pathAt(entry);
    {
        const std::lock_guard lock(mutex_);
        for (const auto& [entry, path] : paths) {
            if (entry > queuedThrough_)
                queueTask(entry, path, search);
        }
    }
    startWorkers();
    workChanged_.notify_all();
}

template <typename Ready>
void SearchWorkers::waitFor(std::unique_lock<std::mutex>& lock, Ready ready, const std::function<void()>& whileWaiting)
{
    constexpr std::chrono::milliseconds kWaitStep(5);
    while (!ready()) {
        if (workers_.empty()) {
            // No worker: the run does the next unit itself.
            Unit unit;
            if (findUnit(unit, 1)) {
                lock.unlock();
                run(unit, lock);
                continue;
            }
        }
        runWaits_ = true;
        const bool done = unitDone_.wait_for(lock, kWaitStep, ready);
        runWaits_ = false;
        if (done)
            return;
        if (whileWaiting) {
            lock.unlock();
            whileWaiting();
            lock.lock();
        }
    }
}

TakenFile SearchWorkers::take(qsizetype position, const QString& path,
    const std::shared_ptr<const FileSearch>& search, const std::function<void()>& whileWaiting)
{
    std::unique_lock lock(mutex_);
    const auto dropFront = [&] {
        queue_.front()->dropped = true;
        for (const std::shared_ptr<RangeJob>& range : queue_.front()->ranges) {
            range->dropped = true;
            if (range->done)
                bytesAhead_ -= heldBytes(range->found);
        }
        queue_.pop_front();
    };
    const auto dropAll = [&] {
        while (!queue_.empty())
            dropFront();
        queuedThrough_ = 0;
    };
    if (!queue_.empty() && queue_.front()->position < position) {
        while (!queue_.empty() && queue_.front()->position < position)
            dropFront();
        wakeWorkersHeldByRoom();
    }
    // A file queued with another path or search is read again, and so is every file after it.
    bool queued = false;
    if (queue_.empty() || queue_.front()->position != position || queue_.front()->path != path
        || !queue_.front()->search->sameAs(*search)) {
        dropAll();
        queueTask(position, path, search);
        queued = true;
    }
    bool readAgain = false;
    for (;;) {
        if (queued) {
            lock.unlock();
            startWorkers();
            workChanged_.notify_all();
            lock.lock();
        }
        std::shared_ptr<FileTask> task = queue_.front();
        waitFor(lock, [&] { return task->opened || task->failed; }, whileWaiting);
        // A regular file changed since its worker opened it is read again, as it is now.
        if (!readAgain && task->opened && task->file->stamp() && mayHaveChangedSinceOpened(*task)) {
            lock.unlock();
            const bool same = stampOf(path) == task->file->stamp();
            lock.lock();
            if (!same) {
                readAgain = true;
                dropAll();
                queueTask(position, path, search);
                queued = true;
                continue;
            }
        }
        TakenFile taken;
        taken.task = task;
        taken.failed = task->failed;
        if (task->opened) {
            taken.unicodeMark = task->file->unicodeMark();
            taken.utf8Mark = task->file->utf8Mark();
            taken.fileBytes = task->file->size();
        }
        return taken;
    }
}

std::optional<TakenRange> SearchWorkers::nextRange(TakenFile& file, const std::function<void()>& whileWaiting)
{
    FileTask& task = *file.task;
    // Only the run changes a taken file's ranges: it counts them without the lock.
    if (file.failed || file.rangesGiven >= qsizetype(task.ranges.size()))
        return std::nullopt;
    std::unique_lock lock(mutex_);
    std::shared_ptr<RangeJob> range = task.ranges[size_t(file.rangesGiven)];
    waitFor(lock, [&] { return range->done; }, whileWaiting);
    range->taken = true;
    ++file.rangesGiven;
    bytesAhead_ -= heldBytes(range->found);
    wakeWorkersHeldByRoom();
    TakenRange taken;
    taken.firstLine = file.linesGiven;
    taken.rawEnd = range->to;
    taken.search = range->search;
    taken.searchedBy = range->searchedBy;
    taken.failure = range->failure;
    taken.found = std::move(range->found);
    file.linesGiven += taken.found.lineCount;
    // After a failed read the rest of the file is not read.
    if (taken.failure)
        file.rangesGiven = qsizetype(task.ranges.size());
    return taken;
}

void SearchWorkers::searchAgainFrom(TakenFile& file, qint64 fromLine, const std::shared_ptr<const FileSearch>& search)
{
    {
        const std::lock_guard lock(mutex_);
        FileTask& task = *file.task;
        while (qsizetype(task.ranges.size()) > file.rangesGiven) {
            const std::shared_ptr<RangeJob>& range = task.ranges.back();
            range->dropped = true;
            if (range->done)
                bytesAhead_ -= heldBytes(range->found);
            task.ranges.pop_back();
        }
        auto again = std::make_shared<RangeJob>();
        again->from = task.file->markLength();
        again->to = task.file->size();
        again->skipLines = fromLine;
        again->search = search;
        task.ranges.push_back(again);
        task.search = search;
        file.linesGiven = 0;
        // What was queued after the file was queued with the old search.
        while (queue_.size() > 1 && queue_.back() != file.task) {
            queue_.back()->dropped = true;
            for (const std::shared_ptr<RangeJob>& range : queue_.back()->ranges) {
                range->dropped = true;
                if (range->done)
                    bytesAhead_ -= heldBytes(range->found);
            }
            queue_.pop_back();
        }
        queuedThrough_ = task.position;
    }
    workChanged_.notify_all();
}

void SearchWorkers::recycle(TakenRange&& range)
{
    if (range.searchedBy < 0 || size_t(range.searchedBy) >= spent_.size())
        return;
    FoundRows& found = range.found;
    // Handed over with the file's release, or at once when they hold many rows or much text.
    constexpr qsizetype kMostRowsHeldBack = 1024;
    constexpr size_t kMostTextHeldBack = size_t(64) << 10;
    const bool large = found.count() >= kMostRowsHeldBack || found.written.capacity() >= kMostTextHeldBack;
    spent_[size_t(range.searchedBy)].push_back(std::move(found));
    if (large || ++spentCount_ >= kMostDoneBeforeWake) {
        const std::lock_guard lock(mutex_);
        handOverSpent();
    }
}

void SearchWorkers::handOverSpent()
{
    for (size_t worker = 0; worker < spent_.size(); ++worker) {
        std::vector<FoundRows>& spent = spent_[worker];
        std::vector<FoundRows>& handed = spentRows_[worker];
        if (handed.empty())
            handed.swap(spent);
        else
            std::move(spent.begin(), spent.end(), std::back_inserter(handed));
        spent.clear();
    }
    spentCount_ = 0;
}

void SearchWorkers::release(TakenFile& file)
{
    {
        const std::lock_guard lock(mutex_);
        handOverSpent();
        if (!queue_.empty() && queue_.front() == file.task) {
            queue_.front()->dropped = true;
            const std::vector<std::shared_ptr<RangeJob>>& ranges = queue_.front()->ranges;
            for (size_t k = 0; k < ranges.size(); ++k) {
                ranges[k]->dropped = true;
                if (ranges[k]->done && qsizetype(k) >= file.rangesGiven)
                    bytesAhead_ -= heldBytes(ranges[k]->found);
            }
            // Closing a file is a call of the system: the worker that opened it makes it, off the
            // run's path.
            const int openedBy = queue_.front()->openedBy;
            if (openedBy >= 0 && size_t(openedBy) < letGo_.size())
                letGo_[size_t(openedBy)].push_back(std::move(queue_.front()));
            queue_.pop_front();
            // The next file is the one the run waits for, which a worker starts whatever the room.
            wakeWorkersHeldByRoom();
        }
    }
    file = {};
}

void SearchWorkers::wakeWorkersHeldByRoom()
{
    if (heldByRoom_) {
        heldByRoom_ = false;
        workChanged_.notify_all();
    }
}

bool SearchWorkers::runShouldWake() const
{
    if (!runWaits_)
        return false;
    qsizetype doneUnits = 0;
    qint64 doneBytes = 0;
    for (const std::shared_ptr<FileTask>& task : queue_) {
        if (task->failed)
            continue;
        if (!task->opened)
            return !task->openClaimed;
        for (const std::shared_ptr<RangeJob>& range : task->ranges) {
            if (range->taken)
                continue;
            if (!range->done)
                return !range->claimed;
            doneBytes += heldBytes(range->found);
            if (++doneUnits >= kMostDoneBeforeWake || doneBytes >= chosenMostAhead / 2)
                return true;
        }
    }
    return true;
}

bool SearchWorkers::findUnit(Unit& unit, qsizetype mostFiles)
{
    bool waitedFor = true;
    for (size_t at = 0; at < queue_.size(); ++at) {
        const std::shared_ptr<FileTask>& task = queue_[at];
        const bool room = waitedFor || bytesAhead_ < chosenMostAhead;
        if (!task->openClaimed) {
            if (!room) {
                heldByRoom_ = true;
                return false;
            }
            unit.task = task;
            unit.range = nullptr;
            unit.files.clear();
            for (; at < queue_.size() && qsizetype(unit.files.size()) < mostFiles && !queue_[at]->openClaimed; ++at) {
                queue_[at]->openClaimed = true;
                unit.files.push_back(queue_[at]);
            }
            return true;
        }
        if (task->opened) {
            // Past the bound, only the range the run needs next is started, so the run always
            // gets on while the found text ahead of it stays bounded, however large the file.
            bool takenThrough = true;
            for (const std::shared_ptr<RangeJob>& range : task->ranges) {
                if (range->taken)
                    continue;
                if (range->claimed) {
                    takenThrough = false;
                    continue;
                }
                if (bytesAhead_ >= chosenMostAhead && !(waitedFor && takenThrough)) {
                    heldByRoom_ = true;
                    return false;
                }
                range->claimed = true;
                unit.task = task;
                unit.range = range;
                unit.files.clear();
                return true;
            }
        }
        waitedFor = false;
    }
    return false;
}

void SearchWorkers::work(size_t self)
{
    workBehindEventLoop();
    workerIndex = int(self);
    std::vector<std::shared_ptr<FileTask>>& letGo = letGo_[self];
    std::vector<FoundRows>& spentRows = spentRows_[self];
    std::unique_lock lock(mutex_);
    // Files the run let go, and this worker's hold on the files of its last unit, are given up
    // outside the lock: closing a file is a call of the system.
    std::vector<std::shared_ptr<FileTask>> closing;
    std::vector<FoundRows> freeing;
    const auto takeLetGo = [&] {
        closing.insert(closing.end(), std::make_move_iterator(letGo.begin()), std::make_move_iterator(letGo.end()));
        letGo.clear();
        freeing.swap(spentRows);
    };
    Unit unit;
    for (;;) {
        // A worker looks again now and then: a change it was not told of delays it, never stalls it.
        constexpr std::chrono::milliseconds kLookAgain(50);
        while (!stopping_ && !findUnit(unit, kMostFilesClaimed)) {
            if (!letGo.empty() || !closing.empty() || !spentRows.empty()) {
                takeLetGo();
                lock.unlock();
                closing.clear();
                freeing.clear();
                lock.lock();
                continue;
            }
            workChanged_.wait_for(lock, kLookAgain);
        }
        if (stopping_)
            return;
        takeLetGo();
        lock.unlock();
        closing.clear();
        freeing.clear();
        run(unit, lock);
        closing.push_back(std::move(unit.task));
        closing.insert(
            closing.end(), std::make_move_iterator(unit.files.begin()), std::make_move_iterator(unit.files.end()));
        unit.files.clear();
        unit.range.reset();
    }
}

bool SearchWorkers::mayHaveChangedSinceOpened(const FileTask& task) const
{
    // Opened with no user's events run since, and a moment ago: a change by the user came before
    // the opening, and one by another program is not ordered with the run in any case.
    const std::uint64_t runs = task.userEventRunsAtOpen;
    return !events_ || runs % 2 == 1 || runs != events_->userEventRuns()
        || std::chrono::steady_clock::now() - task.openedAt > kOpenedAMomentAgo;
}

struct SearchWorkers::OpenedFile {
    std::uint64_t userEventRuns = 1;
    std::chrono::steady_clock::time_point openedAt;
    std::shared_ptr<TextFile> file;
    LineRule rule = LineRule::Stream;
    std::vector<std::shared_ptr<RangeJob>> ranges;
    bool failed = false;
};

SearchWorkers::OpenedFile SearchWorkers::openFile(const FileTask& task, const EventLoop* events,
    const std::atomic<bool>& cancelled, const std::function<void()>& beforeStream)
{
    OpenedFile opened;
    if (events)
        opened.userEventRuns = events->userEventRuns();
    opened.openedAt = std::chrono::steady_clock::now();
    try {
        const qint64 head = task.search->linesNeeded() ? kFirstLinesRead + TextFile::kLongestMark : TextFile::kHeadBytes;
        opened.file = std::make_shared<TextFile>(task.path, &cancelled, head, beforeStream);
        const TextFile& file = *opened.file;
        opened.rule = file.lineRule();
        const qint64 textStart = file.markLength();
        const qint64 rangeBytes = chosenRangeBytes;
        const qint64 size = file.size();
        const bool whole = task.search->searchesWholeText() || task.search->linesNeeded()
            || size - textStart < 2 * rangeBytes;
        const auto addRange = [&](qint64 from) {
            if (!opened.ranges.empty())
                opened.ranges.back()->to = from;
            auto range = std::make_shared<RangeJob>();
            range->from = from;
            range->to = size;
            range->search = task.search;
            opened.ranges.push_back(std::move(range));
        };
        addRange(textStart);
        if (!whole) {
            for (qint64 nominal = textStart + rangeBytes; nominal < size - rangeBytes / 2; nominal += rangeBytes) {
                const qint64 start = firstLineStart(file, opened.rule, nominal);
                if (start > opened.ranges.back()->from && start < size)
                    addRange(start);
            }
        }
    } catch (...) {
        // The run reads a file that cannot be opened itself, at its turn, for its reports.
        opened.file.reset();
        opened.ranges.clear();
        opened.failed = true;
    }
    return opened;
}

void SearchWorkers::publishOpened(FileTask& task, OpenedFile&& opened)
{
    task.file = std::move(opened.file);
    task.openedBy = workerIndex;
    task.userEventRunsAtOpen = opened.userEventRuns;
    task.openedAt = opened.openedAt;
    task.rule = opened.rule;
    task.ranges = std::move(opened.ranges);
    task.failed = opened.failed;
    task.opened = !opened.failed;
    if (task.dropped) {
        for (const std::shared_ptr<RangeJob>& range : task.ranges)
            range->dropped = true;
    }
}

void SearchWorkers::publishFound(RangeJob& range, FoundRows&& found, std::optional<QString>&& failure)
{
    range.found = std::move(found);
    range.failure = std::move(failure);
    range.searchedBy = workerIndex;
    range.done = true;
    if (!range.dropped)
        bytesAhead_ += heldBytes(range.found);
}

void SearchWorkers::wakeRunIfDue(std::unique_lock<std::mutex>& lock)
{
    if (runShouldWake()) {
        // Woken with the lock held, the run would only wait for it again.
        lock.unlock();
        unitDone_.notify_all();
        lock.lock();
    }
}

namespace {

struct SearchedRange {
    FoundRows found;
    std::optional<QString> failure;
};

SearchedRange searchWhole(const TextFile& file, LineRule rule, const RangeJob& range, const QString& path)
{
    SearchedRange searched;
    try {
        searched.found = searchRange(file, rule, range.from, range.to, *range.search, range.skipLines, path);
    } catch (...) {
        searched.failure = failureText(std::current_exception());
    }
    return searched;
}

} // namespace

void SearchWorkers::openFiles(Unit& unit, std::unique_lock<std::mutex>& lock)
{
    // Small files are opened and searched one after another and published together: a run over
    // many small files then holds the lock, and wakes the run, once for several files.
    struct SearchedFile {
        std::shared_ptr<FileTask> task;
        OpenedFile opened;
        SearchedRange searched;
    };
    std::vector<SearchedFile> unpublished;
    unpublished.reserve(unit.files.size());
    qint64 unpublishedBytes = 0;
    const auto publishSearched = [&] {
        for (SearchedFile& file : unpublished) {
            publishOpened(*file.task, std::move(file.opened));
            RangeJob& range = *file.task->ranges.front();
            range.claimed = true;
            publishFound(range, std::move(file.searched.found), std::move(file.searched.failure));
        }
        unpublished.clear();
        unpublishedBytes = 0;
    };
    // A stream is read whole as it is opened, which may wait for its writer: the files before it
    // are published first.
    // Made once for the unit's files: a function of the lambda's size lies on the heap.
    const std::function<void()> publishBeforeStream = [&] {
        if (unpublished.empty())
            return;
        lock.lock();
        publishSearched();
        const bool wakeRun = runWaits_;
        lock.unlock();
        if (wakeRun)
            unitDone_.notify_all();
    };
    for (size_t k = 0; k < unit.files.size(); ++k) {
        const std::shared_ptr<FileTask>& task = unit.files[k];
        OpenedFile opened = openFile(*task, events_, cancelled_, publishBeforeStream);
        const bool small = !opened.failed && opened.file->stamp() && opened.ranges.size() == 1
            && opened.file->size() <= kSmallFileBytes;
        if (small && !cancelled_) {
            SearchedFile& file = unpublished.emplace_back(SearchedFile{task, std::move(opened), {}});
            file.searched = searchWhole(*file.opened.file, file.opened.rule, *file.opened.ranges.front(), task->path);
            unpublishedBytes += file.opened.file->size();
            if (k + 1 < unit.files.size() && unpublishedBytes < kSmallFileBytes)
                continue;
            lock.lock();
            publishSearched();
            wakeRunIfDue(lock);
            lock.unlock();
            continue;
        }
        // A file that failed to open, a stream, a large file, or any after a stop: published
        // opened, its ranges claimed as they go, and the files claimed after it handed back.
        lock.lock();
        publishSearched();
        publishOpened(*task, std::move(opened));
        for (size_t rest = k + 1; rest < unit.files.size(); ++rest)
            unit.files[rest]->openClaimed = false;
        // A file of one range is searched at once by the worker that opened it, within the bound
        // on found text: the run then wakes once for the file, not once for its opening and again
        // for its range, and no other worker is woken for it.
        const bool waitedFor = !queue_.empty() && queue_.front() == task;
        if (task->opened && task->ranges.size() == 1 && !task->ranges.front()->claimed
            && (waitedFor || bytesAhead_ < chosenMostAhead)) {
            task->ranges.front()->claimed = true;
            unit.task = task;
            unit.range = task->ranges.front();
            wakeRunIfDue(lock);
            return;
        }
        // The run may wait for the file, and its ranges and the files handed back are work for
        // the other workers.
        const bool wakeRun = runShouldWake();
        lock.unlock();
        if (wakeRun)
            unitDone_.notify_all();
        workChanged_.notify_all();
        lock.lock();
        return;
    }
    lock.lock();
    publishSearched();
}

void SearchWorkers::run(Unit& unit, std::unique_lock<std::mutex>& lock)
{
    if (!unit.range) {
        openFiles(unit, lock);
        if (!unit.range)
            return;
        lock.unlock();
    }
    SearchedRange searched = searchWhole(*unit.task->file, unit.task->rule, *unit.range, unit.task->path);
    lock.lock();
    publishFound(*unit.range, std::move(searched.found), std::move(searched.failure));
    wakeRunIfDue(lock);
}

} // namespace strandel
