#pragma once

// The coach as a window's pace: a Pacer over the trainee's attempts as the record
// holds them, made afresh for each trainee whose attempts the window hands on, as a
// host passes the turn. The record may be read on another thread: the pace then
// follows the trainee from the moment their attempts arrive.

#include "pace_setter.h"
#include "pacer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace coach {

class AutoPace final : public shell::PaceSetter {
public:
    // Reads `trainee`'s attempts of the drill from the record, oldest first, and hands
    // them to `done`, at once or later on the thread that asked.
    using Done = std::function<void(std::vector<shell::Attempt> attempts)>;
    using History = std::function<void(std::string const& trainee, Done done)>;

    AutoPace(shell::DrillDescription const& drill, History history);
    ~AutoPace() override;

    int begin(std::string const& trainee, int currentMs) override;
    int after(shell::Attempt const& attempt, int currentMs) override;

    // Whether `a` and `b` name one trainee, as the record tells them apart: whatever
    // the case of their letters.
    static bool sameTrainee(std::string_view a, std::string_view b);

private:
    struct Reading;

    shell::DrillDescription const& drill_;
    History history_;
    std::string trainee_;
    std::optional<Pacer> pacer_;
    // The attempts made while the trainee's record is read, counted once it is.
    std::vector<shell::Attempt> waiting_;
    int currentMs_ = 0;
    // The read under way; one that a later begin() replaced, or that outlives the
    // pace, is dropped.
    std::shared_ptr<Reading> reading_;
};

} // namespace coach
