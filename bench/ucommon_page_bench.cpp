// The whole handling of fetched result pages (decoding the body, whitespace removal, link search)
// against raw PCRE2-JIT work on the same bytes: whitespace removed by pcre2_substitute, then the
// link pattern in byte mode, with no conversions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Ucommon.h"

namespace {

constexpr int kPages = 100;
constexpr size_t kPageBytes = 120 * 1024;
constexpr int kLinksPerPage = 60;

// Result pages as a search site serves them: UTF-8 HTML, Chinese titles, link names written in
// UTF-8 or percent-encoded, indented markup with line breaks.
const std::vector<std::string>& Corpus() {
    static const std::vector<std::string> pages = [] {
        std::mt19937 random(7);
        const char* words[] = {"电影",  "高清", "国语",  "中字",  "第一季",
                               "Movie", "HD",   "1080p", "完整版"};
        const char* exts[] = {".avi", ".mkv", ".rmvb", ".mp4", ".wmv"};
        std::vector<std::string> out;
        for (int p = 0; p < kPages; ++p) {
            std::string page =
                "<!DOCTYPE html>\r\n<html>\r\n<head><title>搜索结果</title></head>\r\n<body>\r\n";
            const size_t linkEvery = kPageBytes / kLinksPerPage;
            int links = 0;
            while (page.size() < kPageBytes) {
                page += "  <div class=\"row\">\r\n    <span class=\"t\">";
                std::string name;
                for (int w = 0; w < 4; ++w)
                    name += words[random() % 9];
                name += std::to_string(random() % 1000);
                page += name + "</span>\r\n    <span class=\"s\">" +
                        std::to_string(random() % 4000) + " MB</span>\r\n  </div>\r\n";
                if (page.size() / linkEvery > static_cast<size_t>(links) && links < kLinksPerPage) {
                    char hash[33];
                    for (int i = 0; i < 32; ++i)
                        hash[i] = "0123456789ABCDEF"[random() % 16];
                    hash[32] = 0;
                    std::string shown = name;
                    if (links % 2) {
                        shown.clear();
                        for (unsigned char c : name) {
                            char hex[4];
                            std::snprintf(hex, sizeof hex, "%%%02x", c);
                            shown += c < 0x80 ? std::string(1, static_cast<char>(c)) : hex;
                        }
                    }
                    page += "  <a href=\"ed2k://|file|" + shown + exts[random() % 5] + "|" +
                            std::to_string(100000000 + random() % 900000000) + "|" + hash +
                            "|/\">下载</a>\r\n";
                    ++links;
                }
            }
            page += "</body>\r\n</html>\r\n";
            out.push_back(std::move(page));
        }
        return out;
    }();
    return pages;
}

size_t CorpusBytes() {
    size_t n = 0;
    for (const auto& p : Corpus())
        n += p.size();
    return n;
}

// Our handling: what a search worker does with each fetched body.
size_t OurHandling() {
    size_t links = 0;
    for (const auto& body : Corpus()) {
        lumio::HandleResultPage(lumio::DecodePageBody(body), [&](const std::string&) { ++links; });
    }
    return links;
}

struct RawPcre {
    pcre2_code* whitespace;
    pcre2_code* link;
    RawPcre() {
        int error;
        PCRE2_SIZE offset;
        whitespace = pcre2_compile(reinterpret_cast<PCRE2_SPTR>("\\s"), PCRE2_ZERO_TERMINATED, 0,
                                   &error, &offset, nullptr);
        link = pcre2_compile(
            reinterpret_cast<PCRE2_SPTR>("(?i)ed2k://"
                                         "\\|file\\|[^\"<>|=]*(\\.(avi|wmv|mkv|rmvb|rm|mp4|mpg|"
                                         "mpeg|flv|3gp|asf))\\|(\\d*)\\|(\\w{32})\\|"),
            PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr);
        pcre2_jit_compile(whitespace, PCRE2_JIT_COMPLETE);
        pcre2_jit_compile(link, PCRE2_JIT_COMPLETE);
    }
    ~RawPcre() {
        pcre2_code_free(whitespace);
        pcre2_code_free(link);
    }
};

size_t RawHandling(const RawPcre& raw) {
    size_t links = 0;
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(raw.link, nullptr);
    std::string out;
    for (const auto& body : Corpus()) {
        out.resize(body.size());
        PCRE2_SIZE outLength = out.size();
        pcre2_substitute(raw.whitespace, reinterpret_cast<PCRE2_SPTR>(body.data()), body.size(), 0,
                         PCRE2_SUBSTITUTE_GLOBAL, nullptr, nullptr,
                         reinterpret_cast<PCRE2_SPTR>(""), 0,
                         reinterpret_cast<PCRE2_UCHAR*>(out.data()), &outLength);
        const auto* subject = reinterpret_cast<PCRE2_SPTR>(out.data());
        PCRE2_SIZE from = 0;
        while (pcre2_match(raw.link, subject, outLength, from, PCRE2_NOTEMPTY, data, nullptr) > 0) {
            from = pcre2_get_ovector_pointer(data)[1];
            ++links;
        }
    }
    pcre2_match_data_free(data);
    return links;
}

double gOurs = 0, gRaw = 0;

void BM_OurPageHandling(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(OurHandling());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * CorpusBytes()));
}

void BM_RawPcre2Jit(benchmark::State& state) {
    RawPcre raw;
    for (auto _ : state)
        benchmark::DoNotOptimize(RawHandling(raw));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * CorpusBytes()));
}

BENCHMARK(BM_OurPageHandling)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RawPcre2Jit)->Unit(benchmark::kMillisecond)->MinTime(2.0);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.benchmark_name().find("Our") != std::string::npos)
                gOurs = run.GetAdjustedRealTime();
            if (run.benchmark_name().find("Raw") != std::string::npos)
                gRaw = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RawPcre raw;
    const size_t ours = OurHandling(), reference = RawHandling(raw);
    std::printf("corpus: %d pages, %.1f MB, %zu links (reference finds %zu)\n", kPages,
                CorpusBytes() / 1e6, ours, reference);
    if (ours != reference)
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (gOurs > 0 && gRaw > 0) {
        std::printf("throughput ratio our page handling / raw PCRE2-JIT: %.2f (goal >= 0.7)\n",
                    gRaw / gOurs);
    }
    benchmark::Shutdown();
    return 0;
}
