#include "ui/TfrmPlaceholderMain.h"

#include <QLabel>

TfrmPlaceholderMain::TfrmPlaceholderMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Post Rider"));
    setCentralWidget(new QLabel(QStringLiteral("Post Rider"), this));
    resize(800, 600);
}
