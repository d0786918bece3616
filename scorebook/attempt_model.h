/*
 * Holds its own copy of the attempts and shows them in the order given, without sorting. Changes
 * go through setAttempts, which replaces the whole list.
 */
#pragma once

// The latest attempts of a drill as a table, the newest first.

#include "store.h"

#include <QAbstractTableModel>

#include <vector>

namespace scorebook {

class AttemptModel final : public QAbstractTableModel {
public:
    // The values are the column positions in the view, counted from 0, so ColumnCount must stay
    // last to equal their number.
    enum Column { Time, Attempt, Outcome, Reaction, Detail, Delay, TimeOption, Nickname, Channel, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setAttempts(std::vector<record::StoredAttempt> attempts);
    std::vector<record::StoredAttempt> const& attempts() const { return attempts_; }

    int rowCount(QModelIndex const& parent = {}) const override;
    int columnCount(QModelIndex const& parent = {}) const override;
    QVariant data(QModelIndex const& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<record::StoredAttempt> attempts_;
};

} // namespace scorebook
