// Runs a command and writes its peak resident memory, in kilobytes, to a file: the figure the
// benchmark shows beside a whole process's time.
//
//   strandel_peak_memory FIGURE_FILE COMMAND [ARGUMENT...]
//
// The command's output goes where this program's goes; its exit status is this program's.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FIGURE_FILE COMMAND [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) < 0) {
        std::perror("wait4");
        return 2;
    }
    if (std::FILE* figure = std::fopen(argv[1], "w")) {
        std::fprintf(figure, "%ld\n", usage.ru_maxrss);
        std::fclose(figure);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
