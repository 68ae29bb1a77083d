// A window that finds another by walking the top-level windows: the check of the windows
// must reject it.
#include <QApplication>

QWidget* MainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("frmMain")) return w;
    }
    return nullptr;
}
