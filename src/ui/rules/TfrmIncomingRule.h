// The editor of one incoming rule: what happens on the server to a message that passes
// the test.
#pragma once

#include "ui/rules/TfrmRuleEditor.h"

class TfrmIncomingRule : public TfrmRuleEditor {
    Q_OBJECT
  public:
    explicit TfrmIncomingRule(const TRulePlace& place, QWidget* parent = nullptr);

    void Load(const cIncomingRule& rule);
    cIncomingRule Read() const;

    QRadioButton* optDeleteWithoutDownloading;
    QRadioButton* optDownloadTo;
    QLineEdit* edtDownloadTo;
    QPushButton* btnBrowseDownloadTo;
    QRadioButton* optDownloadWithoutDeleting;
    QRadioButton* optKeepOnServer;
    QRadioButton* optForward;
    QLineEdit* edtForwardDest;
    QPushButton* btnBrowseForward;

  private:
    void BrowseForward();
};
