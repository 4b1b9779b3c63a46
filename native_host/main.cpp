#include <QString>
#include <QStringList>

#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

#include "command_client.h"
#include "instance/command_line.h"

namespace {

// The folder of this executable, from the kernel's link.
std::string executableFolder()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    std::string exe(path, size_t(length));
    return exe.substr(0, exe.rfind('/'));
}

// Loads the window module (next to the program in the build folder, in the
// private library folder once installed) and runs it.
int runWindow(int argc, char *argv[])
{
    const std::string folder = executableFolder();
    std::string error;
    for (const char *relative : { "/libtavelo_window.so", "/" TAVELO_WINDOW_MODULE_FROM_BIN }) {
        const std::string path = folder + relative;
        if (::access(path.c_str(), R_OK) != 0)
            continue;
        void *module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            error = ::dlerror();
            break;
        }
        using WindowMain = int (*)(int, char **);
        auto windowMain = reinterpret_cast<WindowMain>(::dlsym(module, "tavelo_window_main"));
        if (!windowMain) {
            error = ::dlerror();
            break;
        }
        return windowMain(argc, argv); // the module stays loaded until the process ends
    }
    std::fprintf(stderr, "tavelo: the window module cannot be loaded%s%s\n", error.empty() ? "" : ": ", error.c_str());
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // A command (or --help, --version) never loads the window.
    if (tavelo::isCommandInvocation(arguments))
        return tavelo::runCommandLine(argc, argv);
    return runWindow(argc, argv);
}
