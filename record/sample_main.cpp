// record_sample DATABASE COUNT [DAYS]: writes a made-up record of COUNT attempts
// over the last DAYS days (365 unless given) into DATABASE.

#include "sample.h"

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: record_sample DATABASE COUNT [DAYS]\n");
        return 2;
    }
    try {
        record::Store store = record::Store::open(argv[1]);
        auto const now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        record::fillSample(store, std::stoi(argv[2]), now, argc > 3 ? std::stoi(argv[3]) : 365);
    } catch (std::exception const& error) {
        std::fprintf(stderr, "record_sample: %s\n", error.what());
        return 1;
    }
    return 0;
}
