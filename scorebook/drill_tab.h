#pragma once

// One drill's page: the chart of its days, its personal bests, the latest session
// beside the usual, and its latest attempts.

#include "advice.h"
#include "attempt_model.h"
#include "report.h"

#include <QWidget>

class QChart;
class QChartView;
class QDateTimeAxis;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineSeries;
class QScatterSeries;
class QTableView;
class QTableWidget;
class QValueAxis;

namespace scorebook {

class DrillTab final : public QWidget {
public:
    explicit DrillTab(shell::DrillDescription const& drill, QWidget* parent = nullptr);

    void show(record::DrillReport const& report, record::ReportRange const& range);
    // Whether the latest attempts show where each was played: in a record of more
    // than one place.
    void showChannels(bool shown);
    // The coach's advice to `trainee`, or, with no advice, why there is none.
    struct Coaching {
        std::string trainee;
        std::optional<coach::Advice> advice;
        std::string why;
    };
    void showCoaching(Coaching const& coaching);

private:
    // The steps of making the page, in order.
    void styleSeries();
    void makeChart(QString const& kinds);
    void makeChartView(QString const& kinds);
    void makeBests(shell::DrillDescription const& drill);
    void makeSession();
    void makeCoach(shell::DrillDescription const& drill);
    void makeAttempts();
    void layOut();

    void showChart(record::DrillReport const& report, record::ReportRange const& range);
    void showBests(record::DrillReport const& report, std::int64_t nowMs);
    void showSessions(record::DrillReport const& report);

    QChart* chart_;
    QChartView* chartView_;
    QLineSeries* reaction_;
    QScatterSeries* reactionPoints_;
    QLineSeries* success_;
    QDateTimeAxis* days_;
    QValueAxis* milliseconds_;
    QValueAxis* percent_;
    QGroupBox* bestsBox_;
    QGroupBox* sessionBox_;
    QTableWidget* session_;
    shell::DrillDescription const& drill_;
    QGroupBox* coachBox_;
    QLabel* advice_;
    QTableWidget* spots_;
    QGroupBox* attemptsBox_;
    QTableView* attemptTable_;
    AttemptModel attempts_;
};

} // namespace scorebook
