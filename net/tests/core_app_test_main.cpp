#include <QCoreApplication>
#include <gmock/gmock.h>

// Tests of what runs without a display get Qt's event loop and nothing of Qt Gui.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
