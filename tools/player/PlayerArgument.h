#pragma once

#include <string>
#include <vector>

// What the stand-in Player makes of its one enciphered argument, without any window.
namespace lumio::player {

enum class ArgumentState {
    Ok,      // deciphered whole
    Broken,  // the cipher text held a pair that is not hexadecimal; fields are what came before
    None,    // no argument at all
};

struct HandOff {
    ArgumentState state = ArgumentState::None;
    std::vector<std::string> fields;  // UTF-8, split at "┃"
};

// Deciphers with the key of the settings, splits at the ANSI bytes of "┃" and converts every
// field from the ANSI code page to UTF-8.
HandOff ReadHandOff(const std::vector<std::string>& args);

// The log file: $LUMIO_PLAYER_LOG, else "Player.log" in the program directory.
std::string LogPath();

// One log line: time, state ("ok", "broken", "none") and the fields joined by "┃", separated by
// tabs, ending in a line feed. Backslash, tab, CR and LF inside fields are written as \\, \t,
// \r and \n so that every hand-off stays on one line.
std::string FormatLogLine(const HandOff& handOff, const std::string& timeText);

// Appends the line with one write, so that Players started at the same moment do not mix their
// lines. Returns false when the log cannot be written.
bool AppendLogLine(const std::string& path, const std::string& line);

// The caption of each field position for the window.
std::string FieldCaption(size_t index);

}  // namespace lumio::player
