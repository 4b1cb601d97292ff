#pragma once
// A program against its floor, run by run: each run measures both under the
// same conditions, so that a change of the machine's load meets both sides;
// what counts is the ratio of each run, their median and their range.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Vergleich {
    std::vector<double> programm, boden;

    void lauf(double p, double b) {
        programm.push_back(p);
        boden.push_back(b);
    }
    std::vector<double> faktoren() const {
        std::vector<double> f;
        for (size_t i = 0; i < programm.size() && i < boden.size(); ++i)
            f.push_back(boden[i] > 0 ? programm[i] / boden[i] : 0);
        return f;
    }
    double faktor() const { return median(faktoren()); }
    double kleinster() const {
        const std::vector<double> f = faktoren();
        return f.empty() ? 0 : *std::min_element(f.begin(), f.end());
    }
    double groesster() const {
        const std::vector<double> f = faktoren();
        return f.empty() ? 0 : *std::max_element(f.begin(), f.end());
    }
    // One line: the medians of both sides in ms, the median ratio and its
    // range over the runs, marked "!" above `grenze`.
    void zeile(const char* was, double grenze) const {
        const double f = faktor();
        std::printf("%-44s %10.1f %10.1f %7.2f%s %5.2f-%-5.2f %3zu\n", was, median(programm) * 1000,
                    median(boden) * 1000, f, f <= grenze ? " " : "!", kleinster(), groesster(), programm.size());
    }
};

inline void kopf(const char* programm, const char* boden) {
    std::printf("%-44s %10s %10s %8s %11s %3s\n", "", programm, boden, "Faktor", "Bereich", "n");
}

// A number from the environment (BENCH_LAEUFE=9 …), else the default.
inline int zahl(const char* name, int vorgabe) {
    const char* w = std::getenv(name);
    const int n = w ? std::atoi(w) : 0;
    return n > 0 ? n : vorgabe;
}

}  // namespace bench
