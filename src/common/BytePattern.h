#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace lumio {

// A PCRE2 pattern over bytes (no UTF mode), compiled once and JIT-compiled when the platform
// allows; safe to share between threads, since every search makes its own match data. Matches are
// never empty and any line ending counts as a newline.
class BytePattern {
public:
    // Throws std::runtime_error when the pattern does not compile.
    explicit BytePattern(std::string_view pattern);
    ~BytePattern();
    BytePattern(const BytePattern&) = delete;
    BytePattern& operator=(const BytePattern&) = delete;

    struct Match {
        size_t begin = 0;
        size_t end = 0;
        // Group n of the match as offsets into the subject; unset groups are empty at begin.
        size_t groupBegin[8] = {};
        size_t groupEnd[8] = {};
        std::string_view Group(std::string_view subject, int n) const {
            return subject.substr(groupBegin[n], groupEnd[n] - groupBegin[n]);
        }
    };

    // A search over subject from offset on, reusing the caller's scratch between calls.
    class Searcher {
    public:
        Searcher(const BytePattern& pattern, std::string_view subject);
        ~Searcher();
        Searcher(const Searcher&) = delete;
        Searcher& operator=(const Searcher&) = delete;
        // The next match at or after offset; false when there is none.
        bool Next(size_t offset, Match& match);

    private:
        const BytePattern& pattern_;
        std::string_view subject_;
        void* matchData_;
    };

    // Every match removed, left to right.
    std::string RemoveAll(std::string_view subject) const;

private:
    friend class Searcher;
    void* code_ = nullptr;
    bool jit_ = false;
};

}  // namespace lumio
