#include "qt/application.h"

#include <QApplication>
#include <gmock/gmock.h>

// Widget tests run the real widgets on Qt's offscreen platform, whatever display
// the machine has.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    shell::qt::configureApplication({"practice-tests", "practice-tests"});
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
