// Start-up: from starting the program to the first paint of its main window, beside a
// trivial Qt 6 window started and timed the same way as the floor. Each case starts its
// program afresh several times (after one start that is not timed, so that the settings
// file exists as it does for every start but the first) and prints the median.
//
// The programs run on the platform and display of this environment (QT_QPA_PLATFORM,
// DISPLAY), each with a settings folder and runtime folder of the benchmark's own.
//
//   bench_startup [--runs N] [--compare <program>]
//
// --compare times another build of the program as well ("startup-window-compare"), so
// that two builds can be set side by side in one run.

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Case {
    std::string name;
    std::string program;
};

// One start: the milliseconds from the spawn to the first paint's line, or a negative
// value when the program ended without painting.
double timeOneStart(const std::string& program, const std::vector<std::string>& extraEnvironment) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "APPDATA" && name != "XDG_RUNTIME_DIR" && name != "LD_PRELOAD" && name != "KW_FIRST_PAINT_FD")
            env.push_back(entry);
    }
    for (const std::string& e : extraEnvironment)
        env.push_back(e);
    env.push_back("KW_FIRST_PAINT_FD=" + std::to_string(pipeFds[1]));
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = program;
    char* argv[] = {arg0.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    double ms = -1;
    if (rc == 0) {
        char buffer[64];
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0)
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    ::close(pipeFds[0]);
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 15;
    std::string compare;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--compare") == 0 && i + 1 < argc)
            compare = argv[++i];
    }

    std::vector<Case> cases{{"startup-floor-qt-window", KW_TRIVIAL_WINDOW}, {"startup-window", KW_PROGRAM}};
    if (!compare.empty())
        cases.push_back({"startup-window-compare", compare});

    // The cases take turns start by start, so that a slower moment of the machine
    // falls on all of them alike.
    std::vector<std::vector<double>> times(cases.size());
    std::vector<QTemporaryDir> appData(cases.size());
    QTemporaryDir runtime;
    for (int run = -1; run < runs; ++run) {
        for (std::size_t c = 0; c < cases.size(); ++c) {
            const std::vector<std::string> env{
                "APPDATA=" + appData[c].path().toStdString(),
                "XDG_RUNTIME_DIR=" + runtime.path().toStdString(),
                std::string("LD_PRELOAD=") + KW_FIRST_PAINT_HOOK,
            };
            const double ms = timeOneStart(cases[c].program, env);
            if (ms < 0) {
                std::fprintf(stderr, "%s: %s ended without painting\n", cases[c].name.c_str(), cases[c].program.c_str());
                return 1;
            }
            if (run >= 0)
                times[c].push_back(ms);
        }
    }
    for (std::size_t c = 0; c < cases.size(); ++c) {
        std::vector<double>& t = times[c];
        std::sort(t.begin(), t.end());
        std::printf("%s %.1f\n", cases[c].name.c_str(), t[t.size() / 2]);
    }
    return 0;
}
