// The floor that the programs are measured against: a bare Qt Widgets program with
// one window holding one focused line edit, the size of a practice window.

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    // The start-up benchmark waits for the window of this name, as in the programs.
    window.setObjectName("Form1");
    window.resize(578, 317);
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(128, 256, 321, 19);
    edit->setFocus();
    window.show();
    return QApplication::exec();
}
