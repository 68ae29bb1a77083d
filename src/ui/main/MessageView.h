// The reading pane: a header strip (subject, sender, recipients), the body viewer and the
// pane of saved attachments. It shows what it is given and keeps no message of its own;
// the main window reads the message and hands it over.
#pragma once

#include <QWidget>

#include "store/cPR3Message.h"
#include "ui/main/HtmlViewer.h"

class TElidedLabel;
class QListWidget;
class QSplitter;
class QAction;
class IPrompter;
class QLabel;
class QPrinter;
class THtmlBodyPane;
class TRemoteContentList;

class TMessageView : public QWidget {
    Q_OBJECT
  public:
    // `prompter` (not owned) asks before a risky attachment is opened; `remote` (not owned,
    // may be null) keeps the senders whose HTML messages may load remote content.
    explicit TMessageView(IPrompter& prompter, QWidget* parent = nullptr,
                          TRemoteContentList* remote = nullptr);

    // Shows the record's header values, its body (HTML as HTML, with the pictures of its
    // own parts, in the browser engine when this process has it; plain text through
    // PlainTextToHtml when `scanLinks`, else as plain text) and its attachments (by file
    // name; the whole path is the row's tool tip).
    void ShowMessage(const cPR3Message& rec, bool scanLinks);
    // Shows an HTML message's body again (after wrapping, say), as ShowMessage does.
    void ShowHtmlBody(const cPR3Message& rec);
    void ShowBodyHtml(const TLineList& lines);
    void ShowBodyPlain(const TLineList& lines);
    void Clear();

    // The strip shown in the normal placement (View > "Message headers").
    void SetHeadersVisible(bool on);
    bool HeadersVisible() const { return headersVisible_; }
    // Moves the body panel into `holder`'s layout (full-screen view) or back (null).
    void PlaceBodyPanel(QWidget* holder, bool showHeaders);
    bool FullScreen() const { return fullScreen_; }

    // The light viewer: plain text, and HTML when the engine is not used.
    THtmlViewer* Viewer() const { return viewer_; }
    // The HTML place; its view exists once an HTML message was shown in the engine.
    THtmlBodyPane* HtmlPane() const { return htmlPane_; }
    // What the body shows, whichever viewer shows it.
    QWidget* BodyWidget() const;
    bool BodyHasFocus() const;
    void CopySelection();
    void SelectAllBody();
    void PrintBody(QPrinter& printer);
    QWidget* BodyPanel() const { return bodyPanel_; }
    QListWidget* AttachmentList() const { return lstAttachments_; }
    QSplitter* AttachmentSplitter() const { return splitter_; }
    QString SubjectText() const;

    // Fonts from the options file: header values take `headerFamily`, the body the rest.
    void SetFonts(const QFont& headerFont, const QFont& bodyFont, const QFont& fixedFont,
                  const QColor& bodyColour);

    // Body popup commands the main window carries out (they need the message).
    QAction* actWrap;
    QAction* actScanLinks;
    QAction* actShowHeadersMax;  // checkable

  signals:
    // A followable link was clicked (http, https, ftp, mailto). A link whose shown text
    // names another place than its target (LinkTextMisleads) is handed on only when the
    // user, told the real target, agrees.
    void LinkClicked(const QString& url);
    // The pointer is over a link of an HTML message (empty: no longer).
    void LinkHovered(const QString& url);
    // The body's selection became (non-)empty.
    void CopyAvailable(bool available);

  private:
    void BuildHeaderStrip();
    void BuildPopup();
    void FollowLink(const QString& address, const QString& shownText);
    // Puts the light viewer back in place of the engine.
    void ShowLightViewer();
    void OpenAttachment();
    void SaveAttachmentAs();
    void ViewerPopup(const QPoint& pos);
    void AttachmentPopup(const QPoint& pos);

    IPrompter& prompter_;
    QWidget* bodyPanel_;
    QWidget* headersPanel_;
    TElidedLabel* lblSubject_;
    TElidedLabel* lblFrom_;
    TElidedLabel* lblTo_;
    THtmlViewer* viewer_;
    THtmlBodyPane* htmlPane_;
    QLabel* lblEngineNote_;
    bool useEngine_ = false;
    bool showingEngine_ = false;
    QWidget* attachmentsPanel_;
    QListWidget* lstAttachments_;
    QSplitter* splitter_;
    QAction* actCopySelection_;
    QAction* actLaunchLink_;
    QAction* actSelectAll_;
    QAction* actOpenAttachment_;
    QAction* actSaveAttachment_;
    QFont fixedFont_;
    bool headersVisible_ = true;
    bool fullScreen_ = false;
};
