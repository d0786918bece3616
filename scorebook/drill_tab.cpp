/*
 * Builds the tab of one drill and fills it from reports: a chart per day, the personal bests, the
 * session beside earlier ones, the coach's advice and the latest attempts. The constructor makes
 * the widgets once; show() and showCoaching() then only replace what they hold, independently of
 * each other, and can be called again for each new report. Several figures are written twice, once
 * for the eye and once as accessible text, and both must change together. The bests are found
 * again by object name, so makeBests() and showBests() must number them alike.
 */
#include "drill_tab.h"

#include "wording.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTableView>
#include <QTableWidget>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace scorebook {

namespace {

QString qText(std::string const& text)
{
    return QString::fromStdString(text);
}

std::string dayText(record::Day day)
{
    // A date with a four-digit year, such as 2024-03-05, takes 10 characters and the closing null,
    // which fit in 16.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
        static_cast<unsigned>(day.day()));
    return text;
}

// A day's point sits at its local noon, under its label.
qreal noonOf(record::Day day)
{
    // Twelve hours are 43,200,000 ms. The axis in showChart() runs from midnight to midnight, so a
    // point in the middle of its day stays clear of both edges, even for the first day and for
    // today.
    return static_cast<qreal>(record::startOfLocalDay(day) + 12 * 3600 * 1000);
}

// "1349 ms, on 24 December", as a screen reader reads a best; the year only when
// it is not this one.
QString spokenBest(record::Best const& best, std::int64_t nowMs)
{
    // The best must have a value, since it is read here without a test; showBests() deals with an
    // empty one before it calls this.
    QString text = QString::number(best.value->value);
    if (!best.kind.unit.empty())
        text += " " + qText(std::string(best.kind.unit));
    QDate const day = QDateTime::fromMSecsSinceEpoch(best.value->wallMs).date();
    bool const thisYear = day.year() == QDateTime::fromMSecsSinceEpoch(nowMs).date().year();
    return text + ", on " + day.toString(thisYear ? "d MMMM" : "d MMMM yyyy");
}

// A cell that a screen reader reads with its row's and its column's names.
QTableWidgetItem* namedCell(QString const& row, QString const& column, QString const& value)
{
    auto* cell = new QTableWidgetItem(value);
    // Row "Median reaction", column "usual" and value "850 ms" are read as "Median reaction,
    // usual: 850 ms". The cell has no owner until the caller puts it into a table, which then
    // deletes it.
    cell->setData(Qt::AccessibleTextRole, row + ", " + column + ": " + value);
    return cell;
}

} // namespace

// The series and axes start without a parent; makeChart() gives them to the chart, and
// makeChartView() gives the chart to its view. The order of the calls matters: the series exist
// before they are styled and added, and layOut() comes after the boxes it places have been made.
DrillTab::DrillTab(shell::DrillDescription const& drill, QWidget* parent)
    : QWidget(parent), chart_(new QChart), reaction_(new QLineSeries), reactionPoints_(new QScatterSeries),
      success_(new QLineSeries), days_(new QDateTimeAxis), milliseconds_(new QValueAxis), percent_(new QValueAxis),
      drill_(drill)
{
    setObjectName(QString::fromUtf8(drill.program.data(), static_cast<qsizetype>(drill.program.size())));

    // The drill must describe at least one kind, as front() of an empty list is undefined. The
    // first kind alone names the chart.
    QString const kinds = qText(std::string(drill.kinds.front().plural)).toLower();
    styleSeries();
    makeChart(kinds);
    makeChartView(kinds);
    makeBests(drill);
    makeSession();
    makeCoach(drill);
    makeAttempts();
    layOut();
    // Each call puts its second widget right after its first, so the three calls chain: session,
    // advice, spots, attempts.
    setTabOrder(session_, advice_);
    setTabOrder(advice_, spots_);
    setTabOrder(spots_, attemptTable_);
}

// The chart's lines: the median reaction, its points, and the success rate dashed.
void DrillTab::styleSeries()
{
    reaction_->setName("Median reaction time");
    reaction_->setObjectName("reaction");
    reactionPoints_->setMarkerSize(7);
    reactionPoints_->setObjectName("reactionPoints");
    success_->setName("Success rate");
    success_->setObjectName("success");
    // pen() returns a copy, so the changes to it show only once setPen() hands it back.
    QPen dashed = success_->pen();
    dashed.setStyle(Qt::DashLine);
    dashed.setWidth(2);
    dashed.setColor(QColor(0xc9, 0xa2, 0x27));
    success_->setPen(dashed);
    // A day alone makes no line: its point shows it.
    success_->setPointsVisible(true);
}

void DrillTab::makeChart(QString const& kinds)
{
    // The series go in first: the legend has a marker only for a series of the chart, and an axis
    // can be attached only when both it and the series belong to the same chart. The chart owns
    // them from then on.
    chart_->addSeries(reaction_);
    chart_->addSeries(reactionPoints_);
    chart_->addSeries(success_);
    chart_->legend()->setAlignment(Qt::AlignBottom);
    // The points only mark the days of the line; the legend names each line once.
    chart_->legend()->markers(reactionPoints_).front()->setVisible(false);
    chart_->setTitle("Median reaction time and success rate of " + kinds + " per day");
    days_->setFormat("d MMM");
    days_->setTickCount(7);
    milliseconds_->setTitleText("ms");
    milliseconds_->setLabelFormat("%d");
    percent_->setTitleText("% success");
    percent_->setRange(0, 100);
    percent_->setLabelFormat("%d");
    chart_->addAxis(days_, Qt::AlignBottom);
    chart_->addAxis(milliseconds_, Qt::AlignLeft);
    chart_->addAxis(percent_, Qt::AlignRight);
    for (QAbstractSeries* series : std::initializer_list<QAbstractSeries*>{reaction_, reactionPoints_, success_})
        series->attachAxis(days_);
    // Reactions are measured on the left scale in milliseconds, successes on the right one in
    // percent. The points need the same scale as their line, or they would drift off it.
    reaction_->attachAxis(milliseconds_);
    reactionPoints_->attachAxis(milliseconds_);
    success_->attachAxis(percent_);
    // The chart's theme colours a series as it is added, so the line's colour is copied to its
    // points only now.
    reactionPoints_->setColor(reaction_->color());
    reactionPoints_->setBorderColor(reaction_->color());
}

void DrillTab::makeChartView(QString const& kinds)
{
    chartView_ = new QChartView(chart_, this);
    chartView_->setObjectName("chart");
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumSize(420, 260);
    chartView_->setAccessibleName("Chart of " + kinds + " per day");
}

void DrillTab::makeBests(shell::DrillDescription const& drill)
{
    bestsBox_ = new QGroupBox("Personal bests", this);
    bestsBox_->setObjectName("bests");
    // A grid rather than a form: a form's caption labels its value for a screen
    // reader, which then reads the caption and the value's name, the caption twice.
    auto* bests = new QGridLayout(bestsBox_);
    bests->setColumnStretch(1, 1);
    // The labels are named best0, best1 and so on in the drill's order. showBests() looks them up
    // by the place of each best in the report, so the report must keep that order.
    int index = 0;
    for (record::BestKind const& best : drill.bests) {
        auto* value = new QLabel("-", bestsBox_);
        value->setObjectName(QString("best%1").arg(index++));
        value->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        // Tab reaches each best, and a screen reader reads its value with its name.
        value->setFocusPolicy(Qt::StrongFocus);
        QString const label = QString::fromUtf8(best.label.data(), static_cast<qsizetype>(best.label.size()));
        value->setAccessibleName(label);
        // The row is read once for both widgets, because adding the caption raises the count and
        // would push the value one row down. An empty grid already counts one row, so the first
        // best lands in row 1.
        int const row = bests->rowCount();
        bests->addWidget(new QLabel(label + ":", bestsBox_), row, 0);
        bests->addWidget(value, row, 1);
    }
}

void DrillTab::makeSession()
{
    sessionBox_ = new QGroupBox("This session beside the usual", this);
    session_ = new QTableWidget(sessionBox_);
    session_->setObjectName("session");
    session_->setAccessibleName("This session beside the usual");
    session_->setColumnCount(2);
    session_->setHorizontalHeaderLabels({"This session", "Usual"});
    session_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the next control; the arrow keys move among the cells.
    session_->setTabKeyNavigation(false);
    session_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Rows that the user cannot resize keep the height that showSessions() adds up for the table.
    session_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    session_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    auto* sessionLayout = new QVBoxLayout(sessionBox_);
    sessionLayout->addWidget(session_);
}

void DrillTab::makeCoach(shell::DrillDescription const& drill)
{
    coachBox_ = new QGroupBox("Coach", this);
    coachBox_->setObjectName("coach");
    advice_ = new QLabel("-", coachBox_);
    advice_->setObjectName("advice");
    advice_->setWordWrap(true);
    advice_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    // Tab reaches the advice, which a screen reader reads whole, as it reads a best.
    advice_->setFocusPolicy(Qt::StrongFocus);
    spots_ = new QTableWidget(coachBox_);
    spots_->setObjectName("spots");
    QString const spotsCaption = qText(std::string(drill.weakSpots.plural));
    // Only the first letter is raised: "weak hands" becomes "Weak hands". A drill without a plural
    // gets the general name.
    spots_->setAccessibleName(
        spotsCaption.isEmpty() ? "Weak spots" : spotsCaption.left(1).toUpper() + spotsCaption.mid(1));
    QString const succeeded =
        drill.weakSpots.success.empty() ? QString("Succeeded") : qText(std::string(drill.weakSpots.success));
    // showCoaching() writes five values into each row, in the order of these headings; a column
    // added here needs a value there, in both of its branches.
    spots_->setColumnCount(5);
    spots_->setHorizontalHeaderLabels(
        {"Attempts", succeeded.left(1).toUpper() + succeeded.mid(1), "Median reaction", "Slow", "Wrong"});
    spots_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    spots_->setTabKeyNavigation(false);
    spots_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    spots_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    spots_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // What slow and wrong mean in this drill, for the eye and for a screen reader.
    if (!drill.weakSpots.spots.empty()) {
        QString const meaning = "Slow: " + qText(std::string(drill.weakSpots.slowMeans)) +
            ". Wrong: " + qText(std::string(drill.weakSpots.wrongMeans)) + ".";
        spots_->setAccessibleDescription(meaning);
        spots_->setToolTip(meaning);
    }
    // A drill that describes no spots shows the advice alone.
    spots_->setVisible(!drill.weakSpots.spots.empty());
    auto* coachLayout = new QVBoxLayout(coachBox_);
    coachLayout->addWidget(advice_);
    coachLayout->addWidget(spots_);
}

void DrillTab::makeAttempts()
{
    attemptsBox_ = new QGroupBox("Latest attempts", this);
    attemptTable_ = new QTableView(attemptsBox_);
    attemptTable_->setObjectName("attempts");
    attemptTable_->setAccessibleName("Latest attempts");
    // The view does not own the model, which is a member of the tab. It must be set before
    // showChannels() below, since a column can be hidden only once the header has it.
    attemptTable_->setModel(&attempts_);
    attemptTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    attemptTable_->setTabKeyNavigation(false);
    attemptTable_->setAlternatingRowColors(true);
    attemptTable_->verticalHeader()->hide();
    attemptTable_->horizontalHeader()->setStretchLastSection(true);
    attemptTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    showChannels(false);
    auto* attemptsLayout = new QVBoxLayout(attemptsBox_);
    attemptsLayout->addWidget(attemptTable_);
}

// The chart beside the bests, the session and the coach, and the latest attempts below.
void DrillTab::layOut()
{
    // The stretch at the end takes the spare height, so the three boxes stay together at the top.
    auto* side = new QVBoxLayout;
    side->addWidget(bestsBox_);
    side->addWidget(sessionBox_);
    side->addWidget(coachBox_);
    side->addStretch(1);
    auto* layout = new QGridLayout(this);
    layout->addWidget(chartView_, 0, 0);
    layout->addLayout(side, 0, 1);
    // The attempts span both columns below the chart and the side boxes. Spare width is shared 3
    // to 2 between the columns, and spare height 3 to 2 between the rows.
    layout->addWidget(attemptsBox_, 1, 0, 1, 2);
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 2);
    layout->setRowStretch(0, 3);
    layout->setRowStretch(1, 2);
}

// The chart and the bests get the same moment as now, so the last day of the axis and the year
// left out of a spoken date agree. The columns are fitted last, when the new attempts are in the
// model.
void DrillTab::show(record::DrillReport const& report, record::ReportRange const& range)
{
    showChart(report, range);
    showBests(report, range.nowMs);
    showSessions(report);
    attempts_.setAttempts(report.latest);
    attemptTable_->resizeColumnsToContents();
}

// Without advice the reason takes its place and the table is emptied, so that no figures of an
// earlier trainee or report stay behind. With advice, title, text and rows are all written anew.
void DrillTab::showCoaching(Coaching const& coaching)
{
    // This drops the cells but keeps the headings, which are read again further down.
    spots_->clearContents();
    if (!coaching.advice) {
        coachBox_->setTitle("Coach");
        advice_->setText(qText(coaching.why));
        advice_->setAccessibleName("Coach: " + qText(coaching.why));
        spots_->setRowCount(0);
        // With no rows, the height is that of the headings and the frame alone.
        spots_->setFixedHeight(spots_->horizontalHeader()->height() + 2 * spots_->frameWidth());
        return;
    }
    coach::Advice const& advice = *coaching.advice;
    QString const title = "Coach of " + qText(coaching.trainee) + ", over the latest " +
        qText(coach::attemptsText(drill_, advice.attempts));
    coachBox_->setTitle(title);
    std::string text = coach::weakestText(drill_, advice);
    std::string const pace = coach::paceText(drill_, advice);
    // The line break comes only between two texts; when one is empty the other stands alone,
    // without a blank line.
    if (!pace.empty())
        text += (text.empty() ? "" : "\n") + pace;
    advice_->setText(qText(text));
    advice_->setAccessibleName(title + ". " + qText(text).replace('\n', ' '));

    QStringList rows;
    for (coach::SpotFigures const& spot : advice.spots)
        rows << qText(spot.spot);
    // The count comes before the labels, as labels are set only for rows that exist.
    spots_->setRowCount(static_cast<int>(rows.size()));
    spots_->setVerticalHeaderLabels(rows);
    // The names come from the headings themselves, so the spoken cells follow a drill that has its
    // own word for success.
    QStringList columns;
    for (int column = 0; column < spots_->columnCount(); ++column)
        columns << spots_->horizontalHeaderItem(column)->text().toLower();
    for (int row = 0; row < rows.size(); ++row) {
        coach::SpotFigures const& spot = advice.spots[static_cast<std::size_t>(row)];
        QStringList values{QString::number(spot.attempts)};
        // A spot without enough attempts shows its count, a note and three dashes. Both branches
        // make five values, one for each column, so no cell is left empty.
        if (spot.enough())
            values << qText(coach::percentText(spot.successes, spot.attempts))
                   << qText(millisecondsText(spot.medianReactionMs)) << QString::number(spot.slow)
                   << QString::number(spot.wrong);
        else
            values << "not enough yet"
                   << "-"
                   << "-"
                   << "-";
        for (int column = 0; column < values.size(); ++column)
            spots_->setItem(row, column, namedCell(rows[row], columns[column], values[column]));
    }
    // With headings of 24 pixels, four rows of 30 and a frame of 1, the table becomes 24 + 120 + 2
    // = 146 pixels high. The frame counts twice, for top and bottom.
    spots_->setFixedHeight(
        spots_->horizontalHeader()->height() + spots_->verticalHeader()->length() + 2 * spots_->frameWidth());
}

// Only the view hides the column; the model keeps it, so showing it again needs no new report.
void DrillTab::showChannels(bool shown)
{
    attemptTable_->setColumnHidden(AttemptModel::Channel, !shown);
}

void DrillTab::showChart(record::DrillReport const& report, record::ReportRange const& range)
{
    // The two lists may differ in length, since a day can have a success rate but no median
    // reaction.
    QList<QPointF> reactions;
    QList<QPointF> successes;
    double highest = 0;
    for (record::DayFigures const& day : report.days) {
        qreal const x = noonOf(day.day);
        // A day without a median adds no point, and the line runs straight between its neighbours.
        // If no day has one, `highest` stays 0.
        if (day.medianReactionMs) {
            reactions.append({x, *day.medianReactionMs});
            highest = std::max(highest, *day.medianReactionMs);
        }
        // The test prevents a division by zero, and 100.0 makes the division a fractional one: 3
        // of 8 gives 37.5.
        if (day.attempts > 0)
            successes.append({x, 100.0 * day.successes / day.attempts});
    }
    // Line and points take the same list, so each point lies on the line.
    reaction_->replace(reactions);
    reactionPoints_->replace(reactions);
    success_->replace(successes);

    // The axis starts with the first day of the range, whether or not it has attempts, and ends at
    // the midnight after today, so that today's point fits. Adding the day through sys_days
    // carries over the end of a month or year.
    record::Day const today = record::localDayOf(range.nowMs);
    record::Day const first = record::localDayOf(record::rangeStart(range.nowMs, range.weeks));
    days_->setRange(QDateTime::fromMSecsSinceEpoch(record::startOfLocalDay(first)),
        QDateTime::fromMSecsSinceEpoch(record::startOfLocalDay(std::chrono::sys_days(today) + std::chrono::days(1))));
    // Round the scale up to whole steps so that its labels read easily.
    double const step = highest > 4000 ? 1000 : highest > 2000 ? 500 : highest > 800 ? 250 : 100;
    // A tenth of headroom is added before rounding up, and the scale has at least four steps. A
    // highest of 950 takes steps of 250: 1045 / 250 is 4.18, rounded up to 5, so the top is 1250.
    // With no reactions the top is 4 * 100 = 400.
    double const top = std::max(4 * step, std::ceil(highest * 1.1 / step) * step);
    milliseconds_->setRange(0, top);
    // Ticks count both ends of the scale: 1250 / 250 + 1 = 6, from 0 to 1250.
    milliseconds_->setTickCount(static_cast<int>(top / step) + 1);

    QString description;
    if (report.days.empty()) {
        description = "No attempts in the last " + QString::number(range.weeks) + " weeks.";
    } else {
        // The last entry is taken as the latest day, so the report must list its days in order.
        record::DayFigures const& last = report.days.back();
        // The last arg() fills %3 to %6 in one pass, so a percent sign inside one of those texts
        // is not mistaken for a place to fill.
        description = QString("%1 days with attempts in the last %2 weeks. Latest, %3: median %4, %5 of %6.")
                          .arg(report.days.size())
                          .arg(range.weeks)
                          .arg(qText(dayText(last.day)), qText(millisecondsText(last.medianReactionMs)),
                              qText(rateText(last.successes, last.attempts)), QString::number(last.attempts));
    }
    chartView_->setAccessibleDescription(description);
    chartView_->setToolTip(description);
}

void DrillTab::showBests(record::DrillReport const& report, std::int64_t nowMs)
{
    for (std::size_t i = 0; i < report.bests.size(); ++i) {
        // A best for which makeBests() made no label is passed over.
        auto* label = findChild<QLabel*>(QString("best%1").arg(i));
        if (!label)
            continue;
        record::Best const& best = report.bests[i];
        // A screen reader reads the best whole, name, value and day, as one name.
        QString const name = QString::fromUtf8(best.kind.label.data(), static_cast<qsizetype>(best.kind.label.size()));
        if (!best.value) {
            label->setText("-");
            label->setAccessibleName(name + ", none yet");
            continue;
        }
        label->setText(qText(bestText(best)));
        label->setAccessibleName(name + ", " + spokenBest(best, nowMs));
    }
}

void DrillTab::showSessions(record::DrillReport const& report)
{
    session_->clearContents();
    QStringList rows;
    // `rows` and `cells` grow in step, one pair of cells for each row name, because the loop below
    // reads both by the same index.
    std::vector<std::pair<QString, QString>> cells;
    for (record::KindComparison const& kind : report.sessions) {
        QString const name = qText(kindsCaption(kind.kind));
        rows << name;
        cells.push_back({QString::number(kind.latest.attempts), qText(perSessionText(kind.usualAttemptsPerSession))});
        rows << name + " succeeded";
        cells.push_back({qText(rateText(kind.latest.successes, kind.latest.attempts)),
            qText(rateText(kind.usual.successes, kind.usual.attempts))});
        // One median on either side is enough for the row. Each kind thus gives two rows or three:
        // two kinds, only one of them with reactions, give five.
        if (kind.latest.medianReactionMs || kind.usual.medianReactionMs) {
            rows << "Median reaction";
            cells.push_back({qText(millisecondsText(kind.latest.medianReactionMs)),
                qText(millisecondsText(kind.usual.medianReactionMs))});
        }
    }
    session_->setRowCount(static_cast<int>(rows.size()));
    session_->setVerticalHeaderLabels(rows);
    for (int row = 0; row < rows.size(); ++row) {
        auto const& [latest, usual] = cells[static_cast<std::size_t>(row)];
        session_->setItem(row, 0, namedCell(rows[row], "this session", latest));
        session_->setItem(row, 1, namedCell(rows[row], "usual", usual));
    }
    // As tall as its rows, so that no empty row shows below them.
    session_->setFixedHeight(
        session_->horizontalHeader()->height() + session_->verticalHeader()->length() + 2 * session_->frameWidth());
    // This stands when the report has no latest session. Otherwise the caption gives the first 16
    // characters of the start time and how many sessions are compared, with words of its own for a
    // single one: "beside the one before it".
    QString caption = "This session beside the usual";
    if (report.latestSession)
        caption = QString("Session of %1 beside the %2")
                      .arg(qText(localTimeText(report.latestSession->startedMs).substr(0, 16)),
                          report.earlierSessions == 1
                              ? QString("one before it")
                              : QString::fromStdString(countText(report.earlierSessions)) + " sessions before it");
    sessionBox_->setTitle(caption);
    session_->setAccessibleDescription(caption);
}

} // namespace scorebook
