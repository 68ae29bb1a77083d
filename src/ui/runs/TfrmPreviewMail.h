// The "Preview Mail" window: the headers of the messages waiting on one account's POP3
// server, listed while they arrive (the window stays usable: "&Stop", sorting), ticked
// by a click, erased on the server or chosen for a fetch. A view over TPreviewSession.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runs/PreviewSession.h"

class IPrompter;
class QComboBox;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTreeView;
class TPreviewListModel;

class TfrmPreviewMail : public QDialog, private IPreviewObserver {
    Q_OBJECT
  public:
    // `prompter` (not owned) asks the delete confirmation.
    explicit TfrmPreviewMail(IPrompter& prompter, QWidget* parent = nullptr);
    ~TfrmPreviewMail() override;

    // False (after the report) when there is no account to preview.
    bool HasAccounts() const;
    // After "&Download Selected" closed the window with OK: the account and the server
    // message numbers to fetch.
    const std::string& ChosenAccount() const { return chosenAccount_; }
    const std::vector<std::string>& ChosenNumbers() const { return chosenNumbers_; }

    TPreviewSession& Session() { return *session_; }
    TPreviewListModel& Model() { return *model_; }
    // The session row shown at a row of lstEmails.
    size_t SessionRow(int viewRow) const;

    QComboBox* AccountsList;
    QPushButton* btnFetchHeaders;
    QLabel* StatusLabel;
    QTreeView* lstEmails;
    QPushButton* btnStop;
    QPushButton* btnDownloadSelected;
    QPushButton* btnDeleteSelectedMessages;
    QPushButton* btnDisconnect;
    QPushButton* btnHangUpDUN;
    QPushButton* btnClose;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Disconnects and keeps the size; while headers are being listed, stops the listing
    // and closes once it has returned.
    void done(int result) override;

  private:
    void BuildButtons();
    void FetchHeaders();
    void DownloadSelected();
    void EraseSelected();
    void SetListing(bool listing);
    // IPreviewObserver
    void StatusChanged(const std::string& text) override;
    void RowsChanged() override;
    void Connecting() override;
    void Connected() override;
    void HeadersListed() override;
    void Disconnected() override;
    void Pump() override;

    IPrompter& prompter_;
    std::unique_ptr<TPreviewSession> session_;
    TPreviewListModel* model_;
    QSortFilterProxyModel* sorted_;
    std::vector<std::string> accounts_;
    std::string chosenAccount_;
    std::vector<std::string> chosenNumbers_;
    bool fetching_ = false;     // inside FetchHeaders (events run through Pump)
    bool closeWanted_ = false;  // close once the fetch has returned
};

// The "Preview mail...." command: shows the window modally; when it closes with a choice
// of messages, `fetch` (may be empty) gets the account and the server message numbers.
void RunPreviewMail(
    IPrompter& prompter, QWidget* parent,
    const std::function<void(const std::string&, const std::vector<std::string>&)>& fetch);
