// A stand-in for a distracting desktop app: it waits until it is ended. --ignore-term makes it ignore the polite
// quit; --child starts a helper process of the same program, as browsers and chat apps do; --name=NAME sets its
// command name, as any program may.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--name=", 7) == 0)
            prctl(PR_SET_NAME, argv[i] + 7);
        if (std::strcmp(argv[i], "--ignore-term") == 0)
            std::signal(SIGTERM, SIG_IGN);
        if (std::strcmp(argv[i], "--child") == 0 && fork() == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL); // the helper ends with its app
            execl("/proc/self/exe", argv[0], static_cast<char *>(nullptr));
            _exit(1);
        }
    }
    // Tells a waiting test that the signal set-up is done.
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (;;)
        pause();
}
