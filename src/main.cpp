// postrider: the desktop program. Only wires the libraries together.
#include <QApplication>

#include "ui/TfrmPlaceholderMain.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Post Rider"));
    TfrmPlaceholderMain window;
    window.show();
    return QApplication::exec();
}
