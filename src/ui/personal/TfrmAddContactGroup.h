// The new-group dialog: one name edit; "&OK" while it holds any text.
#pragma once

#include "ui/widgets/TfrmAddItemTemplate.h"

class TfrmAddContactGroup : public TfrmAddItemTemplate {
    Q_OBJECT
  public:
    explicit TfrmAddContactGroup(QWidget* parent = nullptr);
};
