// The editor of one outgoing rule: where a sent message that passes the test is filed.
#pragma once

#include "ui/rules/TfrmRuleEditor.h"

class TfrmOutgoingRule : public TfrmRuleEditor {
    Q_OBJECT
  public:
    explicit TfrmOutgoingRule(const TRulePlace& place, QWidget* parent = nullptr);

    void Load(const cOutgoingRule& rule);
    cOutgoingRule Read() const;

    QRadioButton* optCopyTo;
    QRadioButton* optMoveTo;
    QLineEdit* edtMoveCopyTo;
    QPushButton* btnBrowseMoveCopyTo;
};
