// The bare Qt Widgets window the program's start and memory are measured against: a QMainWindow with a menu and a
// label, nothing else. Run by bench_startup and bench_memory as a child; prints what windowprobe.h reads.
#include "windowprobe.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Quit"));
    auto *label = new QLabel(QStringLiteral("A label"), &window);
    window.setCentralWidget(label);
    window.resize(712, 401);
    return WindowProbe::reportFirstPaint(window, *label, 0);
}
