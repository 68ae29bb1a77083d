/*
 * Builds a bare main window, with object name frmMain, whose only content is a centred title
 * label, sized 800 by 600.
 */
#include "ui/TfrmPlaceholderMain.h"

#include <QLabel>

TfrmPlaceholderMain::TfrmPlaceholderMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Post Rider"));
    auto* label = new QLabel(QStringLiteral("Post Rider"), this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    resize(800, 600);
}
