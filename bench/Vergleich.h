#pragma once
// A program against its floor, run by run: each run measures both under the
// same conditions, so that a change of the machine's load meets both sides;
// what counts is the ratio of each run, their median and their range.
#include <algorithm>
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
};

}  // namespace bench
