#pragma once

// scorebook's window: a tab per drill, the recording setting, CSV export and
// clearing the record. It reads the record on its loader thread, and again whenever
// a drill commits to it, which it learns from the file system: an idle window
// wakes for nothing.

#include "loader.h"
#include "places.h"
#include "report.h"

#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QComboBox;
class QFileSystemWatcher;
class QHBoxLayout;
class QLabel;
class QTabWidget;

namespace shell::qt {
class LineAnnouncer;
}

namespace scorebook {

class DrillTab;

class ScorebookWindow final : public QMainWindow {
    Q_OBJECT

public:
    // Shows the record of `places`, the user's own or one named on the command line.
    explicit ScorebookWindow(record::Places places, Shown shown = Shown::Own, QWidget* parent = nullptr);
    ~ScorebookWindow() override;

    // Where to export to, asked of the player; a test answers itself. An empty
    // answer exports nothing.
    std::function<QString(QString const& suggestion)> askExportPath;
    // Whether to clear the record, asked of the player.
    std::function<bool()> confirmClear;
    // The wall clock in milliseconds, which sets the days the charts end with.
    std::function<std::int64_t()> wallMs;

    // Reads the record again; only what changed when `onlyIfChanged`. The window
    // reads it first when it is first shown.
    void reload(bool onlyIfChanged = false);
    // Exports every attempt, or those of `program`, to a file the player names.
    void exportRecord(std::optional<std::string> program);
    void clearRecord();
    QString statusText() const;

signals:
    // The record has been read and shown.
    void shown();
    // An export has been written (or failed, as `message` says).
    void exported(QString message);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The steps of making the window, in order.
    void offerDialogs();
    QHBoxLayout* makeChoices(QWidget* central);
    void makeDrillTabs(QWidget* central);
    void addDrillShortcuts();
    void makeStatusBar();
    void makeFileMenu();
    void makeRecordMenu();
    void followChoices();
    void watchRecordFiles();
    void fitScreen();

    void apply(std::shared_ptr<Snapshot> const& snapshot, record::ReportRange const& range);
    // Lists what the record offers to choose from, keeping the choice shown.
    void showChoices(record::Choices const& choices);
    void choosePlace(int index);
    void chooseTrainee(int index);
    void watch();
    std::optional<std::string> currentProgram() const;
    void showStatus(QString const& text);

    record::Places places_;
    Shown shown_;
    QTabWidget* tabs_;
    std::vector<DrillTab*> drillTabs_;
    QComboBox* weeks_;
    QLabel* weeksLabel_;
    // The choice of place and of trainee in a host's record, hidden while there is
    // only one of them to choose.
    QComboBox* place_;
    QLabel* placeLabel_;
    QComboBox* trainee_;
    QLabel* traineeLabel_;
    // The places and trainees listed after the first entry, "All".
    std::vector<record::Place> placesListed_;
    std::vector<std::string> traineesListed_;
    record::Choice choice_;
    QLabel* status_;
    // Speaks the changes of the status, the weeks shown and an export's outcome.
    std::unique_ptr<shell::qt::LineAnnouncer> announcer_;
    QAction* recordAction_;
    QFileSystemWatcher* watcher_;
    QTimer settle_;
    bool loading_ = false;
    std::optional<bool> again_;
    bool stale_ = false;
    bool readOnce_ = false;
    // Declared last, so that its thread ends before the widgets it reports to go.
    std::unique_ptr<Loader> loader_;
};

} // namespace scorebook
