// A stand-in for Loading and Player in the process and GUI tests: appends one line to
// "calls.txt" in its own directory: its file name, its working directory and its arguments,
// separated by tabs. It never starts anything.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    std::string line = self.filename().string() + "\tcwd=" + cwd.string() + "/";
    for (int i = 1; i < argc; ++i) {
        line += '\t';
        line += argv[i];
    }
    line += '\n';
    const std::string record = (self.parent_path() / "calls.txt").string();
    const int fd = ::open(record.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return 1;
    }
    const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    return ok ? 0 : 1;
}
