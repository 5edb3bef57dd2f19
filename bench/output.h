// The JSON lines of the benchmark: one per measurement, one per goal.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host.h"

namespace bench {

// Collects key and value pairs as JSON text and prints them as one object when the Line is
// destroyed. A chain on a temporary therefore comes out whole at the end of its statement, while
// Goal's named Line prints as Goal returns. Median reduces a set of samples to the one number such
// a line reports.
class Line {
public:
    explicit Line(const char *measure) { Str("variant", VariantName()).Str("measure", measure); }
    Line &Str(const char *key, const std::string &value) {
        Key(key);
        text_ += '"' + value + '"';
        return *this;
    }
    Line &Num(const char *key, double value) {
        char buf[64];
        // Whole values print in full (1500000, not 1.5e+06); others keep four significant digits,
        // so 2.34567 gives 2.346.
        std::snprintf(buf, sizeof buf, value == static_cast<double>(static_cast<long long>(value)) ? "%.0f" : "%.4g",
                      value);
        Key(key);
        text_ += buf;
        return *this;
    }
    Line &Bool(const char *key, bool value) {
        Key(key);
        text_ += value ? "true" : "false";
        return *this;
    }
    ~Line() {
        std::printf("{%s}\n", text_.c_str());
        std::fflush(stdout);
    }

private:
    void Key(const char *key) {
        if (!text_.empty()) text_ += ',';
        text_ += '"' + std::string(key) + "\":";
    }
    std::string text_;
};

inline void Goal(const char *name, double value, const char *relation, double bound, const std::string &detail = "") {
    // A relation other than "<=" is tested as ">=".
    const bool met = std::strcmp(relation, "<=") == 0 ? value <= bound : value >= bound;
    Line l("goal");
    l.Str("goal", name).Num("value", value).Str("relation", relation).Num("bound", bound).Bool("met", met);
    if (!detail.empty()) l.Str("detail", detail);
}

inline uint64_t Median(std::vector<uint64_t> v) {
    std::sort(v.begin(), v.end());
    // An even count takes the upper middle: 1, 2, 3, 4 gives 3.
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace bench
