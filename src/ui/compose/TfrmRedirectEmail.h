// The prompt of "Redirect to...": the address the message is resent to, and whether it is
// sent now or put in "Unsent". A one-line prompt whose "&OK" reads "Put in Unsent".
#pragma once

#include <string>

#include "ui/widgets/TfrmAddItemTemplate.h"

class TfrmRedirectEmail : public TfrmAddItemTemplate {
    Q_OBJECT
  public:
    enum class Choice { Cancel, PutInUnsent, SendNow };

    explicit TfrmRedirectEmail(QWidget* parent = nullptr);
    Choice Chosen() const;
    std::string Address() const;

    QPushButton* btnBrowse;
    QPushButton* btnSendNow;
    QPushButton* btnPutInUnsent;  // the prompt's "&OK"

  private:
    bool sendNow_ = false;
};
