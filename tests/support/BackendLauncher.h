#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace test_support {

// Starts the real tobrin-backend program on a free loopback port ("--port 0") and reads the
// port from its first line ("listening on http://127.0.0.1:PORT"). Every test program that
// needs the local server starts it through here.
class BackendLauncher {
public:
    struct Options {
        std::string binary;
        std::string config;
        std::string dataDir;
        std::vector<std::string> extraArgs;
        int scryptCost = 0;        // 0: the configured cost
        bool quietStderr = false;  // the server's log lines go nowhere
        size_t fileSizeLimit = 0;  // bytes any file of the server may reach (0: no limit)
    };

    BackendLauncher() = default;
    BackendLauncher(const BackendLauncher&) = delete;
    BackendLauncher& operator=(const BackendLauncher&) = delete;
    ~BackendLauncher() { stop(); }

    bool start(const Options& o) {
        int out[2];
        if (pipe(out) != 0)
            return false;
        std::vector<std::string> args = {o.binary, "--config",   o.config, "--port",
                                         "0",      "--data-dir", o.dataDir};
        if (o.scryptCost > 0)
            args.insert(args.end(), {"--scrypt-cost", std::to_string(o.scryptCost)});
        args.insert(args.end(), o.extraArgs.begin(), o.extraArgs.end());
        pid_ = fork();
        if (pid_ == 0) {
            if (o.fileSizeLimit) {
                rlimit limit{o.fileSizeLimit, o.fileSizeLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            dup2(out[1], STDOUT_FILENO);
            if (o.quietStderr) {
                const int devnull = ::open("/dev/null", O_WRONLY);
                dup2(devnull, STDERR_FILENO);
            }
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        FILE* in = fdopen(out[0], "r");
        char line[512];
        port_ = 0;
        if (in && fgets(line, sizeof line, in)) {
            const std::string text = line;
            const size_t colon = text.rfind(':');
            if (text.find("listening on") != std::string::npos && colon != std::string::npos)
                port_ = std::atoi(text.c_str() + colon + 1);
        }
        if (in)
            fclose(in);
        return port_ > 0;
    }
    // SIGTERM and wait.
    void stop() { end(SIGTERM); }
    // SIGKILL at once, as a crash would.
    void kill() { end(SIGKILL); }
    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    void end(int signal) {
        if (pid_ <= 0)
            return;
        ::kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    int pid_ = -1;
    int port_ = 0;
};

}  // namespace test_support
