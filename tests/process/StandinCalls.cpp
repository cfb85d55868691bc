#include "StandinCalls.h"

#include <algorithm>

#include "TempDir.h"
#include "Ucommon.h"

namespace lumio::test {

std::vector<StandinCall> ReadStandinCalls(const std::string& dir) {
    std::vector<StandinCall> calls;
    const std::string text = ReadFileBytes(dir + "calls.txt");
    for (const std::string& line : SplitString("\n", text)) {
        if (line.empty())
            continue;
        auto fields = SplitString("\t", line);
        // substr(4) strips "cwd=". dir must end with '/' for the file path.
        StandinCall call{fields[0], fields.size() > 1 ? fields[1].substr(4) : "", {}};
        call.args.assign(fields.begin() + std::min<size_t>(2, fields.size()), fields.end());
        calls.push_back(std::move(call));
    }
    return calls;
}

}  // namespace lumio::test
