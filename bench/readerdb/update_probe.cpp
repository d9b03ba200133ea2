// The small programs beside `quirebay --update DIR --dry-run` in its benchmark. Free of Qt, so
// that they add nothing of their own to the figures:
//   usage OUT PROGRAM ARGS...  runs PROGRAM with its output in the file OUT and prints its exit
//                              code, processor time (user and system, ms) and peak memory (KiB)
//   pugixml FILE               the limit's database work: loads FILE and saves it indented by 4
//
// The run goes through this program because a child's peak memory starts at that of the process
// it was forked from: forked from the benchmark, which holds the fixtures, it would carry theirs.

#include <pugixml.hpp>

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

double milliseconds(const timeval& t)
{
    return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0;
}

int usage(const char* out, char** program)
{
    const pid_t pid = fork();
    if (pid < 0)
        return 2;
    if (pid == 0) {
        const int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0 || dup2(fd, STDERR_FILENO) < 0)
            _exit(127);
        execvp(program[0], program);
        _exit(127);
    }
    int status = 0;
    rusage used{};
    if (wait4(pid, &status, 0, &used) != pid)
        return 2;
    std::printf("%d %.3f %.3f %ld\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                milliseconds(used.ru_utime), milliseconds(used.ru_stime), used.ru_maxrss);
    return 0;
}

int saveIndented(const char* file)
{
    pugi::xml_document doc;
    if (!doc.load_file(file))
        return 1;
    return doc.save_file("/dev/null", "    ") ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "usage") == 0)
        return usage(argv[2], argv + 3);
    if (argc == 3 && std::strcmp(argv[1], "pugixml") == 0)
        return saveIndented(argv[2]);
    std::fprintf(stderr, "usage: %s usage OUT PROGRAM ARGS... | pugixml FILE\n", argv[0]);
    return 2;
}
