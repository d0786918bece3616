#pragma once

// What the record's tests share: a fresh folder of their own, removed afterwards,
// and attempts with every field set.

#include "catch_description.h"
#include "record.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace record::testing {

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "practice-record-XXXXXX").string();
        // mkdtemp replaces the X characters in the buffer itself, so the string must be mutable;
        // when it returns null, path_ stays empty.
        if (char const* made = mkdtemp(pattern.data()))
            path_ = made;
    }
    ~TempFolder()
    {
        std::error_code error;
        // A folder that a test made read-only could not be emptied. The error_code overloads keep
        // a failure here from throwing out of the destructor.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, error);
        std::filesystem::remove_all(path_, error);
    }
    TempFolder(TempFolder const&) = delete;
    TempFolder& operator=(TempFolder const&) = delete;

    std::filesystem::path const& path() const { return path_; }
    std::filesystem::path operator/(std::string const& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline std::string contentsOf(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(std::filesystem::path const& path, std::string const& text)
{
    // The temporary stream closes at the end of this statement, so the text can be read back at
    // once.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// What takes the bests kept for each trainee in each place, and the counts of each
// place, out of a record of this version; and what then makes it one of version 7.
inline std::string const kWithoutVersion8 =
    "DROP TRIGGER attempts_bested; DROP TRIGGER attempts_unbested; DROP TRIGGER attempts_changed_best; "
    "DROP TRIGGER attempts_rebested; DROP TRIGGER attempts_counted_in_place; DROP TRIGGER attempts_uncounted_in_place; "
    "DROP TRIGGER attempts_recounted_in_place; DROP TABLE declared_bests; DROP TABLE trainee_bests; "
    "DROP TABLE place_kinds; ";
inline std::string const kBackToVersion7 = kWithoutVersion8 + "PRAGMA user_version = 7";

// What makes a record of this version one of version 5, before the batches of
// attempts that waited beside it and the summaries of each day.
inline std::string const kBackToVersion5 = kWithoutVersion8 +
    "DROP TRIGGER attempts_counted_by_day; DROP TRIGGER attempts_uncounted_by_day; "
    "DROP TRIGGER attempts_recounted_by_day; DROP TABLE place_day_buckets; DROP TABLE place_day_reactions; "
    "DROP TABLE trainee_day_buckets; DROP TABLE trainee_day_reactions; DROP TABLE kept_batches; "
    "PRAGMA user_version = 5";

// A follow at `wallMs` with the given reaction time.
inline shell::Attempt follow(std::int64_t wallMs, int reactionMs, bool followed = true)
{
    return {.kind = catchdrill::kFollow,
        .outcome = followed ? catchdrill::outcomes::kFollowed : catchdrill::outcomes::kMissed,
        .reactionMs = reactionMs,
        .move = "::up::",
        .wallMs = wallMs,
        .periodMs = 2000,
        .nickname = "NickName"};
}

} // namespace record::testing
