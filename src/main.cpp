// postrider: the desktop program. Only wires the libraries together.
#include <QApplication>

#include "ui/startup/StartupSequence.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Post Rider"));
    QApplication::setApplicationDisplayName(QStringLiteral("Post Rider"));
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    return RunPostRider(arguments);
}
