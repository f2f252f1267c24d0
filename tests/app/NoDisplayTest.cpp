// The real program started where it cannot draw: it ends with its own hint pointing at ./run.sh, never with the
// toolkit's abort about its plugins.
#include "AppTestSupport.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

struct NoDisplayCase {
    const char* name;
    std::vector<std::string> extraVariables;
};

// Runs the program with the test's environment minus every display variable, plus the case's own; its standard
// error goes to errorFile. Returns the wait status, or -1 when it did not end.
int RunProgram(const NoDisplayCase& testCase, const std::filesystem::path& errorFile)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string variable = *entry;
        if (variable.rfind("DISPLAY=", 0) != 0 && variable.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            variable.rfind("QT_QPA_PLATFORM=", 0) != 0)
            variables.push_back(variable);
    }
    for (const std::string& variable : testCase.extraVariables)
        variables.push_back(variable);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string program = KORLA_PROGRAM;
    char* argv[] = {program.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    for (int waited = 0; waited < 600; ++waited) {  // up to 30 s
        if (waitpid(child, &status, WNOHANG) == child)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

TEST(AppStart, WithoutAnXDisplayTheProgramEndsWithItsOwnHint)
{
    // A Wayland session alone cannot be drawn on: the program draws through X.
    const NoDisplayCase cases[] = {
        {"no display variable", {}},
        {"empty DISPLAY", {"DISPLAY="}},
        {"Wayland only", {"WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland"}},
    };
    TempInstallation installation;
    for (const NoDisplayCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::filesystem::path errorFile = installation.Root() / "stderr.txt";
        const int status = RunProgram(testCase, errorFile);
        ASSERT_NE(status, -1) << "the program did not start or did not end";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const std::string error = TempInstallation::ReadFile(errorFile);
        EXPECT_NE(error.find("there is no display"), std::string::npos) << error;
        EXPECT_NE(error.find("./run.sh"), std::string::npos) << error;
        EXPECT_EQ(error.find("platform plugin"), std::string::npos) << error;
    }
}

}  // namespace
