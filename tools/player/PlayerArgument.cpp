/*
 * Turns the Player's enciphered argument into a HandOff and records it. ReadHandOff deciphers and
 * splits the argument, and FormatLogLine turns the result into one escaped line. AppendLogLine
 * appends that line to the file LogPath picks, and FieldCaption names each field position for the
 * window.
 */
#include "PlayerArgument.h"

#include <fcntl.h>

#include <cstdlib>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "CodePage.h"
#include "ProgramDir.h"
#include "Ucommon.h"

namespace lumio::player {

HandOff ReadHandOff(const std::vector<std::string>& args) {
    HandOff result;
    if (args.empty()) {
        return result;
    }
    std::string plain;
    try {
        // Only the first argument is read. A pair that is not hexadecimal raises, and the catch
        // keeps the partial plain text with the state Broken.
        plain = DecryptString(args.front(), BadPair::Raise);
        result.state = ArgumentState::Ok;
    } catch (const EConvertError& e) {
        plain = e.partial();
        result.state = ArgumentState::Broken;
    }
    // The plain text is still in the ANSI code page, so it is split at the separator's ANSI bytes
    // first and each field is converted afterwards.
    for (const std::string& field : SplitString(codepage::Ansi("┃"), plain)) {
        result.fields.push_back(codepage::AnsiToUtf8(field));
    }
    return result;
}

std::string LogPath() {
    const char* path = std::getenv("LUMIO_PLAYER_LOG");
    // An empty variable counts as unset. In the fallback, the program directory and the file name
    // are joined without adding a separator.
    if (path && *path) {
        return path;
    }
    return platform::ProgramDir() + "Player.log";
}

namespace {

// Backslash is escaped too. A field holding a backslash followed by n therefore comes out as \\n,
// distinct from the \n written for a line feed.
void AppendEscaped(std::string& out, const std::string& text) {
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
}

const char* StateText(ArgumentState state) {
    switch (state) {
        case ArgumentState::Ok:
            return "ok";
        case ArgumentState::Broken:
            return "broken";
        case ArgumentState::None:
            break;
    }
    return "none";
}

}  // namespace

// For fields {"a", "b<tab>c"} the line is the time, a tab, "ok", a tab, then a┃b\tc and a line
// feed.
std::string FormatLogLine(const HandOff& handOff, const std::string& timeText) {
    std::string line = timeText + "\t" + StateText(handOff.state) + "\t";
    for (size_t i = 0; i < handOff.fields.size(); ++i) {
        if (i > 0) {
            line += "┃";
        }
        AppendEscaped(line, handOff.fields[i]);
    }
    line += "\n";
    return line;
}

bool AppendLogLine(const std::string& path, const std::string& line) {
#ifdef _WIN32
    // _O_APPEND places the single write at the end of the file, and binary mode keeps \n from
    // becoming CR LF.
    int fd = _open(path.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY, 0644);
    if (fd < 0)
        return false;
    bool ok = _write(fd, line.data(), static_cast<unsigned>(line.size())) ==
              static_cast<int>(line.size());
    _close(fd);
#else
    // O_CLOEXEC keeps the descriptor from passing to child processes.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // A short write counts as a failure.
    bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
#endif
    return ok;
}

// Indexes from 8 on get the fallback caption numbered from 1; for example, index 8 gives 字段 9.
std::string FieldCaption(size_t index) {
    static const char* const kCaptions[] = {"标题",  "模式", "地址", "备用",
                                            "astop", "afix", "宽度", "高度"};
    if (index < std::size(kCaptions)) {
        return kCaptions[index];
    }
    return "字段 " + std::to_string(index + 1);
}

}  // namespace lumio::player
