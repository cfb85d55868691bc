// Compiles a pattern once in PCRE2's 8-bit mode, where any line ending counts as a newline, and
// JIT-compiles it when that succeeds. A Searcher owns the match data for one subject. Each Next
// call resumes from an offset the caller chooses, runs the JIT or the interpreter, and copies the
// whole match and up to eight groups into a Match. RemoveAll drives a Searcher from left to right
// and keeps only the bytes between matches.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "BytePattern.h"

#include <pcre2.h>

#include <stdexcept>

namespace lumio {
namespace {

// Turns the opaque pointer stored in the class back into PCRE2's type.
pcre2_code* Code(void* code) {
    return static_cast<pcre2_code*>(code);
}

}  // namespace

BytePattern::BytePattern(std::string_view pattern) {
    // The compile context exists only to set the newline convention. It is freed right after
    // compiling, and the compiled pattern keeps the setting.
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_ANY);
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     0, &error, &errorOffset, context);
    pcre2_compile_context_free(context);
    // The constructor throws before code_ is set, so a failed pattern leaves nothing for the
    // destructor to free.
    if (!code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, sizeof message);
        throw std::runtime_error("pattern does not compile: " +
                                 std::string(reinterpret_cast<char*>(message)));
    }
    code_ = code;
    // Without JIT (e.g. a platform that forbids executable memory) the interpreter does the same.
    jit_ = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
}

BytePattern::~BytePattern() {
    pcre2_code_free(Code(code_));
}

// Match data is sized from the pattern's own group count; a null result means allocation failed.
BytePattern::Searcher::Searcher(const BytePattern& pattern, std::string_view subject)
    : pattern_(pattern),
      subject_(subject),
      matchData_(pcre2_match_data_create_from_pattern(Code(pattern.code_), nullptr)) {
    if (!matchData_)
        throw std::bad_alloc();
}

BytePattern::Searcher::~Searcher() {
    pcre2_match_data_free(static_cast<pcre2_match_data*>(matchData_));
}

bool BytePattern::Searcher::Next(size_t offset, Match& match) {
    // An offset equal to the subject's size is still searched, so a pattern that matches at the
    // very end is not missed.
    if (offset > subject_.size())
        return false;
    auto* data = static_cast<pcre2_match_data*>(matchData_);
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(subject_.data());
    // pcre2_jit_match is used only when JIT compilation succeeded; otherwise the interpreter gives
    // the same matches.
    int rc = pattern_.jit_ ? pcre2_jit_match(Code(pattern_.code_), subject, subject_.size(), offset,
                                             PCRE2_NOTEMPTY, data, nullptr)
                           : pcre2_match(Code(pattern_.code_), subject, subject_.size(), offset,
                                         PCRE2_NOTEMPTY, data, nullptr);
    if (rc <= 0)
        return false;  // no match, or a match limit hit: both end the search
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    const int pairs = static_cast<int>(pcre2_get_ovector_count(data));
    match.begin = ovector[0];
    match.end = ovector[1];
    // Group 0 is the whole match, and groups past 7 are dropped. rc is one more than the highest
    // set group, so a group at or above rc is unset. For a pattern with two groups where only
    // group 1 took part, rc is 2, and groups 2 to 7 become empty ranges at begin, so Group returns
    // "" for them.
    for (int n = 0; n < 8; ++n) {
        if (n < pairs && n < rc && ovector[2 * n] != PCRE2_UNSET) {
            match.groupBegin[n] = ovector[2 * n];
            match.groupEnd[n] = ovector[2 * n + 1];
        } else {
            match.groupBegin[n] = match.groupEnd[n] = match.begin;
        }
    }
    return true;
}

// PCRE2_NOTEMPTY makes every match end after it begins, so from always advances and the loop ends.
// For example, with the pattern \s, the subject "a b\r\nc" comes out as "abc".
std::string BytePattern::RemoveAll(std::string_view subject) const {
    std::string out;
    out.reserve(subject.size());
    Searcher searcher(*this, subject);
    Match m;
    size_t from = 0;
    while (searcher.Next(from, m)) {
        out.append(subject.data() + from, m.begin - from);
        from = m.end;
    }
    out.append(subject.data() + from, subject.size() - from);
    return out;
}

}  // namespace lumio
