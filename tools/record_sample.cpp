// record_sample [--host] DATABASE COUNT [DAYS]: writes a made-up record of COUNT
// attempts over the last DAYS days (365 unless given) into DATABASE; with --host, a
// host's record, played in six channels on two networks by twelve trainees.

#include "drill_list.h"
#include "sample.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    record::SampleCommunity community;
    if (argc > 1 && std::strcmp(argv[1], "--host") == 0) {
        community = {.networks = 2, .channels = 6, .trainees = 12};
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: record_sample [--host] DATABASE COUNT [DAYS]\n");
        return 2;
    }
    try {
        record::Store store = record::Store::open(argv[1], practice::drills());
        auto const now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        record::fillSample(
            store, std::stoi(argv[2]), now, argc > 3 ? std::stoi(argv[3]) : 365, practice::drills(), community);
    } catch (std::exception const& error) {
        std::fprintf(stderr, "record_sample: %s\n", error.what());
        return 1;
    }
    return 0;
}
