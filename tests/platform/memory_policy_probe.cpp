// Applies the memory policy as a program's main() does, then prints what a program started from
// here would inherit: GLIBC_TUNABLES (or "<unset>"), the name the system gives the process, and
// its arguments, one per line.
//
// With "--room-in GROUP" it first moves itself into the control group folder GROUP and prints
// only the memory it may still take, as availableBytes gives it ("none" when nothing is known);
// it ends with 4 when it cannot join the group.
#include "platform/MemoryPolicy.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char* argv[])
{
    strandel::memoryPolicy::apply();
    if (argc == 3 && std::strcmp(argv[1], "--room-in") == 0) {
        std::FILE* procs = std::fopen((std::string(argv[2]) + "/cgroup.procs").c_str(), "w");
        if (procs == nullptr || std::fputs("0\n", procs) < 0 || std::fclose(procs) != 0)
            return 4;
        const std::optional<qint64> room = strandel::memoryPolicy::availableBytes();
        if (room)
            std::printf("%lld\n", static_cast<long long>(*room));
        else
            std::printf("none\n");
        return 0;
    }
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    std::printf("%s\n", tunables ? tunables : "<unset>");
    char name[64] = {};
    if (std::FILE* comm = std::fopen("/proc/self/comm", "r")) {
        if (std::fgets(name, sizeof name, comm) == nullptr)
            name[0] = '\0';
        std::fclose(comm);
    }
    std::printf("%s", name);
    for (int i = 1; i < argc; ++i)
        std::printf("[%s]\n", argv[i]);
    return 3;
}
