/*
 * Checks the memory policy in several ways. A probe program is started with chosen environments
 * and arguments to see what a program started from it inherits. availableBytes reads proc and sys
 * trees built in a temporary folder, and each row gives the expected room. A real control group
 * limit is tried when the system allows one. PagedArray and the large-page allocator are checked
 * through largePageBytesInUse, and mincore shows which blocks are still mapped.
 */
#include "platform/MemoryPolicy.h"
#include "support/ControlGroups.h"
#include "support/TempFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>

using namespace strandel;
using namespace strandel::testing;

namespace {

// Files of a fixture tree: a path under the tree (starting with "proc/" or "sys/") and its text.
using Tree = QMap<QString, QString>;

constexpr qint64 kMiB = qint64(1) << 20;
constexpr qint64 kGiB = qint64(1) << 30;

// Control group files hold one number followed by a line break, so each value is written that way.
QString bytes(qint64 value)
{
    return QString::number(value) + u'\n';
}

// What every tree holds unless a row says otherwise: 8 GiB available, no address-space limit, a
// process of 100 MiB.
Tree baseTree()
{
    // Rows are merged over this tree, and a row's file replaces the base file of the same path.
    // MemAvailable 8388608 kB is 8 GiB, and VmSize 102400 kB is 100 MiB.
    return {
        {"proc/meminfo", "MemTotal:       16777216 kB\nMemFree:         1000000 kB\nMemAvailable:    8388608 kB\n"},
        {"proc/self/limits",
            "Limit                     Soft Limit           Hard Limit           Units     \n"
            "Max data size             unlimited            unlimited            bytes     \n"
            "Max address space         unlimited            unlimited            bytes     \n"},
        {"proc/self/status", "Name:\tprobe\nVmPeak:\t  204800 kB\nVmSize:\t  102400 kB\n"},
    };
}

// The field after " - " names the filesystem type, and the fourth field is the mount's root inside
// the hierarchy. Here every root is "/", so a group path maps directly under the mount point.
const QString kV2Mount = "41 22 0:38 / /sys/fs/cgroup rw,relatime - cgroup2 cgroup2 rw\n";
const QString kV1Mount = "35 31 0:32 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n";
const QString kUnifiedMount = "42 31 0:39 / /sys/fs/cgroup/unified rw,relatime shared:9 - cgroup2 cgroup2 rw\n";

// Only inactive_file changes between rows; the other counters do not affect the expected room.
QString v2Stat(qint64 inactiveFile)
{
    return "anon 1000\nfile 2000\nactive_file 10\ninactive_file " + QString::number(inactiveFile) + "\nslab 5\n";
}

// Holds both inactive_file (7) and total_inactive_file. The v1 rows expect the second one to be
// subtracted: in the row with 100 MiB, 500 MiB of usage counts as 400 MiB, not 500 MiB less 7
// bytes.
QString v1Stat(qint64 totalInactiveFile, qint64 hierarchicalLimit)
{
    return "cache 1\ninactive_file 7\nhierarchical_memory_limit " + QString::number(hierarchicalLimit)
        + "\nhierarchical_memsw_limit 9223372036854771712\ntotal_inactive_file "
        + QString::number(totalInactiveFile) + "\n";
}

// Written where a v1 group has no limit of its own; the rows show that this value never bounds the
// room.
constexpr qint64 kV1NoLimit = 9223372036854771712;

} // namespace

// The memory policy once started the program a second time with the C library's large-page
// setting; it no longer does. The program keeps its name, its arguments and its environment.
// The room it reports is the least of the memory available, every control group limit above it
// less what that group really uses, and the address-space limit.
class MemoryPolicyTest : public QObject {
    Q_OBJECT
private slots:
    void environmentAndArgumentsAreKept_data();
    void environmentAndArgumentsAreKept();
    void roomUnderTheSystemsLimits_data();
    void roomUnderTheSystemsLimits();
    void realLimitOnAParentGroup();
    void pagedArrayKeepsRecordsAcrossPages_data();
    void pagedArrayKeepsRecordsAcrossPages();
    void freedLargePagesServeTheNextBlockOfTheirSize();
};

void MemoryPolicyTest::environmentAndArgumentsAreKept_data()
{
    QTest::addColumn<QString>("tunables");
    QTest::newRow("unset") << QString();
    QTest::newRow("set to another setting") << QStringLiteral("glibc.malloc.check=0");
    QTest::newRow("large pages already asked for") << QStringLiteral("glibc.malloc.hugetlb=1");
    // An empty value differs from a null one: null removes the variable, so the probe prints
    // "<unset>", while empty sets it and the probe prints an empty line.
    QTest::newRow("set but empty") << QStringLiteral("");
}

void MemoryPolicyTest::environmentAndArgumentsAreKept()
{
    QFETCH(QString, tunables);
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("GLIBC_TUNABLES"));
    if (!tunables.isNull())
        environment.insert(QStringLiteral("GLIBC_TUNABLES"), tunables);
    probe.setProcessEnvironment(environment);
    // The arguments include a space, an empty string and quotes, so any re-quoting or dropping of
    // arguments would show in the bracketed output.
    const QStringList arguments{QStringLiteral("two words"), QString(), QStringLiteral("--x=\"y\"")};
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/memory_policy_probe"), arguments);
    QVERIFY(probe.waitForFinished(10000));
    // Exit code 3 is the one the probe returns after printing, without --room-in.
    QCOMPARE(probe.exitCode(), 3);
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n');
    QCOMPARE(lines.value(0), tunables.isNull() ? QStringLiteral("<unset>") : tunables);
    QCOMPARE(lines.value(1), QStringLiteral("memory_policy_p")); // the system keeps 15 characters
    QCOMPARE(lines.mid(2, 3), (QStringList{"[two words]", "[]", "[--x=\"y\"]"}));
}

void MemoryPolicyTest::roomUnderTheSystemsLimits_data()
{
    QTest::addColumn<Tree>("tree");
    // -1: nothing known.
    QTest::addColumn<qint64>("room");

    // Both groups show "max", so only MemAvailable bounds the room: 8 GiB. The 3 GiB used by the
    // group does not count against it.
    QTest::newRow("no limit anywhere: the memory available") << Tree{
        {"proc/self/cgroup", "0::/user.slice/run\n"},
        {"proc/self/mountinfo", kV2Mount},
        {"sys/fs/cgroup/user.slice/run/memory.max", "max\n"},
        {"sys/fs/cgroup/user.slice/run/memory.current", bytes(3 * kGiB)},
        {"sys/fs/cgroup/user.slice/memory.max", "max\n"},
    } << 8 * kGiB;

    // 2 GiB limit, 1 GiB current, 256 MiB inactive file cache: 2048 − (1024 − 256) = 1280 MiB.
    QTest::newRow("v2 own group: limit less usage less inactive file cache") << Tree{
        {"proc/self/cgroup", "0::/run\n"},
        {"proc/self/mountinfo", kV2Mount},
        {"sys/fs/cgroup/run/memory.max", bytes(2 * kGiB)},
        {"sys/fs/cgroup/run/memory.current", bytes(1 * kGiB)},
        {"sys/fs/cgroup/run/memory.stat", v2Stat(256 * kMiB)},
    } << 2 * kGiB - (1 * kGiB - 256 * kMiB);

    // Only "outer" has a limit: 1024 − (900 − 100) = 224 MiB. The usage of the two inner groups is
    // not subtracted.
    QTest::newRow("v2 limit on a parent, own group max") << Tree{
        {"proc/self/cgroup", "0::/outer/inner/run\n"},
        {"proc/self/mountinfo", kV2Mount},
        {"sys/fs/cgroup/outer/inner/run/memory.max", "max\n"},
        {"sys/fs/cgroup/outer/inner/run/memory.current", bytes(100 * kMiB)},
        {"sys/fs/cgroup/outer/inner/memory.max", "max\n"},
        {"sys/fs/cgroup/outer/inner/memory.current", bytes(300 * kMiB)},
        {"sys/fs/cgroup/outer/memory.max", bytes(1 * kGiB)},
        {"sys/fs/cgroup/outer/memory.current", bytes(900 * kMiB)},
        {"sys/fs/cgroup/outer/memory.stat", v2Stat(100 * kMiB)},
    } << 1 * kGiB - 800 * kMiB;

    // Neither group has memory.stat, so nothing is taken off usage. a/b leaves 4 − 1 = 3 GiB and a
    // leaves 3 − 2 = 1 GiB; the smaller one wins.
    QTest::newRow("v2 the least of two limits, the larger one nearer") << Tree{
        {"proc/self/cgroup", "0::/a/b\n"},
        {"proc/self/mountinfo", kV2Mount},
        {"sys/fs/cgroup/a/b/memory.max", bytes(4 * kGiB)},
        {"sys/fs/cgroup/a/b/memory.current", bytes(1 * kGiB)},
        {"sys/fs/cgroup/a/memory.max", bytes(3 * kGiB)},
        {"sys/fs/cgroup/a/memory.current", bytes(2 * kGiB)},
    } << 1 * kGiB;

    // 100 MiB current less 200 MiB inactive would be negative, so usage is taken as zero and the
    // full 1 GiB remains.
    QTest::newRow("v2 inactive cache larger than usage counts as none used") << Tree{
        {"proc/self/cgroup", "0::/run\n"},
        {"proc/self/mountinfo", kV2Mount},
        {"sys/fs/cgroup/run/memory.max", bytes(1 * kGiB)},
        {"sys/fs/cgroup/run/memory.current", bytes(100 * kMiB)},
        {"sys/fs/cgroup/run/memory.stat", v2Stat(200 * kMiB)},
    } << 1 * kGiB;

    // The memory line is chosen among several cgroup lines. run leaves 1536 − (500 − 100) = 1136
    // MiB. jobs and the root carry kV1NoLimit, so the root's 5 GiB usage does not bound the room.
    QTest::newRow("v1 memory.limit_in_bytes") << Tree{
        {"proc/self/cgroup", "5:devices:/\n4:memory:/jobs/run\n0::/\n"},
        {"proc/self/mountinfo", kV1Mount},
        {"sys/fs/cgroup/memory/jobs/run/memory.limit_in_bytes", bytes(1536 * kMiB)},
        {"sys/fs/cgroup/memory/jobs/run/memory.usage_in_bytes", bytes(500 * kMiB)},
        {"sys/fs/cgroup/memory/jobs/run/memory.stat", v1Stat(100 * kMiB, kV1NoLimit)},
        {"sys/fs/cgroup/memory/jobs/memory.limit_in_bytes", bytes(kV1NoLimit)},
        {"sys/fs/cgroup/memory/jobs/memory.usage_in_bytes", bytes(600 * kMiB)},
        {"sys/fs/cgroup/memory/memory.limit_in_bytes", bytes(kV1NoLimit)},
        {"sys/fs/cgroup/memory/memory.usage_in_bytes", bytes(5 * kGiB)},
    } << 1536 * kMiB - 400 * kMiB;

    // run has no limit, so jobs decides: 2048 − (1024 − 24) = 1048 MiB.
    QTest::newRow("v1 limit on a parent") << Tree{
        {"proc/self/cgroup", "4:memory:/jobs/run\n"},
        {"proc/self/mountinfo", kV1Mount},
        {"sys/fs/cgroup/memory/jobs/run/memory.limit_in_bytes", bytes(kV1NoLimit)},
        {"sys/fs/cgroup/memory/jobs/run/memory.usage_in_bytes", bytes(500 * kMiB)},
        {"sys/fs/cgroup/memory/jobs/memory.limit_in_bytes", bytes(2 * kGiB)},
        {"sys/fs/cgroup/memory/jobs/memory.usage_in_bytes", bytes(1 * kGiB)},
        {"sys/fs/cgroup/memory/jobs/memory.stat", v1Stat(24 * kMiB, 2 * kGiB)},
    } << 1 * kGiB + 24 * kMiB;

    // The mount's root is the group itself, so its files sit at the mount point.
    // hierarchical_memory_limit 1 GiB stands in for the unseen parents: 1024 − 300 = 724 MiB.
    QTest::newRow("v1 hierarchical limit with the folders above not visible") << Tree{
        {"proc/self/cgroup", "4:memory:/docker/abc\n"},
        {"proc/self/mountinfo", "35 31 0:32 /docker/abc /sys/fs/cgroup/memory ro,nosuid - cgroup cgroup rw,memory\n"},
        {"sys/fs/cgroup/memory/memory.limit_in_bytes", bytes(kV1NoLimit)},
        {"sys/fs/cgroup/memory/memory.usage_in_bytes", bytes(300 * kMiB)},
        {"sys/fs/cgroup/memory/memory.stat", v1Stat(0, 1 * kGiB)},
    } << 1 * kGiB - 300 * kMiB;

    // v1 leaves 3 − 1 = 2 GiB and the unified v2 tree leaves 1536 − 1024 = 512 MiB; the least is
    // taken.
    QTest::newRow("hybrid: v1 memory and a v2 tree, the v2 limit least") << Tree{
        {"proc/self/cgroup", "4:memory:/run\n1:name=systemd:/run\n0::/run\n"},
        {"proc/self/mountinfo", kV1Mount + kUnifiedMount},
        {"sys/fs/cgroup/memory/run/memory.limit_in_bytes", bytes(3 * kGiB)},
        {"sys/fs/cgroup/memory/run/memory.usage_in_bytes", bytes(1 * kGiB)},
        {"sys/fs/cgroup/memory/run/memory.stat", v1Stat(0, 3 * kGiB)},
        {"sys/fs/cgroup/unified/run/memory.max", bytes(1536 * kMiB)},
        {"sys/fs/cgroup/unified/run/memory.current", bytes(1 * kGiB)},
    } << 512 * kMiB;

    // Same hybrid layout with the mounts listed in the other order. v1 gives 1536 − (1024 − 256) =
    // 768 MiB, and v2 shows "max".
    QTest::newRow("hybrid: the v1 limit least") << Tree{
        {"proc/self/cgroup", "4:memory:/run\n0::/run\n"},
        {"proc/self/mountinfo", kUnifiedMount + kV1Mount},
        {"sys/fs/cgroup/memory/run/memory.limit_in_bytes", bytes(1536 * kMiB)},
        {"sys/fs/cgroup/memory/run/memory.usage_in_bytes", bytes(1 * kGiB)},
        {"sys/fs/cgroup/memory/run/memory.stat", v1Stat(256 * kMiB, 1536 * kMiB)},
        {"sys/fs/cgroup/unified/run/memory.max", "max\n"},
        {"sys/fs/cgroup/unified/run/memory.current", bytes(1 * kGiB)},
    } << 768 * kMiB;

    // MemAvailable 102400 kB is 100 MiB, below the group's 2 GiB. The MemTotal of 1 kB does not
    // bound the room.
    QTest::newRow("the memory available least") << Tree{
        {"proc/meminfo", "MemTotal: 1 kB\nMemAvailable:  102400 kB\n"},
        {"proc/self/cgroup", "0::/run\n"},
        {"proc/self/mountinfo", kV2Mount},
        {"sys/fs/cgroup/run/memory.max", bytes(2 * kGiB)},
        {"sys/fs/cgroup/run/memory.current", bytes(0)},
    } << 100 * kMiB;

    // 1610612736 bytes is 1536 MiB, and VmSize 512000 kB is 500 MiB, so the room is 1536 − 500 =
    // 1036 MiB, below the 8 GiB available.
    QTest::newRow("address-space limit beyond the process's size") << Tree{
        {"proc/self/limits", "Limit Soft Limit Hard Limit Units\nMax address space         1610612736           unlimited            bytes\n"},
        {"proc/self/status", "VmSize:\t  512000 kB\n"},
    } << 1536 * kMiB - 500 * kMiB;

    // The mount's root is /container and the process's group /elsewhere lies outside it, so the 1
    // MiB limit at the mount point is ignored and 8 GiB remains.
    QTest::newRow("a group outside the mount's root is not this tree's") << Tree{
        {"proc/self/cgroup", "0::/elsewhere\n"},
        {"proc/self/mountinfo", "41 22 0:38 /container /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"},
        {"sys/fs/cgroup/memory.max", bytes(1 * kMiB)},
        {"sys/fs/cgroup/memory.current", bytes(0)},
    } << 8 * kGiB;

    // With the three base files empty and no cgroup files, nothing is known and availableBytes
    // gives no value, compared here as -1.
    QTest::newRow("nothing readable") << Tree{
        {"proc/meminfo", ""},
        {"proc/self/limits", ""},
        {"proc/self/status", ""},
    } << qint64(-1);
}

void MemoryPolicyTest::roomUnderTheSystemsLimits()
{
    QFETCH(Tree, tree);
    QFETCH(qint64, room);
    TempFolder folder;
    Tree files = baseTree();
    for (auto file = tree.cbegin(); file != tree.cend(); ++file)
        files.insert(file.key(), file.value());
    for (auto file = files.cbegin(); file != files.cend(); ++file)
        folder.write(file.key(), file.value().toUtf8());
    // Pointing proc and sys at the fixture folder makes availableBytes read the tree instead of
    // the real system. encodeName gives the local file-name bytes.
    memoryPolicy::SystemFiles roots;
    roots.proc = QFile::encodeName(folder.path("proc")).toStdString();
    roots.sys = QFile::encodeName(folder.path("sys")).toStdString();
    const std::optional<qint64> found = memoryPolicy::availableBytes(roots);
    QCOMPARE(found.value_or(-1), room);
}

// A limit set on the group above the process's own is seen.
void MemoryPolicyTest::realLimitOnAParentGroup()
{
    constexpr qint64 kLimit = 256 * kMiB;
    // The code that makes the groups is not in this file; an empty leaf together with whyNot means
    // no limit could be set, so the test is skipped.
    const LimitedGroups groups(kLimit);
    if (groups.leaf.isEmpty())
        QSKIP(qPrintable("no control group limit can be set here: " + groups.whyNot));
    QProcess probe;
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/memory_policy_probe"),
        {QStringLiteral("--room-in"), groups.leaf});
    QVERIFY(probe.waitForFinished(10000));
    // Exit code 4 is the probe's signal that writing to the group's cgroup.procs failed.
    if (probe.exitCode() == 4)
        QSKIP(qPrintable("a process cannot be moved into " + groups.leaf));
    QCOMPARE(probe.exitCode(), 0);
    const QByteArray printed = probe.readAllStandardOutput().trimmed();
    bool isNumber = false;
    const qint64 room = printed.toLongLong(&isNumber);
    QVERIFY2(isNumber, printed.constData());
    // The room must be known and must not exceed the 256 MiB limit placed on the group above the
    // leaf.
    QVERIFY2(room > 0 && room <= kLimit, printed.constData());
}

void MemoryPolicyTest::pagedArrayKeepsRecordsAcrossPages_data()
{
    using Array = PagedArray<std::array<std::uint32_t, 5>>;
    QTest::addColumn<qulonglong>("count");
    QTest::addColumn<qulonglong>("keep");
    QTest::newRow("within the first page") << qulonglong(10) << qulonglong(3);
    // The rows cover these cases: exactly one full page, cutting back from the third page into the
    // second, cutting back exactly to a page boundary, and emptying an array that reached a second
    // page.
    QTest::newRow("a page exactly") << qulonglong(Array::kPerPage) << qulonglong(Array::kPerPage - 1);
    QTest::newRow("cut back across a page") << qulonglong(2 * Array::kPerPage + 7) << qulonglong(Array::kPerPage + 1);
    QTest::newRow("cut back to a page's end") << qulonglong(2 * Array::kPerPage + 7) << qulonglong(Array::kPerPage);
    QTest::newRow("emptied") << qulonglong(Array::kPerPage + 1) << qulonglong(0);
}

// Records stay where they were put, in order, after the array is cut back and grows again, and a
// moved-from array is empty.
void MemoryPolicyTest::pagedArrayKeepsRecordsAcrossPages()
{
    QFETCH(qulonglong, count);
    QFETCH(qulonglong, keep);
    using Record = std::array<std::uint32_t, 5>;
    // Each field depends differently on i, including ~i, so a record moved to the wrong index or
    // only partly copied fails the comparison.
    const auto record = [](size_t i) { return Record{std::uint32_t(i), std::uint32_t(i * 7), 1, 2, std::uint32_t(~i)}; };
    PagedArray<Record> array;
    const size_t largeBefore = memoryPolicy::largePageBytesInUse();
    for (size_t i = 0; i < count; ++i)
        array.push_back(record(i));
    QCOMPARE(array.size(), size_t(count));
    // The first page comes from the heap; only the pages after it are large pages.
    const size_t pages = (size_t(count) + PagedArray<Record>::kPerPage - 1) / PagedArray<Record>::kPerPage;
    QCOMPARE(memoryPolicy::largePageBytesInUse() - largeBefore,
        pages > 1 ? (pages - 1) * PagedArray<Record>::kPageBytes : size_t(0));
    array.truncate(keep);
    // Refills from keep up to count + 3, using values offset by 1000000, so records written after
    // the cut can be told apart from the original ones.
    for (size_t i = keep; i < count + 3; ++i)
        array.push_back(record(i + 1000000));
    QCOMPARE(array.size(), size_t(count + 3));
    for (size_t i = 0; i < array.size(); ++i)
        QCOMPARE(array[i], record(i < keep ? i : i + 1000000));
    PagedArray<Record> moved = std::move(array);
    QCOMPARE(moved.size(), size_t(count + 3));
    // The moved-from array must be empty and still usable for push_back, as the next two lines
    // check.
    QVERIFY(array.empty()); // NOLINT: the moved-from state is what is tested
    array.push_back(record(5));
    QCOMPARE(array[0], record(5));
}


namespace {

// Whether the whole of [memory, memory + bytes) is mapped in the process.
bool isMapped(void* memory, size_t bytes)
{
    // mincore fails when any page in the range is unmapped, so success means the whole range is
    // mapped. The vector holds one status byte per 4 KiB page.
    std::vector<unsigned char> pages(bytes / 4096);
    return ::mincore(memory, bytes, pages.data()) == 0;
}

} // namespace

// A freed block of large pages is kept for the next block of as many pages, up to the bound; it
// is handed back to the system before a block of another size is mapped, and when free memory is
// returned.
void MemoryPolicyTest::freedLargePagesServeTheNextBlockOfTheirSize()
{
    using namespace memoryPolicy;
    constexpr size_t kPage = size_t(2) << 20;
    // Hands back any blocks kept from earlier tests so that reuse and the kept count start from
    // none.
    returnFreeMemory();

    const size_t inUse = largePageBytesInUse();
    // A request for 1.5 pages is rounded up to 2 whole 2 MiB pages, aligned to a page, and counted
    // as 4 MiB in use.
    void* first = allocateLargePages(3 * kPage / 2);
    QCOMPARE(reinterpret_cast<std::uintptr_t>(first) % kPage, std::uintptr_t(0));
    QCOMPARE(largePageBytesInUse(), inUse + 2 * kPage);
    std::memset(first, 0x5a, 2 * kPage); // two whole pages are the caller's
    freeLargePages(first, 3 * kPage / 2);
    void* again = allocateLargePages(2 * kPage);
    // The freed block was kept and now serves a 2-page request, because only the page count
    // matters, not the size first asked for.
    QCOMPARE(again, first);
    freeLargePages(again, 2 * kPage);
    void* onePage = allocateLargePages(kPage);
    // A 1-page request differs in size, so the kept 2-page block is unmapped before the new one is
    // mapped.
    QVERIFY(!isMapped(first, 2 * kPage));
    freeLargePages(onePage, kPage);
    QCOMPARE(largePageBytesInUse(), inUse);

    std::vector<void*> blocks;
    // Holds kKeptLargePageBytes plus four extra pages as single-page blocks. This is called while
    // every block is still held, before any is freed.
    for (size_t held = 0; held < kKeptLargePageBytes + 4 * kPage; held += kPage)
        blocks.push_back(allocateLargePages(kPage));
    returnFreeMemory();
    for (void* block : blocks)
        freeLargePages(block, kPage);
    const auto kept = std::count_if(blocks.begin(), blocks.end(), [&](void* block) { return isMapped(block, kPage); });
    // Only kKeptLargePageBytes / kPage freed blocks remain mapped; the four beyond the bound were
    // unmapped when freed.
    QCOMPARE(size_t(kept), kKeptLargePageBytes / kPage);

    // Returning free memory unmaps every kept block, so none of them is mapped afterwards.
    returnFreeMemory();
    for (void* block : blocks)
        QVERIFY(!isMapped(block, kPage));
}

QTEST_GUILESS_MAIN(MemoryPolicyTest)
#include "tst_MemoryPolicy.moc"
