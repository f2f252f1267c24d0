/*
 * Runs a Python script in a child process and gathers its standard output through a pipe. The
 * parent drains the pipe to end of file before it reaps the child.
 */
#include "support/RunPython.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

std::string RunPython(const char* script, const std::string& argument)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> args{"/usr/bin/python3", "-c", script, argument};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's own write end must go before the read loop: read reports end of file only once
    // no write end is open.
    close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; spawned == 0 && (n = read(pipeFds[0], buffer, sizeof(buffer))) > 0;)
        output.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    // Waiting before the pipe is drained could deadlock once the child had filled it.
    if (spawned == 0)
        waitpid(pid, &status, 0);
    return output;
}
