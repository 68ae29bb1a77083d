// postrider: the desktop program. Only wires the libraries together.
#include <QApplication>

#include "ui/main/MailWebView.h"
#include "ui/startup/AppIdentity.h"
#include "ui/startup/StartupSequence.h"

int main(int argc, char** argv) {
    // The browser engine of HTML messages needs its schemes and shared contexts first.
    RegisterMailSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    SetApplicationIdentity();
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    return RunPostRider(arguments);
}
