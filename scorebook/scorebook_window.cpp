/*
 * Builds the main window and keeps it in step with the practice record. The record is read,
 * exported and cleared by jobs on the loader's thread, whose results come back as queued calls, so
 * that only the user-interface thread touches the widgets. Changed files, new choices and
 * refreshes lead to reload(), which has a snapshot read and handed to apply(), where pages, boxes
 * and status are filled. One reading is under way at a time, and requests made meanwhile are
 * merged into one that follows it.
 */
#include "scorebook_window.h"

#include "opening.h"

#include "csv_command.h"
#include "drill_list.h"
#include "drill_tab.h"
#include "qt/announcer.h"
#include "settings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <chrono>
#include <fstream>

namespace scorebook {

namespace {

// A box is read as the entry chosen, and Orca reads a box by its label: the label's
// name carries the entry too, since Qt tells no value of a box.
void nameByChoice(QLabel* label, QComboBox* box)
{
    box->setAccessibleName(box->currentText());
    // remove() works on the copy that text() returns, so the label keeps its mnemonic: "&Show:"
    // beside "the last 12 weeks" is named "Show: the last 12 weeks".
    label->setAccessibleName(label->text().remove('&') + " " + box->currentText());
}

std::int64_t systemWallMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

constexpr int kWeekChoices[] = {4, 12, 26, 52};

} // namespace

// loader_ is built from places_, since the parameter has been moved from by then, so places_ has
// to be declared before loader_. The steps lean on each other: the shortcuts count the tabs, and
// followChoices() comes after the boxes are first filled. No attempt is read here; the first
// showEvent() starts that.
ScorebookWindow::ScorebookWindow(record::Places places, Shown shown, QWidget* parent)
    : QMainWindow(parent), places_(std::move(places)), shown_(shown), loader_(std::make_unique<Loader>(places_, shown))
{
    setObjectName("Scorebook");
    setWindowTitle("Scorebook");
    wallMs = systemWallMs;
    offerDialogs();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(makeChoices(central));
    makeDrillTabs(central);
    layout->addWidget(tabs_, 1);
    addDrillShortcuts();
    setCentralWidget(central);
    setTabOrder(weeks_, place_);
    setTabOrder(place_, trainee_);
    setTabOrder(trainee_, tabs_);
    makeStatusBar();
    makeFileMenu();
    makeRecordMenu();
    followChoices();
    watchRecordFiles();
    fitScreen();
    tabs_->tabBar()->setFocus();
}

// The questions the window asks, which the tests answer in its place.
void ScorebookWindow::offerDialogs()
{
    askExportPath = [this](QString const& suggestion) {
        return QFileDialog::getSaveFileName(this, "Export the record", suggestion, "CSV files (*.csv)");
    };
    confirmClear = [this] {
        return QMessageBox::question(this, "Clear the record",
                   "Forget every attempt of every drill? This cannot be undone; export the record first to keep "
                   "a copy.",
                   QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Yes;
    };
}

// The weeks shown, and a host's record's channel and trainee.
QHBoxLayout* ScorebookWindow::makeChoices(QWidget* central)
{
    auto* top = new QHBoxLayout;
    weeks_ = new QComboBox(central);
    weeks_->setObjectName("weeks");
    // Each entry carries its number as data; reload() takes the range from there, not from the
    // text.
    for (int weeks : kWeekChoices)
        weeks_->addItem(QString("the last %1 weeks").arg(weeks), weeks);
    weeks_->setCurrentIndex(1);
    weeksLabel_ = new QLabel("&Show:", central);
    weeksLabel_->setBuddy(weeks_);
    nameByChoice(weeksLabel_, weeks_);
    top->addWidget(weeksLabel_);
    top->addWidget(weeks_);
    // A host's record: the attempts of one channel, of one trainee, or of both.
    place_ = new QComboBox(central);
    place_->setObjectName("place");
    // The lists arrive with a later reading; by its default policy the box would keep the width it
    // had when first shown, with "All channels" alone.
    place_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    placeLabel_ = new QLabel("&Channel:", central);
    placeLabel_->setBuddy(place_);
    trainee_ = new QComboBox(central);
    trainee_->setObjectName("trainee");
    trainee_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    traineeLabel_ = new QLabel("T&rainee:", central);
    traineeLabel_->setBuddy(trainee_);
    // With no lists yet, this gives both boxes their first entry and hides them; the boxes and
    // their labels have to exist by now.
    showChoices({});
    top->addSpacing(16);
    top->addWidget(placeLabel_);
    top->addWidget(place_);
    top->addSpacing(16);
    top->addWidget(traineeLabel_);
    top->addWidget(trainee_);
    top->addStretch(1);
    return top;
}

// Tab i, drillTabs_[i] and practice::drills()[i] are the same drill; apply() and currentProgram()
// rely on that shared index, so no other page may be put among the tabs.
void ScorebookWindow::makeDrillTabs(QWidget* central)
{
    tabs_ = new QTabWidget(central);
    tabs_->setObjectName("drills");
    tabs_->setAccessibleName("Drills");
    for (shell::DrillDescription const* drill : practice::drills()) {
        auto* tab = new DrillTab(*drill, tabs_);
        drillTabs_.push_back(tab);
        tabs_->addTab(tab, QString::fromStdString(drillCaption(*drill)));
    }
}

void ScorebookWindow::addDrillShortcuts()
{
    // Alt+1 to Alt+4 open a drill's page from anywhere in the window.
    for (int i = 0; i < tabs_->count(); ++i) {
        // The action sits in no menu, so it has to be added to the window itself for its shortcut
        // to work. For i = 0 the key is Alt+1.
        auto* open = new QAction(this);
        open->setShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(Qt::Key_1 + i)));
        connect(open, &QAction::triggered, this, [this, i] { tabs_->setCurrentIndex(i); });
        addAction(open);
        tabs_->setTabToolTip(i, QString("Alt+%1").arg(i + 1));
    }
}

void ScorebookWindow::makeStatusBar()
{
    status_ = new QLabel("Reading the record…", this);
    status_->setObjectName("status");
    status_->setAccessibleName(status_->text());
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    statusBar()->addWidget(status_, 1);
    announcer_ = std::make_unique<shell::qt::LineAnnouncer>(*status_);
}

void ScorebookWindow::makeFileMenu()
{
    QMenu* file = menuBar()->addMenu("&File");
    QAction* exportAll = file->addAction("&Export the record to CSV…");
    exportAll->setObjectName("exportAll");
    exportAll->setShortcut(QKeySequence("Ctrl+E"));
    connect(exportAll, &QAction::triggered, this, [this] { exportRecord(std::nullopt); });
    QAction* exportDrill = file->addAction("Export this &drill to CSV…");
    exportDrill->setObjectName("exportDrill");
    exportDrill->setShortcut(QKeySequence("Ctrl+Shift+E"));
    connect(exportDrill, &QAction::triggered, this, [this] { exportRecord(currentProgram()); });
    file->addSeparator();
    QAction* quit = file->addAction("&Quit");
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);
}

void ScorebookWindow::makeRecordMenu()
{
    QMenu* recordMenu = menuBar()->addMenu("&Record");
    recordAction_ = recordMenu->addAction("Record &attempts in every drill");
    recordAction_->setObjectName("recording");
    recordAction_->setCheckable(true);
    // Set before toggled is connected, so that showing the stored setting does not write it again.
    recordAction_->setChecked(record::recordingEnabled(places_.settings));
    // The setting is the user's, for the drills' own record: beside another record it
    // would be a file that no program reads.
    recordAction_->setEnabled(shown_ == Shown::Own);
    // When the setting cannot be stored, the tick goes back with signals blocked, since another
    // toggled would try to store the opposite value. The reload may skip the reports, but the
    // state of recording is read each time, so the status line follows.
    connect(recordAction_, &QAction::toggled, this, [this](bool on) {
        if (std::optional<std::string> const failed = record::setRecordingEnabled(places_.settings, on)) {
            QMessageBox::warning(this, "Recording", QString::fromStdString(*failed));
            QSignalBlocker blocker(recordAction_);
            recordAction_->setChecked(!on);
        }
        reload(true);
    });
    QAction* refresh = recordMenu->addAction("Read the record a&gain");
    refresh->setShortcut(QKeySequence::Refresh);
    connect(refresh, &QAction::triggered, this, [this] { reload(); });
    recordMenu->addSeparator();
    QAction* clear = recordMenu->addAction("&Clear the record…");
    clear->setObjectName("clear");
    connect(clear, &QAction::triggered, this, &ScorebookWindow::clearRecord);
}

void ScorebookWindow::followChoices()
{
    connect(weeks_, &QComboBox::currentIndexChanged, this, [this] {
        nameByChoice(weeksLabel_, weeks_);
        announcer_->postState("weeks", weeks_->currentText());
        reload();
    });

    connect(place_, &QComboBox::currentIndexChanged, this, &ScorebookWindow::choosePlace);
    connect(trainee_, &QComboBox::currentIndexChanged, this, &ScorebookWindow::chooseTrainee);
}

void ScorebookWindow::watchRecordFiles()
{
    // Commits come in bursts (the WAL, its index, a checkpoint): one reading after
    // the burst is enough.
    settle_.setSingleShot(true);
    // start() on a running timer begins the wait anew, so the 150 ms count from the last change:
    // changes at 0, 100 and 200 ms give one reading at 350 ms.
    settle_.setInterval(150);
    connect(&settle_, &QTimer::timeout, this, [this] { reload(true); });
    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] { settle_.start(); });
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        watch();
        settle_.start();
    });
}

void ScorebookWindow::fitScreen()
{
    // As designed where the screen has room, and within it where it has not.
    QSize size(1100, 760);
    // Each side is limited by itself to 95% of the free area: 1024 by 768 gives 973 by 730, while
    // 1920 by 1080 leaves 1100 by 760 as it is.
    if (QScreen const* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.95);
    resize(size);
}

// Jobs on the loader's thread use this window, so the thread is stopped and waited for while the
// window's members and widgets are still whole.
ScorebookWindow::~ScorebookWindow()
{
    loader_.reset();
}

// The first showing reads in full. Later ones read only when a change was put off while the window
// was hidden, which reload() notes in stale_.
void ScorebookWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!readOnce_) {
        readOnce_ = true;
        reload();
    } else if (stale_) {
        reload(true);
    }
}

std::optional<std::string> ScorebookWindow::currentProgram() const
{
    int const index = tabs_->currentIndex();
    if (index < 0 || index >= static_cast<int>(practice::drills().size()))
        return std::nullopt;
    return std::string(practice::drills()[static_cast<std::size_t>(index)]->program);
}

// Called after each reading and each change of the folder. It adds what exists and is not yet
// watched, and drops files that are gone, so that one made again under the same name is added
// afresh. The files are watched beside the folder because a write inside one need not show as a
// change of the folder.
void ScorebookWindow::watch()
{
    // A drill's first commit makes the WAL, and a last close may remove it: the
    // folder's changes bring each file into the watch as it appears.
    QString const folder = QString::fromStdString(places_.database.parent_path().string());
    QStringList wanted{folder};
    for (char const* suffix : {"", "-wal"}) {
        QString const file = QString::fromStdString(places_.database.string() + suffix);
        if (QFile::exists(file))
            wanted << file;
    }
    QStringList const watched = watcher_->files() + watcher_->directories();
    for (QString const& path : wanted)
        if (!watched.contains(path) && QFileInfo::exists(path))
            watcher_->addPath(path);
    for (QString const& path : watcher_->files())
        if (!QFile::exists(path))
            watcher_->removePath(path);
}

// With onlyIfChanged the loader may skip the reports when the record is as last read. Only such a
// request is put off while the window is hidden; a full one runs all the same.
void ScorebookWindow::reload(bool onlyIfChanged)
{
    // A hidden window reads nothing; it catches up when it is shown again.
    if (!isVisible() && onlyIfChanged) {
        stale_ = true;
        return;
    }
    stale_ = false;
    if (loading_) {
        // A full reading, once asked for, wins over the others: true after true stays true, true
        // and then false gives false, and a later true leaves it false. apply() starts the merged
        // request.
        again_ = again_.value_or(true) && onlyIfChanged;
        return;
    }
    loading_ = true;
    record::ReportRange const range{.nowMs = wallMs(), .weeks = weeks_->currentData().toInt(), .latestAttempts = 200};
    // The job gets copies of the range and the choice, since the user may change the boxes while
    // it runs, and it must not touch the widgets itself. The shared pointer spares copying the
    // snapshot on its way back.
    loader_->post([this, range, onlyIfChanged, choice = choice_](LoaderState& state) {
        auto snapshot = std::make_shared<Snapshot>(readSnapshot(state, range, onlyIfChanged, choice));
        QMetaObject::invokeMethod(
            this, [this, snapshot, range] { apply(snapshot, range); }, Qt::QueuedConnection);
    });
}

void ScorebookWindow::apply(std::shared_ptr<Snapshot> const& snapshot, record::ReportRange const& range)
{
    loading_ = false;
    // A reading of another choice than the one now asked for is followed by the
    // reading of this one, which lists its own trainees.
    if (snapshot->read && snapshot->asked == choice_) {
        // The record may settle on another choice than the one asked for; the window then takes
        // that one over, and only the part that differs is announced.
        record::Choice const shown = snapshot->choices.choice;
        if (shown.place != choice_.place)
            announcer_->postState("place", QString::fromStdString(placeChoiceName(shown.place)));
        if (shown.trainee != choice_.trainee)
            announcer_->postState("trainee", QString::fromStdString(traineeChoiceName(shown.trainee)));
        choice_ = shown;
        showChoices(snapshot->choices);
    }
    if (snapshot->read) {
        for (std::size_t i = 0; i < drillTabs_.size(); ++i) {
            drillTabs_[i]->showChannels(snapshot->choices.places.size() > 1);
            // A reading that failed brings no reports, and each page is then emptied rather than
            // left with old figures.
            record::DrillReport const empty{.program = std::string(practice::drills()[i]->program)};
            drillTabs_[i]->show(i < snapshot->reports.size() ? snapshot->reports[i] : empty, range);
            DrillTab::Coaching coaching{.trainee = snapshot->coached};
            if (i < snapshot->advice.size())
                coaching.advice = snapshot->advice[i];
            else if (snapshot->choices.trainees.empty())
                coaching.why = "Nothing to coach yet: no trainee has an attempt.";
            else
                coaching.why = "Choose a trainee: the coach advises one trainee at a time.";
            drillTabs_[i]->showCoaching(coaching);
        }
    }
    showStatus(QString::fromStdString(scorebook::statusText(snapshot->state, localTimeText)));
    {
        // Unblocked, this would run the toggled handler and store the setting just read.
        QSignalBlocker blocker(recordAction_);
        recordAction_->setChecked(snapshot->state.settingOn);
    }
    watch();
    if (!property("recordShown").toBool())
        setProperty("recordShown", true);
    emit shown();
    if (again_) {
        bool const onlyIfChanged = *again_;
        again_.reset();
        reload(onlyIfChanged);
    }
}

void ScorebookWindow::showChoices(record::Choices const& choices)
{
    // clear() and setCurrentIndex() would otherwise call choosePlace() and chooseTrainee(), which
    // would overwrite the choice and ask for another reading.
    QSignalBlocker const placeBlocker(place_);
    QSignalBlocker const traineeBlocker(trainee_);
    placesListed_ = choices.places;
    place_->clear();
    place_->addItem("All channels");
    for (record::Place const& place : placesListed_)
        place_->addItem(QString::fromStdString(placeText(place)));
    auto const place =
        choice_.place ? std::find(placesListed_.begin(), placesListed_.end(), *choice_.place) : placesListed_.end();
    // Entry 0 is "All channels", so the place at position 2 of the list is entry 3, and
    // choosePlace() takes the one off again. A choice that is not in the list shows as entry 0.
    place_->setCurrentIndex(place == placesListed_.end() ? 0 : static_cast<int>(place - placesListed_.begin()) + 1);
    nameByChoice(placeLabel_, place_);

    traineesListed_ = choices.trainees;
    trainee_->clear();
    trainee_->addItem("All trainees");
    for (std::string const& trainee : traineesListed_)
        trainee_->addItem(QString::fromStdString(trainee));
    auto const trainee = choice_.trainee ? std::find(traineesListed_.begin(), traineesListed_.end(), *choice_.trainee)
                                         : traineesListed_.end();
    trainee_->setCurrentIndex(
        trainee == traineesListed_.end() ? 0 : static_cast<int>(trainee - traineesListed_.begin()) + 1);
    nameByChoice(traineeLabel_, trainee_);

    // A desktop's record, played nowhere by one player, offers no choice at all.
    bool const places = choices.places.size() > 1;
    bool const trainees = choices.traineesInRecord > 1;
    placeLabel_->setVisible(places);
    place_->setVisible(places);
    traineeLabel_->setVisible(trainees);
    trainee_->setVisible(trainees);
}

void ScorebookWindow::choosePlace(int index)
{
    // An index of -1 means that the box has no current entry. Entry 0 leaves the place unset,
    // which stands for all channels.
    if (index < 0)
        return;
    choice_.place.reset();
    if (index > 0 && static_cast<std::size_t>(index) <= placesListed_.size())
        choice_.place = placesListed_[static_cast<std::size_t>(index - 1)];
    nameByChoice(placeLabel_, place_);
    announcer_->postState("place", QString::fromStdString(placeChoiceName(choice_.place)));
    reload();
}

void ScorebookWindow::chooseTrainee(int index)
{
    if (index < 0)
        return;
    choice_.trainee.reset();
    if (index > 0 && static_cast<std::size_t>(index) <= traineesListed_.size())
        choice_.trainee = traineesListed_[static_cast<std::size_t>(index - 1)];
    nameByChoice(traineeLabel_, trainee_);
    announcer_->postState("trainee", QString::fromStdString(traineeChoiceName(choice_.trainee)));
    reload();
}

void ScorebookWindow::showStatus(QString const& text)
{
    if (text == status_->text())
        return;
    status_->setText(text);
    // Read as its text, and heard as it changes: recording on or off, and why.
    status_->setAccessibleName(text);
    announcer_->postState("status", text);
}

QString ScorebookWindow::statusText() const
{
    return status_->text();
}

// The path is asked for before the job is posted, since a dialog belongs to the user-interface
// thread. The job is given the places rather than state.store, the connection kept for readings.
void ScorebookWindow::exportRecord(std::optional<std::string> program)
{
    QString const suggestion =
        QDir::home().filePath(QString::fromStdString("practice-record" + (program ? "-" + *program : "") + ".csv"));
    QString const path = askExportPath(suggestion);
    if (path.isEmpty())
        return;
    std::string const target = QFile::encodeName(path).toStdString();
    loader_->post([this, target, program](LoaderState& state) {
        QString message;
        try {
            // A record that cannot be written can still be exported.
            std::ofstream out(target, std::ios::binary | std::ios::trunc);
            Exported exported;
            if (out)
                exported = writeCsvOf(state.places, program, out, state.shown);
            // Closing flushes what is still buffered, so a disk that fills at the very end shows
            // in the stream before the message is chosen. A file that never opened ends in the
            // same message.
            out.close();
            std::int64_t const written = exported.attempts;
            message = out
                ? QString("Exported %1 %2 to %3.")
                      .arg(QString::fromStdString(countText(written)),
                          written == 1 ? QString("attempt") : QString("attempts"), QString::fromStdString(target))
                : QString("Could not write %1.").arg(QString::fromStdString(target));
            if (out && exported.lacking)
                message += QString(" It may lack attempts: %1.").arg(QString::fromStdString(*exported.lacking));
        } catch (record::StoreError const& error) {
            message = QString("Could not export the record: %1.")
                          .arg(QString::fromStdString(unshownText(error, state.shown)));
        }
        QMetaObject::invokeMethod(
            this,
            [this, message] {
                // The message covers the status label for ten seconds, after which the label shows
                // again.
                statusBar()->showMessage(message, 10'000);
                announcer_->postState("export", message);
                emit exported(message);
            },
            Qt::QueuedConnection);
    });
}

void ScorebookWindow::clearRecord()
{
    if (!confirmClear())
        return;
    // The connection kept for readings is dropped first, so that this thread no longer holds the
    // record open through it while clearing.
    loader_->post([](LoaderState& state) {
        // Only a practice record that is there is cleared: none is made, none kept aside.
        state.store.reset();
        try {
            if (state.places.address.empty())
                record::Store::open(state.places.database, practice::drills(), {.ownRecord = false}).clear();
            else
                openShown(state.places)->clear();
        } catch (record::StoreError const&) {
            // The reading that follows says why the record cannot be used.
        }
    });
    // Jobs run in order, so this reading comes after the clearing. If another is already under
    // way, the request waits in again_ and still follows the clearing.
    reload();
}

} // namespace scorebook
