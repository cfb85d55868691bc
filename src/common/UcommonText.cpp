#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CodePage.h"
#include "Ucommon.h"

namespace lumio {
namespace {

// x with exactly two decimals, a half rounded away from zero. Rounding works on the decimal
// digits of x at 15 significant digits, so that 1.005 gives 1.01 as a reader expects, not the
// 1.00 that the nearest binary value would give.
std::string TwoDecimals(double x, char separator) {
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.14e", x);  // d.dddddddddddddde±XX
    std::string mantissa;
    for (const char* p = digits; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            mantissa += *p;
    }
    const int exponent = std::atoi(std::strchr(digits, 'e') + 1);
    // Value = 0.mantissa × 10^(exponent + 1). Keep integer digits plus two decimals.
    const int keep = exponent + 1 + 2;
    std::string kept;
    bool roundUp = false;
    if (keep <= 0) {
        kept = "0";
        roundUp = keep == 0 && mantissa[0] >= '5';
    } else {
        kept = mantissa.substr(0, static_cast<size_t>(keep));
        while (kept.size() < static_cast<size_t>(keep))
            kept += '0';
        roundUp = static_cast<size_t>(keep) < mantissa.size() && mantissa[keep] >= '5';
    }
    // kept now holds the value × 100 as an integer text.
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[i] == '9')
            kept[i--] = '0';
        if (i < 0) {
            kept.insert(kept.begin(), '1');
        } else {
            ++kept[i];
        }
    }
    while (kept.size() < 3)
        kept.insert(kept.begin(), '0');
    std::string out = kept.substr(0, kept.size() - 2);
    size_t lead = out.find_first_not_of('0');
    out = lead == std::string::npos ? "0" : out.substr(lead);
    out += separator;
    out += kept.substr(kept.size() - 2);
    return out;
}

char DecimalSeparator() {
    const std::lconv* conv = std::localeconv();
    return (conv && conv->decimal_point && *conv->decimal_point) ? *conv->decimal_point : '.';
}

}  // namespace

std::vector<std::string> SplitString(std::string_view delimiter, std::string_view text) {
    std::vector<std::string> parts;
    if (delimiter.empty()) {
        parts.emplace_back(text);
        return parts;
    }
    size_t start = 0;
    for (;;) {
        size_t at = text.find(delimiter, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, at - start));
        start = at + delimiter.size();
    }
}

std::string FormatFileSize(double bytes) {
    if (!(bytes >= 1)) {
        static const std::string unknown = codepage::Ansi("不详");
        return unknown;
    }
    const char separator = DecimalSeparator();
    if (bytes <= 1048575.0) {
        return TwoDecimals(bytes / 1024.0, separator) + "KB";
    }
    if (bytes <= 1073741823.0) {
        return TwoDecimals(bytes / 1048576.0, separator) + "MB";
    }
    return TwoDecimals(bytes / 1073741824.0, separator) + "GB";
}

}  // namespace lumio
