// Applies the memory policy as a program's main() does, then prints what a program started from
// here would inherit: GLIBC_TUNABLES (or "<unset>"), the name the system gives the process, and
// its arguments, one per line.
#include "platform/MemoryPolicy.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    strandel::memoryPolicy::apply();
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
