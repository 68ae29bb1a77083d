// postrider: the desktop program. Only wires the libraries together.
#include <QApplication>

#include "ui/startup/AppIdentity.h"
#include "ui/startup/StartupSequence.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SetApplicationIdentity();
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    return RunPostRider(arguments);
}
