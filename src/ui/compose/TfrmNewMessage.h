// The composition window: To, CC, BCC and Subject, the account to send with, the body and
// the attachments. What goes into a new composition and what is stored comes from the
// core (cComposition.h, CompositionStore.h); the window shows it and carries out the
// commands. Saving, sending and the close question belong to its CompositionSession; the
// window shows the fields and forwards the user's commands to it. Each window is a
// top-level window of its own and deletes itself when closed.
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "compose/CompositionSession.h"
#include "compose/CompositionStore.h"
#include "compose/cComposition.h"
#include "personal/CompositionRequest.h"
#include "ui/widgets/ActionTable.h"

class ICompositionHost;
class IniFile;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTimer;
class QToolButton;
class cAutoCompleteListLoader;

class TfrmNewMessage : public QMainWindow, private ICompositionView {
    Q_OBJECT
  public:
    // Created hidden; starts the address loader at once. `host` (not owned) outlives it.
    explicit TfrmNewMessage(ICompositionHost& host, QWidget* parent = nullptr);
    ~TfrmNewMessage() override;

    // Fills the window for `request` and shows it with the focus where the request asks.
    void OpenComposition(const cCompositionRequest& request);
    // Fills the window from a stored message; `stored` makes every save rewrite the item
    // `key` of the mailbox at `path`.
    void LoadMessageIntoComposition(const cPR3Message& rec, const std::string& path, bool stored,
                                    const std::string& key);
    // The fields as they stand.
    cCompositionContent Content() const override;
    // Stores the composition into "Unsent" (`unsent`) or "Unfinished", or rewrites its item.
    // Asks first when To is empty. Success clears the modified flag; a failure keeps it.
    bool StoreComposition(bool unsent) { return session_->Store(unsent); }
    void SendNow() { session_->SendNow(); }
    void SendLater() { session_->SendLater(); }
    void FinishLater() { session_->FinishLater(); }
    void Save() { session_->Save(); }

    bool IsModified() const { return session_->Modified(); }
    const cStoredItem& Stored() const { return session_->Stored(); }
    const std::vector<std::string>& AttachmentPaths() const { return attachmentPaths_; }
    const TActionTable& Actions() const { return *actions_; }

    void AddAttachment(const std::string& path);
    void RemoveSelectedAttachments();
    void OpenSelectedAttachment();
    // Shows or hides the CC (0), BCC (1), status bar (2) or account (3) pane; `save` writes it.
    void SetCompositionPaneVisible(int pane, bool on, bool save);
    // Appends the named signature's lines and an empty line; false when it has none.
    bool InsertSignatureByName(const std::string& name);
    // Inserts `text`'s lines, each preceded by the quote prefix, at the caret.
    void PasteQuoted(const QString& text);
    // Inserts the lines of a text file at the caret; failures are reported.
    void InsertTextFile(const QString& path);
    // "Date" (0), "Time" (1) or "Date&Time" (2) as a new first line.
    void InsertDateLine(int which);
    void InsertSystemInfo();
    void Rot13Body();
    // Completes the address being typed in the focused recipient field (the timer's work).
    void CompleteAddressNow();
    bool AutoCompleteOn() const;
    // Whether the address list has finished loading.
    bool AddressesLoaded() const;
    // The caption the subject gives.
    static QString CaptionFor(const QString& subject);
    // Stores what was changed since the last store into "Unfinished" without asking (the
    // auto-save timer's work, and when the window loses the focus).
    void AutoSave();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // layout (TfrmNewMessage.cpp)
    void BuildFields();
    void BuildAttachmentPanel();
    void BuildStatusBar();
    void FillAccounts();
    void ReadSettings();
    // look (NewMessageLook.cpp)
    void ApplyFont(const IniFile& ini);
    void ApplyToolbarPictures();
    void PlaceWindow(const IniFile& ini);
    void Fill(const cCompositionContent& content);
    void SelectAccountByName(const std::string& name);
    std::string GetSelectedAccountName() const;
    void FocusControl(const std::string& name, const std::string& fallback);
    void SetModified(bool on);
    void NoteChange();
    void BrowseInto(QLineEdit* field);
    // commands (NewMessageCommands.cpp)
    std::vector<TActionRow> ActionRows();
    void BuildMenusAndToolbar();
    void InsertSignatureCommand();
    void InsertDefaultSignature();
    void FillSignatureMenu();
    void AttachCommand();
    void InsertTextFileCommand();
    void SaveWindowState();
    // what the session tells the window
    void ModifiedChanged(bool modified) override;
    void Kept() override;
    void SendStarting() override { hide(); }
    void SendAbandoned() override { show(); }
    void CloseNow() override { close(); }

    ICompositionHost& host_;
    std::unique_ptr<cAutoCompleteListLoader> loader_;
    std::unique_ptr<TActionTable> actions_;
    std::unique_ptr<CompositionSession> session_;
    cThreadFields thread_;  // as the composition was filled; never shown
    std::vector<std::string> attachmentPaths_;
    std::vector<std::string> accountNames_;

  public:
    // The controls, under their own names (also their objectName).
    QLabel* lblTo;
    QLabel* lblCC;
    QLabel* lblBCC;
    QLineEdit* edtTo;
    QLineEdit* edtCC;
    QLineEdit* edtBCC;
    QLineEdit* edtSubject;
    QWidget* pnlCCContainer;
    QWidget* pnlBCCContainer;
    QWidget* pnlAccountSelection;
    QComboBox* AccountsList;
    QPlainTextEdit* RichEdit;
    QWidget* AttachmentPanel;
    QListWidget* lstAttachments;
    QLabel* stsInsert;
    QTimer* tmrAutoComplete;
    QTimer* tmrAutoSave;
    QToolButton* tbSignatures;
};
