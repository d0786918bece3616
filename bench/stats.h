#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// The median of `values`, or 0 when there are none.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    std::size_t const middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline double largest(std::vector<double> const& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// "name count median largest sample..." on one line, microseconds.
inline void printSamples(std::string const& name, std::vector<double> const& us)
{
    std::printf("%s %zu %.3f %.3f", name.c_str(), us.size(), median(us), largest(us));
    for (double value : us)
        std::printf(" %.3f", value);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace bench
