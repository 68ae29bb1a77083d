// The error dialog, and the error sink that shows every report in one.
#pragma once

#include <QDialog>
#include <string>

#include "app/ErrorLog.h"

class QPlainTextEdit;

class TfrmErrorDialog : public QDialog {
    Q_OBJECT
  public:
    // `text` may hold several lines; each shows as one line.
    explicit TfrmErrorDialog(const QString& text, QWidget* parent = nullptr);
};

// Shows each report modally in a new TfrmErrorDialog over the active window.
class ErrorDialogSink : public IErrorSink {
  public:
    void ShowError(const std::string& text) override;
};
