/*
 * Starts the demo site script as a child with each of its six roles on port 0, reads its KEY=VALUE
 * lines until "ready" and keeps them as settings. Tests read one setting, export all of them into
 * the environment or read the request log. The destructor kills and reaps the child and deletes
 * the log. ClosedLoopbackUrl binds a loopback socket to a kernel-chosen port and closes it again,
 * so nothing listens there.
 */
#include "DemoNetwork.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#include "PipedChild.h"
#include "TestPaths.h"

namespace lumio::test {

DemoNetwork::DemoNetwork(std::vector<std::string> extraArgs) {
    std::random_device random;
    // A random suffix keeps concurrent tests from sharing one log file.
    logPath_ = "/tmp/lumio-demo-site-" + std::to_string(random()) + ".log";
    const std::string script = std::string(kSourceDir) + "/tools/demo/demo_site.py";
    std::vector<std::string> args{kPython, "-u", script, "--log", logPath_};
    for (const char* role : {"app", "portal", "playpage", "search", "mirror1", "mirror2"}) {
        args.push_back(std::string("--") + role + "-port");
        args.push_back("0");
    }
    // Extra arguments come after the port defaults.
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    PipedChild child = StartPipedChild(std::move(args), "the demo network");
    pid_ = child.pid;
    // Settings lines until "ready".
    std::string text = ReadChildOutput(child.output, "ready\n", std::chrono::seconds(30));
    close(child.output);  // nothing more is printed after "ready"
    size_t start = 0;
    // Lines without '=' (such as "ready") are skipped. A last piece without a newline is dropped,
    // and a repeated name keeps its last value.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            break;
        std::string line = text.substr(start, end - start);
        auto eq = line.find('=');
        if (eq != std::string::npos)
            settings_[line.substr(0, eq)] = line.substr(eq + 1);
        start = end + 1;
    }
    // The throw means the destructor will not run, so the child is killed and reaped here.
    if (text.find("ready\n") == std::string::npos) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        throw std::runtime_error("the demo network did not get ready");
    }
}

DemoNetwork::~DemoNetwork() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::remove(logPath_.c_str());
}

std::string DemoNetwork::Setting(const std::string& name) const {
    auto it = settings_.find(name);
    return it == settings_.end() ? std::string() : it->second;
}

void DemoNetwork::Export() const {
    // The third argument 1 overwrites any value already in the environment.
    for (const auto& [name, value] : settings_)
        setenv(name.c_str(), value.c_str(), 1);
}

std::vector<std::string> DemoNetwork::Requests() const {
    std::vector<std::string> lines;
    // A missing log yields an empty list.
    std::ifstream in(logPath_);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string ClosedLoopbackUrl() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0)
        close(fd);
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}

}  // namespace lumio::test
