// Stand-in main window until the real three-pane window exists.
#pragma once

#include <QMainWindow>

class TfrmPlaceholderMain : public QMainWindow {
    Q_OBJECT
  public:
    explicit TfrmPlaceholderMain(QWidget* parent = nullptr);
};
