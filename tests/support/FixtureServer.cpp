/*
 * Starts the fixture server script as a child and takes the first line it prints as its port. The
 * server is then steered with HTTP POSTs to control targets (/__set, /__clear, /__root, /__log)
 * through Post, which throws when a request fails. Requests turns the log text into one "METHOD
 * TARGET" entry per request. The destructor kills and reaps the child.
 */
#include "FixtureServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "HttpClient.h"
#include "PipedChild.h"
#include "TestPaths.h"

namespace lumio::test {
namespace {}  // namespace

FixtureServer::FixtureServer(std::vector<std::string> extraArgs) {
    std::string script = std::string(kFixturesDir) + "/http_fixture_server.py";
    std::vector<std::string> args{kPython, "-u", script};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    PipedChild child = StartPipedChild(std::move(args), "the fixture server");
    pid_ = child.pid;
    // Only the first line counts; anything after its newline is cut off.
    std::string line = ReadChildOutput(child.output, "\n", std::chrono::seconds(20));
    line = line.substr(0, line.find('\n'));
    close(child.output);  // the server prints nothing more
    // A non-numeric line makes stoi throw. That becomes port 0, so the check below kills the child
    // and throws.
    try {
        port_ = std::stoi(line);
    } catch (...) {
        port_ = 0;
    }
    if (port_ <= 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        throw std::runtime_error("the fixture server gave no port");
    }
}

FixtureServer::~FixtureServer() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

std::string FixtureServer::Host() const {
    return "127.0.0.1:" + std::to_string(port_);
}

std::string FixtureServer::Base() const {
    return "http://" + Host();
}

std::string FixtureServer::Url(std::string_view target) const {
    return Base() + std::string(target);
}

// Unreserved characters stay as they are, and every other byte becomes %XX in uppercase hex. For
// example, "a b/c" becomes "a%20b%2Fc", and each UTF-8 byte is encoded separately.
std::string FixtureServer::Encode(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Both timeouts are 10 s. Any unsuccessful response throws with the control target in the message;
// otherwise the response body is returned.
std::string FixtureServer::Post(const std::string& target, std::string_view body) {
    platform::HttpRequest request;
    request.url = Url(target);
    request.readTimeout = std::chrono::seconds(10);
    request.connectTimeout = std::chrono::seconds(10);
    platform::HttpResponse response = platform::HttpPost(request, body);
    if (!response.Success())
        throw std::runtime_error("fixture control failed: " + target);
    return response.body;
}

void FixtureServer::Set(std::string_view target, std::string_view body, std::string_view options) {
    // Encoding keeps a '?' or '&' inside target from splitting the control query. options are
    // appended raw, so they must already be encoded.
    std::string control = "/__set?path=" + Encode(target);
    if (!options.empty())
        control += "&" + std::string(options);
    Post(control, body);
}

void FixtureServer::Clear() {
    Post("/__clear", {});
}

void FixtureServer::SetRoot(const std::string& dir) {
    Post("/__root?dir=" + Encode(dir), {});
}

std::string FixtureServer::RequestLogText(bool clear) {
    return Post(clear ? "/__log?text=1&clear=1" : "/__log?text=1", {});
}

std::vector<std::string> FixtureServer::Requests(bool clear) {
    std::string text = RequestLogText(clear);
    std::vector<std::string> targets;
    size_t start = 0;
    // Lines beginning with a blank are indented header lines and are skipped, as are empty lines.
    // A last line without a newline still counts.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start && text[start] != ' ')
            targets.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return targets;
}

}  // namespace lumio::test
