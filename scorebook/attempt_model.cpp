/*
 * Answers a Qt view's questions about a list of stored attempts, turning one attempt into a row of
 * texts. The view asks for the counts first, then for each cell by role. Cells are worded on
 * demand and not cached, so replacing the list is the only update needed.
 */
#include "attempt_model.h"

#include "wording.h"

namespace scorebook {

void AttemptModel::setAttempts(std::vector<record::StoredAttempt> attempts)
{
    // The reset pair must enclose the change: views drop their indexes and selection and ask for
    // the counts again.
    beginResetModel();
    attempts_ = std::move(attempts);
    endResetModel();
}

int AttemptModel::rowCount(QModelIndex const& parent) const
{
    // The table is flat, so a valid parent, which is a cell, has no children.
    return parent.isValid() ? 0 : static_cast<int>(attempts_.size());
}

int AttemptModel::columnCount(QModelIndex const& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AttemptModel::data(QModelIndex const& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    shell::Attempt const& attempt = attempts_[static_cast<std::size_t>(index.row())].attempt;
    // Alignment is answered before the display-role check below, which turns away the roles not
    // handled by then.
    if (role == Qt::TextAlignmentRole && (index.column() == Reaction || index.column() == Delay))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // A screen reader reads a cell with its column's name.
    if (role == Qt::AccessibleTextRole)
        return headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString() + ": " +
            data(index, Qt::DisplayRole).toString();
    if (role != Qt::DisplayRole)
        return {};
    auto text = [](std::string const& value) { return QString::fromStdString(value); };
    switch (index.column()) {
    case Time:
        return text(localTimeText(attempt.wallMs));
    case Attempt:
        return text(kindCaption(attempt.kind));
    case Outcome:
        return text(std::string(attempt.outcome.name));
    case Reaction:
        // An attempt without a reaction time leaves the cell empty instead of showing a zero.
        return attempt.reactionMs ? text(millisecondsText(*attempt.reactionMs)) : QString();
    case Detail:
        return text(detailOf(attempt));
    case Delay:
        return text(periodText(attempt.periodMs));
    case TimeOption:
        return attempt.timeOption ? QStringLiteral("on") : QString();
    case Nickname:
        return text(attempt.nickname);
    case Channel:
        return attempt.channel.empty() ? QString() : text(placeText({attempt.network, attempt.channel}));
    default:
        return {};
    }
}

QVariant AttemptModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The captions stand in the order of the Column enum; a new column needs its caption at the
    // same position.
    static char const* const captions[ColumnCount] = {
        "Time", "Attempt", "Outcome", "Reaction", "Detail", "Delay", "Time option", "Nickname", "Channel"};
    return section >= 0 && section < ColumnCount ? QString(captions[section]) : QVariant();
}

} // namespace scorebook
